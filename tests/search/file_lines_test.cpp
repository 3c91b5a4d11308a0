#include "search/file_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/engine.h"
#include "test_support.h"

namespace {
struct Got {
    u64 line;
    std::string text;
    u64 from;
    bool cut;
    bool operator==(const Got &o) const { return line == o.line && text == o.text && from == o.from && cut == o.cut; }
};

bool keep_line(void *context, const FileLine *l) {
    ((std::vector<Got> *)context)->push_back(Got{l->line, from_str(l->text), l->from, l->cut});
    return true;
}

struct Read {
    FileLinesOutcome outcome;
    std::vector<Got> lines;
};

Read read_lines(const std::string &path, std::vector<LineRange> ranges, u64 window = 1024, u8 binary = BINARY_SUMMARY,
                u64 focus_line = 0, u64 focus_column = 0) {
    Read r{};
    FileLinesRequest q{to_str(path), ranges.data(), ranges.size(), binary, window, focus_line, focus_column};
    r.outcome = file_lines_read(&q, keep_line, &r.lines);
    return r;
}

std::string utf16le(const std::string &ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += std::string(1, c) + std::string(1, '\0');
    return out;
}

std::string texts(const std::vector<Got> &lines) {
    std::string s;
    for (const Got &g : lines) s += std::to_string(g.line) + "=" + g.text + (g.cut ? "+" : "") + ";";
    return s;
}
}  // namespace

TEST(FileLines, WantedLinesOfEachKindOfFile) {
    TempDir d;
    struct Case {
        const char *name;
        std::string bytes;
        std::vector<LineRange> ranges;
        const char *want;
    };
    const Case cases[] = {
        {"plain", "one\ntwo\nthree\nfour\n", {{2, 3}}, "2=two;3=three;"},
        {"ends", "one\ntwo\nthree", {{1, 1}, {3, 9}}, "1=one;3=three;"},
        // Nothing follows the last line feed: no line 3.
        {"after_last_lf", "a\nb\n", {{2, 5}}, "2=b;"},
        {"empty_lines", "\n\nx\n\n", {{1, 5}}, "1=;2=;3=x;4=;"},
        // CR LF ends a line; a CR elsewhere, or at the end without LF, stays.
        {"crlf", "a\r\nb\rc\r\n\r\nd\r", {{1, 4}}, "1=a;2=b\rc;3=;4=d\r;"},
        {"bom_utf8", "\xEF\xBB\xBF" "first\nsecond\n", {{1, 1}}, "1=first;"},
        {"utf16", utf16le("x\r\ny\r\nz"), {{2, 3}}, "2=y;3=z;"},
        {"empty", "", {{1, 3}}, ""},
        {"tabs_kept", "\t a \t\n", {{1, 1}}, "1=\t a \t;"},
    };
    for (const Case &c : cases) {
        d.write(c.name, c.bytes);
        Read r = read_lines(d.path() + c.name, c.ranges);
        EXPECT_EQ(r.outcome, FILE_LINES_READ) << c.name;
        EXPECT_EQ(texts(r.lines), c.want) << c.name;
    }
}

TEST(FileLines, BinaryFilesUnlessReadAsTextAndMissingFiles) {
    TempDir d;
    d.write("bin", std::string("a\nb\0c\nd\n", 8));
    Read r = read_lines(d.path() + "bin", {{1, 3}});
    EXPECT_EQ(r.outcome, FILE_LINES_BINARY);
    EXPECT_TRUE(r.lines.empty());
    r = read_lines(d.path() + "bin", {{1, 3}}, 1024, BINARY_TEXT);
    EXPECT_EQ(r.outcome, FILE_LINES_READ);
    EXPECT_EQ(texts(r.lines), std::string("1=a;2=b\0c;3=d;", 14));
    r = read_lines(d.path() + "gone", {{1, 3}});
    EXPECT_EQ(r.outcome, FILE_LINES_UNREADABLE);
}

