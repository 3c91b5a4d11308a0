// Which files a click may hand to the desktop's opener, on both platforms.
#include <gtest/gtest.h>

#include "commands/file_safety.h"
#include "test_support.h"

TEST(FileSafety, FallbackChoiceForATableOfFiles) {
    struct Case {
        const char *name;
        bool execute_bit;
        const char *head;
        ShowWay posix;  // Windows always opens the file in Notepad
        bool could_run_on_windows;
    } cases[] = {
        {"main.c", false, "int main;", SHOW_WITH_OPENER, false},
        {"notes.txt", false, "", SHOW_WITH_OPENER, false},
        {"README", false, "# hello", SHOW_WITH_OPENER, false},
        {"build.sh", true, "#!/bin/sh\n", SHOW_IN_FOLDER, false},
        {"tool", true, "\x7f" "ELF", SHOW_IN_FOLDER, false},
        {"notes.txt", true, "", SHOW_IN_FOLDER, false},  // an execute bit, whatever the name
        {"tool", false, "\x7f" "ELF\x02", SHOW_IN_FOLDER, false},
        {"app.desktop", false, "", SHOW_IN_FOLDER, false},
        {"APP.DESKTOP", false, "", SHOW_IN_FOLDER, false},
        {"readme", false, "# a comment\n[Desktop Entry]\nExec=touch x\n", SHOW_IN_FOLDER, false},
        {"program", false, "MZ\x90\x00", SHOW_IN_FOLDER, false},
        {"danger.bat", false, "rem needle", SHOW_IN_FOLDER, true},
        {"danger.BAT", false, "", SHOW_IN_FOLDER, true},
        {"Setup.Exe", false, "", SHOW_IN_FOLDER, true},
        {"x.com", false, "", SHOW_IN_FOLDER, true},
        {"x.cmd", false, "", SHOW_IN_FOLDER, true},
        {"x.ps1", false, "", SHOW_IN_FOLDER, true},
        {"x.vbs", false, "", SHOW_IN_FOLDER, true},
        {"x.js", false, "", SHOW_IN_FOLDER, true},
        {"x.wsf", false, "", SHOW_IN_FOLDER, true},
        {"x.msi", false, "", SHOW_IN_FOLDER, true},
        {"x.lnk", false, "", SHOW_IN_FOLDER, true},
        {"x.scr", false, "", SHOW_IN_FOLDER, true},
        {"x.jar", false, "", SHOW_IN_FOLDER, true},
        {"x.bat.", false, "", SHOW_IN_FOLDER, true},  // Windows drops trailing dots
        {"x.bat ", false, "", SHOW_IN_FOLDER, true},
        {"x.json", false, "{}", SHOW_WITH_OPENER, false},
        {"x.jsx", false, "", SHOW_WITH_OPENER, false},
        {"batch.txt", false, "", SHOW_WITH_OPENER, false},
        {"exe", false, "", SHOW_WITH_OPENER, false},
        {"desktop", false, "", SHOW_WITH_OPENER, false},
        {"notes.md", false, "see [Desktop] entry", SHOW_WITH_OPENER, false},
    };
    for (const Case &c : cases) {
        FileFacts f{str_cstr(c.name), c.execute_bit, str_cstr(c.head)};
        // "MZ\x90\x00": the head holds its NUL.
        if (c.head[0] == 'M' && c.head[1] == 'Z') f.head = Str{4, c.head};
        EXPECT_EQ(fallback_show_way(CLICK_POSIX, &f), c.posix) << c.name;
        EXPECT_EQ(file_could_run(CLICK_POSIX, &f), c.posix == SHOW_IN_FOLDER) << c.name;
        EXPECT_EQ(fallback_show_way(CLICK_WINDOWS, &f), SHOW_IN_NOTEPAD) << c.name;
        EXPECT_EQ(file_could_run(CLICK_WINDOWS, &f), c.could_run_on_windows) << c.name;
    }
}

TEST(FileSafety, DesktopOpeners) {
    struct Case {
        const char *program;
        bool posix, windows;
    } cases[] = {
        {"xdg-open", true, false},
        {"/usr/bin/xdg-open", true, false},
        {"gio", true, false},
        {"kde-open5", true, false},
        {"code", false, false},
        {"xdg-open-not", false, false},
        {"explorer", false, true},
        {"C:\\Windows\\EXPLORER.EXE", false, true},
        {"C:/Windows/explorer.exe", false, true},
        {"notepad.exe", false, false},
        {"", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(is_desktop_opener(CLICK_POSIX, str_cstr(c.program)), c.posix) << c.program;
        EXPECT_EQ(is_desktop_opener(CLICK_WINDOWS, str_cstr(c.program)), c.windows) << c.program;
    }
}
