// A click checks its hit against the file as it is now: the same line, the
// nearest line that holds the hit's text, or nothing, and a file gone
// starts nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "commands/click_command.h"
#include "commands/hit_recheck.h"
#include "core/text.h"
#include "search/scan.h"
#include "test_support.h"
#include "ui/click_note.h"

namespace {

SearchHit hit_at(i32 line, i32 column, const char *text) {
    SearchHit h{};
    h.line = line;
    h.column = column;
    h.text = str_cstr(text);
    return h;
}

TEST(HitRecheck, FindsTheHitsTextOnItsLineOrTheNearestOne) {
    struct Case {
        const char *file;
        i32 line, column;
        const char *text;
        HitRecheck want;
        i32 line_after, byte_after;
        size_t len = 0;  // bytes of file, when it holds NUL bytes
    } cases[] = {
        {"a\n  needle here\nz\n", 2, 3, "needle here", HIT_AS_FOUND, 2, 0},
        // A tab in the line is the space the hit's text made of it.
        {"a\n\tneedle\there\n", 2, 2, "needle here", HIT_AS_FOUND, 2, 0},
        // Lines put before it: found further down, the column kept.
        {"x\ny\na\n  needle here\n", 2, 3, "needle here", HIT_MOVED, 4, 8},
        // Of two lines as near, the earlier one.
        {"needle\nb\nc\nneedle\n", 2, 1, "needle", HIT_MOVED, 1, 0},
        // The line is shorter now than the column: the line's start.
        {"ab\nneedle\n", 1, 9, "needle", HIT_MOVED, 2, 3},
        // The file is shorter than the hit's line.
        {"needle\n", 9, 1, "needle", HIT_MOVED, 1, 0},
        {"a\nsomething else\n", 2, 1, "needle", HIT_GONE, 2, 0},
        // A window of a long line is looked for after its mark.
        {"b\nxx needle yy\n", 2, 4, HIT_TEXT_CUT_MARK "needle yy", HIT_AS_FOUND, 2, 0},
        // Bytes that are not compared: a binary or UTF-16 file.
        {"n\0e\0e\0d\0", 1, 1, "needle", HIT_AS_FOUND, 1, 0, 8},
    };
    for (const Case &c : cases) {
        std::string bytes = c.len ? std::string(c.file, c.len) : std::string(c.file);
        SearchHit h = hit_at(c.line, c.column, c.text);
        EXPECT_EQ(hit_recheck_bytes((const u8 *)bytes.data(), bytes.size(), &h), c.want) << c.file;
        EXPECT_EQ(h.line, c.line_after) << c.file;
        if (c.want == HIT_MOVED) {
            EXPECT_EQ(h.byte_offset, c.byte_after) << c.file;
        }
    }
}

std::vector<std::string> started;
bool fake_run_command(Str line) {
    started.push_back(from_str(line));
    return true;
}
bool fake_run_argv(const Str *args, u32 count) {
    std::string all;
    for (u32 i = 0; i < count; i++) all += (i ? " " : "") + from_str(args[i]);
    started.push_back(all);
    return true;
}
OsStartReport fake_run_argv_report(const Str *args, u32 count, u32) {
    fake_run_argv(args, count);
    return OsStartReport{OS_START_RUNNING, 0};
}
OsStartReport fake_open_path(Str path) {
    started.push_back("open " + from_str(path));
    return OsStartReport{OS_START_RUNNING, 0};
}

std::string note_of(const ClickResult &r) {
    StrBuf text{}, short_text{};
    click_note_texts(&r, &text, &short_text);
    std::string out = from_str(strbuf_str(&text));
    os_free(text.data);
    os_free(short_text.data);
    return out;
}

TEST(HitRecheck, AClickOnAChangedOrDeletedFile) {
    ClickLaunchers saved = click_launchers;
    click_launchers = {fake_run_command, fake_run_argv, fake_run_argv_report, fake_open_path};
    TempDir d;
    std::string folder = d.path();
    d.write("cols.c", "int a;\nint b = needle;\n");
    SearchFile file{to_str(folder), STR_LIT("cols.c")};
    SearchHit hit = hit_at(2, 9, "int b = needle;");
    Str command = STR_LIT("editor +{trwx_row} {trwx_file}");

    started.clear();
    ClickResult r = run_checked_click(command, &file, &hit);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_NE(started[0].find("+2 "), std::string::npos) << started[0];
    EXPECT_EQ(r.moved_to_line, 0);

    // Lines put before it: the editor opens at the line that holds it now.
    d.write("cols.c", "// new\n// lines\nint a;\nint b = needle;\n");
    started.clear();
    r = run_checked_click(command, &file, &hit);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_NE(started[0].find("+4 "), std::string::npos) << started[0];
    EXPECT_EQ(r.moved_to_line, 4);
    EXPECT_EQ(note_of(r), "cols.c changed: opened at line 4");

    // The line is gone: nothing starts, and the note says so.
    d.write("cols.c", "int a;\n");
    started.clear();
    r = run_checked_click(command, &file, &hit);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(r.outcome, CLICK_HIT_GONE);
    EXPECT_EQ(note_of(r), "cols.c changed: the hit is gone, nothing opened");

    // The file is gone: nothing starts.
    std::remove((folder + "cols.c").c_str());
    started.clear();
    r = run_checked_click(command, &file, &hit);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(r.outcome, CLICK_FILE_GONE);
    EXPECT_EQ(note_of(r), "cols.c is gone: nothing opened");
    click_launchers = saved;
}

}  // namespace