TEST(FileLines, LongLinesAreWindowedAndLinesCrossBlocks) {
    TempDir d;
    // Lines across the 64 KiB blocks: a 200 KiB line, then short ones, then
    // a line whose CR and LF lie in different blocks.
    std::string longline(200 << 10, 'x');
    longline[100000] = 'M';
    std::string text = "short\n" + longline + "\nafter\n";
    text += std::string((64 << 10) * 4 - text.size() - 1, 'y') + "\r\nlast";
    d.write("long", text);
    Read r = read_lines(d.path() + "long", {{1, 4}}, 16);
    ASSERT_EQ(r.lines.size(), 4u);
    EXPECT_EQ(r.lines[0], (Got{1, "short", 0, false}));
    EXPECT_EQ(r.lines[1], (Got{2, std::string(16, 'x'), 0, true}));
    EXPECT_EQ(r.lines[2], (Got{3, "after", 0, false}));
    EXPECT_EQ(r.lines[3].text, std::string(16, 'y'));
    EXPECT_TRUE(r.lines[3].cut);
    // At a focus past the window, the window holds it, a quarter window before.
    r = read_lines(d.path() + "long", {{2, 2}}, 16, BINARY_SUMMARY, 2, 100001);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0], (Got{2, "xxxxMxxxxxxxxxxx", 99996, true}));
    // A focus inside the first window leaves it at the line's start; a
    // window that reaches the line's end is not cut.
    r = read_lines(d.path() + "long", {{3, 3}}, 16, BINARY_SUMMARY, 3, 2);
    EXPECT_EQ(r.lines[0], (Got{3, "after", 0, false}));
    // The CR that ends the window's line is no part of it.
    d.write("crlf16", std::string(16, 'a') + "\r\n");
    r = read_lines(d.path() + "crlf16", {{1, 1}}, 16);
    EXPECT_EQ(r.lines[0], (Got{1, std::string(16, 'a'), 0, false}));
}

TEST(FileLines, WindowsCutAtCodePoints) {
    TempDir d;
    // e acute is two bytes: a window of 5 over "abcd" and e acute keeps "abcd".
    d.write("u", "abcd\xC3\xA9" "fgh\n");
    Read r = read_lines(d.path() + "u", {{1, 1}}, 5);
    EXPECT_EQ(r.lines[0], (Got{1, "abcd", 0, true}));
    // A focused window starting inside a code point starts after it.
    std::string line = std::string(40, 'a') + "\xE2\x82\xAC" + std::string(40, 'b');
    d.write("f", line + "\n");
    r = read_lines(d.path() + "f", {{1, 1}}, 16, BINARY_SUMMARY, 1, 46);  // window from byte 41, inside the euro sign
    EXPECT_EQ(r.lines[0].from, 43u);
    EXPECT_EQ(r.lines[0].text, std::string(16, 'b'));
}

TEST(FileLines, Utf16AcrossBlocksDecodesAsTheSearchDoes) {
    TempDir d;
    // Lines of UTF-16 with a pair (U+1F600) placed across the first block's
    // end, and an odd last byte.
    std::string file = "\xFF\xFE";
    u32 line = 1;
    for (;;) {
        std::string t = "line " + std::to_string(line) + "\n";
        if (file.size() + 2 * t.size() > (64 << 10) - 8) break;
        for (char c : t) file += std::string(1, c) + std::string(1, '\0');
        line++;
    }
    while (file.size() < (64 << 10) - 2) file += std::string("z\0", 2);
    file += std::string("\x3D\xD8\x00\xDE", 4);  // the pair straddles 64 KiB
    file += std::string("!\0\n\0e\0n\0d\0x", 11);
    d.write("u16", file);
    Read r = read_lines(d.path() + "u16", {{line, line + 1}});
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].text, "zzz\xF0\x9F\x98\x80!");
    // "end" then an odd byte, which decodes as U+FFFD.
    EXPECT_EQ(r.lines[1].text, "end\xEF\xBF\xBD");
}

