// A click whose program cannot be started shows the file (Notepad on
// Windows, the desktop's opener on POSIX), never runs it, and says in its
// result what happened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/click_command.h"
#include "core/text.h"
#include "test_support.h"

namespace {

std::vector<std::string> started, opened;
bool program_exists;
OsStartReport opener_report;

bool fake_run_command(Str line) {
    started.push_back(from_str(line));
    return program_exists || from_str(line).rfind("notepad.exe ", 0) == 0 ||
           from_str(line).rfind("explorer ", 0) == 0;
}
std::string joined(const Str *args, u32 count) {
    std::string out;
    for (u32 i = 0; i < count; i++) out += (i ? "|" : "") + from_str(args[i]);
    return out;
}
bool fake_run_argv(const Str *args, u32 count) {
    started.push_back(joined(args, count));
    return program_exists;
}
OsStartReport fake_run_argv_report(const Str *args, u32 count, u32) {
    started.push_back(joined(args, count));
    return opener_report;
}
OsStartReport fake_open_path(Str path) {
    opened.push_back(from_str(path));
    return opener_report;
}

struct ClickFallback : ::testing::Test {
    ClickLaunchers saved = click_launchers;
    void SetUp() override {
        click_launchers = {fake_run_command, fake_run_argv, fake_run_argv_report, fake_open_path};
        started.clear();
        opened.clear();
        opener_report = OsStartReport{OS_START_RUNNING, 0};
    }
    void TearDown() override {
        click_launchers = saved;
        strbuf_set(&command_buffer, STR_LIT(""));
    }
    ClickResult click(const char *templ, const char *folder = "C:/src/sub/", const char *name = "main.c") {
        SearchFile file{};
        file.folder = str_cstr(folder);
        file.name = str_cstr(name);
        SearchHit hit{};
        hit.line = 12;
        hit.column = 5;
        return run_click_command(str_cstr(templ), &file, &hit);
    }
};

std::string name_of(const ClickName &n) { return from_str(click_name_str(&n)); }

}  // namespace

TEST_F(ClickFallback, MissingEditorShowsTheFileAndSaysSo) {
    program_exists = false;
    ClickResult r = click("\"C:/Program Files/Sublime Text/sublime_text.exe\" \"{trwx_file_folder}/{trwx_file_name}\":{trwx_row}:{trwx_column}");
    EXPECT_EQ(r.outcome, CLICK_FELL_BACK);
    EXPECT_TRUE(r.program_not_started);
    EXPECT_EQ(name_of(r.program), "sublime_text.exe");
    EXPECT_EQ(name_of(r.file), "main.c");
#ifdef _WIN32
    // Notepad shows any file as text; the shell's "open" is never asked.
    EXPECT_EQ(r.shown, SHOW_IN_NOTEPAD);
    EXPECT_EQ(started, (std::vector<std::string>{started[0], "notepad.exe \"C:\\src\\sub\\main.c\""}));
    EXPECT_TRUE(opened.empty());
#else
    EXPECT_EQ(r.shown, SHOW_WITH_OPENER);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(opened, (std::vector<std::string>{"C:/src/sub/main.c"}));
#endif
    // A program named with backslashes is named by its file name too.
    r = click("\"C:\\No Such\\editor.exe\" {trwx_file_name}");
    EXPECT_EQ(name_of(r.program), "editor.exe");
}

TEST_F(ClickFallback, ProgramNamesAreNeverHandedToTheOpener) {
    // A missing editor and a file Windows would run: shown, never opened.
    program_exists = false;
    ClickResult r = click("\"C:/No Such/editor.exe\" \"{trwx_file_folder}{trwx_file_name}\"", "C:/test/", "danger.bat");
#ifdef _WIN32
    EXPECT_EQ(started.back(), "notepad.exe \"C:\\test\\danger.bat\"");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(r.shown, SHOW_IN_NOTEPAD);
#else
    EXPECT_EQ(opened, (std::vector<std::string>{"C:/test/"}));
    EXPECT_EQ(r.shown, SHOW_IN_FOLDER);
#endif
    EXPECT_EQ(r.outcome, CLICK_FELL_BACK);
    // The opener named by the command itself is not handed the file either.
    started.clear();
    opened.clear();
    program_exists = true;
#ifdef _WIN32
    r = click("explorer \"{trwx_file_folder_bs}{trwx_file_name}\"", "C:/test/", "danger.bat");
    EXPECT_EQ(started, (std::vector<std::string>{"explorer /select,\"C:\\test\\danger.bat\""}));
#else
    r = click("xdg-open \"{trwx_file_folder}{trwx_file_name}\"", "C:/test/", "danger.bat");
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(opened, (std::vector<std::string>{"C:/test/"}));
#endif
    EXPECT_EQ(r.outcome, CLICK_SHOWN_IN_FOLDER);
    EXPECT_EQ(name_of(r.file), "danger.bat");
}

