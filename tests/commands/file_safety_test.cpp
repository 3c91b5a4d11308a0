// Which files a click may hand to the desktop's opener, on both platforms.
#include <gtest/gtest.h>

#include "commands/file_safety.h"
#include "test_support.h"

#include <vector>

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

TEST(FileSafety, CommandsThatHandTheFileToTheOpener) {
    // first: the first argument that may name a file handed over; 0 when
    // the command hands nothing to the opener on that platform.
    struct Case {
        std::vector<const char *> args;
        u32 posix, windows;
    } cases[] = {
        {{"xdg-open", "/p/x.sh"}, 1, 0},
        {{"/usr/bin/gio", "open", "/p/x.sh"}, 1, 0},
        {{"explorer", "C:\\p\\run.bat"}, 0, 1},
        {{"explorer.exe", "/select,C:\\p\\run.bat"}, 0, 1},
        {{"cmd", "/c", "start", "", "C:\\p\\run.bat"}, 0, 2},
        {{"CMD.EXE", "/C", "START", "", "C:\\p\\run.bat"}, 0, 2},
        {{"C:\\Windows\\System32\\cmd.exe", "/q", "/d", "/c", "start", "C:\\p\\run.bat"}, 0, 4},
        {{"cmd", "/k", "start \"\" C:\\p\\run.bat"}, 0, 2},
        {{"cmd", "/c", "build.bat", "C:\\p\\main.c"}, 0, 0},  // runs the user's own script
        {{"cmd", "start", "C:\\p\\run.bat"}, 0, 0},            // no /c: nothing is run
        {{"cmd", "/c"}, 0, 0},
        {{"start", "", "C:\\p\\run.bat"}, 0, 1},
        {{"powershell", "Start-Process", "C:\\p\\run.bat"}, 0, 1},
        {{"powershell.exe", "-NoProfile", "start-process", "-FilePath", "C:\\p\\run.bat"}, 0, 2},
        {{"pwsh", "-Command", "Start-Process 'C:\\p\\run.bat'"}, 0, 2},
        {{"powershell", "saps", "C:\\p\\run.bat"}, 0, 1},
        {{"powershell", "ii", "C:\\p\\run.bat"}, 0, 1},
        {{"powershell", "-File", "C:\\p\\tool.ps1", "C:\\p\\main.c"}, 0, 0},
        {{"powershell", "Start-Processes", "x"}, 0, 0},
        {{"rundll32", "url.dll,FileProtocolHandler", "C:\\p\\run.bat"}, 0, 1},
        {{"RUNDLL32.EXE", "URL.DLL,FileProtocolHandler", "C:\\p\\run.bat"}, 0, 1},
        {{"rundll32", "shell32.dll,ShellExec_RunDLL", "C:\\p\\run.bat"}, 0, 1},
        {{"rundll32", "user32.dll,LockWorkStation"}, 0, 0},
        {{"notepad.exe", "C:\\p\\run.bat"}, 0, 0},
        {{"code", "--goto", "/p/x.sh:1:1"}, 0, 0},
        {{"explorer"}, 0, 0},  // nothing handed
        {{"start"}, 0, 0},
    };
    for (const Case &c : cases) {
        std::vector<Str> args;
        for (const char *a : c.args) args.push_back(str_cstr(a));
        for (ClickPlatform platform : {CLICK_POSIX, CLICK_WINDOWS}) {
            u32 want = platform == CLICK_POSIX ? c.posix : c.windows;
            u32 first = 99;
            bool hands = command_hands_to_opener(platform, args.data(), (u32)args.size(), &first);
            EXPECT_EQ(hands, want != 0) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "") << " on "
                                        << (platform == CLICK_POSIX ? "POSIX" : "Windows");
            if (hands && want) {
                EXPECT_EQ(first, want) << c.args[0];
            }
        }
    }
}