TEST(FileLines, TheCallbackStopsTheRead) {
    TempDir d;
    d.write("f", "1\n2\n3\n4\n");
    std::vector<Got> got;
    std::string path = d.path() + "f";
    FileLinesRequest q{to_str(path), nullptr, 0, BINARY_SUMMARY, 64};
    LineRange all{1, 100};
    q.ranges = &all;
    q.range_count = 1;
    auto stop_at_two = [](void *context, const FileLine *l) {
        ((std::vector<Got> *)context)->push_back(Got{l->line, from_str(l->text), l->from, l->cut});
        return l->line < 2;
    };
    EXPECT_EQ(file_lines_read(&q, stop_at_two, &got), FILE_LINES_READ);
    EXPECT_EQ(texts(got), "1=1;2=2;");
}

TEST(FileLines, AStartHintNumbersFromItsLine) {
    TempDir d;
    std::string far(100000, 'z');
    d.write("f", "a\nb\nc\nd\n" + far + "\ne\nf\n");
    // The read starts at the hint, numbering from its line: a hint that
    // claims line 10 for "c" gives "c" as line 10.
    Read r = read_lines(d.path() + "f", {{10, 11}}, 64, BINARY_SUMMARY);
    EXPECT_TRUE(r.lines.empty());
    std::string path = d.path() + "f";
    LineRange range{10, 11};
    std::vector<Got> got;
    FileLinesRequest q{to_str(path), &range, 1, BINARY_SUMMARY, 64};
    q.start_line = 10;
    q.start_offset = 4;
    EXPECT_EQ(file_lines_read(&q, keep_line, &got), FILE_LINES_READ);
    EXPECT_EQ(texts(got), "10=c;11=d;");
    // Past the first block the read seeks there.
    got.clear();
    range = LineRange{6, 6};
    q.start_line = 6;
    q.start_offset = 8 + far.size() + 1;
    EXPECT_EQ(file_lines_read(&q, keep_line, &got), FILE_LINES_READ);
    EXPECT_EQ(texts(got), "6=e;");
    // A UTF-16 file is read from its start whatever the hint.
    d.write("u", utf16le("a\nb\nc\n"));
    path = d.path() + "u";
    got.clear();
    range = LineRange{3, 3};
    q = FileLinesRequest{to_str(path), &range, 1, BINARY_SUMMARY, 64};
    q.start_line = 3;
    q.start_offset = 4;
    file_lines_read(&q, keep_line, &got);
    EXPECT_EQ(texts(got), "3=c;");
}

TEST(FileLines, TheStartOfALineAboveAKnownOne) {
    TempDir d;
    // Lines: 1 "a" at 0, 2 "bb" at 2, 3 "" at 5, 4 "ccc" at 6, 5 "d" at 10,
    // 6 a line longer than a read block, 7 "e".
    std::string longline(150000, 'x');
    d.write("f", "a\nbb\n\nccc\nd\n" + longline + "\ne\n");
    std::string path = d.path() + "f";
    u64 e_at = 12 + longline.size() + 1;
    struct Case {
        u64 line_start, line, back;
        bool ok;
        u64 want_line, want_start;
    } cases[] = {
        {10, 5, 2, true, 3, 5},
        {10, 5, 1, true, 4, 6},
        {10, 5, 4, true, 1, 0},
        {10, 5, 10, true, 1, 0},  // no further than the first line
        {10, 5, 0, true, 5, 10},
        {e_at, 7, 2, true, 5, 10},  // back over the long line, across blocks
        {11, 5, 1, false, 0, 0},    // 11 starts no line
        {10, 9, 8, false, 0, 0},    // the file's start comes at line 5: it changed
    };
    for (const Case &c : cases) {
        u64 line = 0, start = 0;
        bool ok = file_line_start_before(to_str(path), c.line_start, c.line, c.back, &line, &start);
        EXPECT_EQ(ok, c.ok) << c.line_start << " " << c.line << " " << c.back;
        if (ok && c.ok) {
            EXPECT_EQ(line, c.want_line) << c.line_start << " " << c.line << " " << c.back;
            EXPECT_EQ(start, c.want_start) << c.line_start << " " << c.line << " " << c.back;
        }
    }
    u64 line, start;
    EXPECT_FALSE(file_line_start_before(to_str(d.path() + "gone"), 10, 5, 2, &line, &start));
}
