// A click whose program cannot be started opens the file with the desktop's
// default program and leaves a note saying so.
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
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(opened, (std::vector<std::string>{"C:/src/sub/main.c"}));
    std::string note = from_str(status_note_text());
    EXPECT_EQ(note.rfind("sublime_text.exe could not be started", 0), 0u) << note;
    EXPECT_NE(note.find("desktop"), std::string::npos) << note;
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
