// A click whose program cannot be started shows the file (Notepad on
// Windows, the desktop's opener on POSIX), never runs it, and leaves a note
// saying so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/click_command.h"
#include "core/text.h"
#include "test_support.h"
#include "ui/status_note.h"

namespace {

std::vector<std::string> started, opened;
bool program_exists;

bool fake_run_command(Str line) {
    started.push_back(from_str(line));
    return program_exists;
}
bool fake_run_argv(const Str *args, u32 count) {
    std::string joined;
    for (u32 i = 0; i < count; i++) joined += (i ? "|" : "") + from_str(args[i]);
    started.push_back(joined);
    return program_exists;
}
void fake_shell_open(Str path) { opened.push_back(from_str(path)); }

struct ClickFallback : ::testing::Test {
    ClickLaunchers saved = click_launchers;
    void SetUp() override {
        click_launchers = {fake_run_command, fake_run_argv, fake_shell_open};
        started.clear();
        opened.clear();
        status_note_set(Str{0, nullptr});
    }
    void TearDown() override {
        click_launchers = saved;
        status_note_set(Str{0, nullptr});
        strbuf_set(&command_buffer, STR_LIT(""));
    }
    void click(const char *templ) {
        SearchFile file{};
        file.folder = STR_LIT("C:/src/sub/");
        file.name = STR_LIT("main.c");
        SearchHit hit{};
        hit.line = 12;
        hit.column = 5;
        run_click_command(str_cstr(templ), &file, &hit);
    }
};

}  // namespace

TEST_F(ClickFallback, MissingEditorOpensTheFileAndSaysSo) {
    program_exists = false;
    click("\"C:/Program Files/Sublime Text/sublime_text.exe\" \"{trwx_file_folder}/{trwx_file_name}\":{trwx_row}:{trwx_column}");
    std::string note = from_str(status_note_text());
    EXPECT_EQ(note.rfind("sublime_text.exe could not be started", 0), 0u) << note;
#ifdef _WIN32
    // Notepad shows any file as text; the shell's "open" is never asked.
    EXPECT_EQ(started, (std::vector<std::string>{started[0], "notepad.exe \"C:\\src\\sub\\main.c\""}));
    EXPECT_TRUE(opened.empty());
    EXPECT_NE(note.find("Notepad"), std::string::npos) << note;
#else
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(opened, (std::vector<std::string>{"C:/src/sub/main.c"}));
    EXPECT_NE(note.find("desktop"), std::string::npos) << note;
#endif
}

TEST_F(ClickFallback, ProgramNamesAreNeverHandedToTheOpener) {
    // A missing editor and a file Windows would run: shown, never opened.
    program_exists = false;
    SearchFile file{STR_LIT("C:/test/"), STR_LIT("danger.bat")};
    SearchHit hit{};
    hit.line = 1;
    hit.column = 5;
    run_click_command(STR_LIT("\"C:/No Such/editor.exe\" \"{trwx_file_folder}{trwx_file_name}\""), &file, &hit);
#ifdef _WIN32
    EXPECT_EQ(started.back(), "notepad.exe \"C:\\test\\danger.bat\"");
    EXPECT_TRUE(opened.empty());
#else
    EXPECT_EQ(opened, (std::vector<std::string>{"C:/test/"}));
#endif
    // The opener named by the command itself is not handed the file either.
    started.clear();
    opened.clear();
    program_exists = true;
#ifdef _WIN32
    run_click_command(STR_LIT("explorer \"{trwx_file_folder_bs}{trwx_file_name}\""), &file, &hit);
    EXPECT_EQ(started, (std::vector<std::string>{"explorer /select,\"C:\\test\\danger.bat\""}));
#else
    run_click_command(STR_LIT("xdg-open \"{trwx_file_folder}{trwx_file_name}\""), &file, &hit);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(opened, (std::vector<std::string>{"C:/test/"}));
#endif
    EXPECT_NE(from_str(status_note_text()).find("danger.bat"), std::string::npos);
}

TEST_F(ClickFallback, StartedProgramsAndEmptyTemplatesOpenNothing) {
    program_exists = true;
    click("editor {trwx_file_name}");
    EXPECT_EQ(started.size(), 1u);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(status_note_text().len, 0u);
    // An empty command runs nothing and falls back to nothing.
    program_exists = false;
    started.clear();
    click("");
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(status_note_text().len, 0u);
}