TEST_F(ClickFallback, TheShellsOpenersAreNotHandedAFileThatRuns) {
    // Each hands its file to the shell's "open", which runs a .bat.
    program_exists = true;
    const char *const commands[] = {
        "cmd /c start \"\" \"{trwx_file_folder_bs}{trwx_file_name}\"",
        "start \"\" \"{trwx_file_folder_bs}{trwx_file_name}\"",
        "powershell Start-Process \"{trwx_file_folder_bs}{trwx_file_name}\"",
        "powershell -Command \"Start-Process '{trwx_file_folder_bs}{trwx_file_name}'\"",
        "rundll32 url.dll,FileProtocolHandler \"{trwx_file_folder_bs}{trwx_file_name}\"",
        "explorer \"{trwx_file_folder}{trwx_file_name}\"",
    };
    for (const char *command : commands) {
        started.clear();
        ClickResult r = click(command, "C:/test/", "danger.bat");
#ifdef _WIN32
        EXPECT_EQ(started, (std::vector<std::string>{"explorer /select,\"C:\\test\\danger.bat\""})) << command;
        EXPECT_EQ(r.outcome, CLICK_SHOWN_IN_FOLDER) << command;
#else
        // Programs of another system's names are only programs here.
        EXPECT_EQ(r.outcome, CLICK_STARTED) << command;
#endif
        // A text file is handed over as the command says.
        started.clear();
        r = click(command, "C:/test/", "notes.txt");
        EXPECT_EQ(r.outcome, CLICK_STARTED) << command;
        EXPECT_EQ(started.size(), 1u) << command;
    }
}

TEST_F(ClickFallback, StartedProgramsAndEmptyTemplatesOpenNothing) {
    program_exists = true;
    ClickResult r = click("editor {trwx_file_name}");
    EXPECT_EQ(started.size(), 1u);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(r.outcome, CLICK_STARTED);
    // An empty command runs nothing and falls back to nothing.
    program_exists = false;
    started.clear();
    r = click("");
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(r.outcome, CLICK_NOTHING);
}

TEST_F(ClickFallback, TheOpenersFailuresAreReported) {
    program_exists = false;
    struct Case {
        OsStartReport report;
        ClickOutcome outcome;
        ClickFailure failure;
    } cases[] = {
        {{OS_START_RUNNING, 0}, CLICK_FELL_BACK, CLICK_FAILURE_NONE},
        {{OS_START_EXITED, 0}, CLICK_FELL_BACK, CLICK_FAILURE_NONE},
        {{OS_START_EXITED, 3}, CLICK_NOT_OPENED, CLICK_NO_PROGRAM_FOR_TYPE},
        {{OS_START_EXITED, 4}, CLICK_NOT_OPENED, CLICK_NO_PROGRAM_FOR_TYPE},
        {{OS_START_EXITED, 2}, CLICK_NOT_OPENED, CLICK_FILE_MISSING},
        {{OS_START_EXITED, 1}, CLICK_NOT_OPENED, CLICK_OPENER_FAILED},
        {{OS_START_NOT_FOUND, 0}, CLICK_NOT_OPENED, CLICK_OPENER_MISSING},
        {{OS_START_NO_PROGRAM, 0}, CLICK_NOT_OPENED, CLICK_NO_PROGRAM_FOR_TYPE},
    };
    for (const Case &c : cases) {
        opener_report = c.report;
        ClickResult r = click("trawlix-no-such-editor {trwx_file_name}", "/src/", "a.c");
        if (click_platform_here == CLICK_WINDOWS) {
            EXPECT_EQ(r.outcome, CLICK_FELL_BACK);  // Notepad, no opener
            continue;
        }
        EXPECT_EQ(r.outcome, c.outcome) << c.report.status << " " << c.report.exit_code;
        EXPECT_EQ(r.failure, c.failure) << c.report.status << " " << c.report.exit_code;
        EXPECT_EQ(r.exit_code, c.report.status == OS_START_EXITED ? c.report.exit_code : 0);
        EXPECT_EQ(name_of(r.opener), "xdg-open");
#ifndef _WIN32
        // The Linux default left click is the opener itself: its failure too.
        r = click("xdg-open \"{trwx_file_folder}{trwx_file_name}\"", "/src/", "a.c");
        if (c.report.status == OS_START_NOT_FOUND) {
            EXPECT_EQ(r.outcome, CLICK_NOT_OPENED);
            EXPECT_TRUE(r.program_not_started);
        } else {
            EXPECT_EQ(r.outcome, c.outcome == CLICK_FELL_BACK ? CLICK_STARTED : CLICK_NOT_OPENED);
            EXPECT_EQ(r.failure, c.failure);
        }
#endif
    }
}
