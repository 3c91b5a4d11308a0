// The preview's window of lines around a hit: the spots come from the
// search itself, so the window and the search agree on lines, columns and
// offsets; file start and end, CRLF, UTF-16, a line longer than the
// window, tab stops, binary, changed and deleted files, and a 100 MB line
// read with bounded memory.
#include "search/file_preview.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "search/engine.h"
#include "test_support.h"

namespace {

struct Spot {
    u64 line, column, offset;
};

bool collect(void *context, Str, Str, const FoundHit *hits, u64 count) {
    auto *out = (std::vector<Spot> *)context;
    for (u64 i = 0; i < count; i++) out->push_back({hits[i].line, hits[i].column, hits[i].byte_offset});
    return true;
}

// The hits the search finds for query in the file at path.
std::vector<Spot> search_spots(const std::string &path, const char *query) {
    std::vector<Spot> out;
    SearchRequest r{};
    r.root = to_str(path);
    r.query = str_cstr(query);
    r.case_sensitive = true;
    r.threads = 1;
    r.binary_files = BINARY_TEXT;
    SearchSink sink{&out, collect, nullptr};
    search_run(&r, sink);
    return out;
}

PreviewSpot spot_of(const Spot &s) { return PreviewSpot{s.line, s.offset, s.column}; }

std::string line_text(const PreviewText &p, i64 i) { return from_str(preview_line_text(&p, preview_line(&p, i))); }

struct Needle {
    static bool holds(void *, Str line, u64 at) { return at + 6 <= line.len && memcmp(line.data + at, "needle", 6) == 0; }
};
PreviewOptions options(u64 budget) {
    PreviewOptions o{};
    o.budget = budget;
    o.holds_match = Needle::holds;
    return o;
}

std::string utf16(const std::string &ascii, bool big_endian) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) out += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
}

std::string numbered_lines(int count, int needle_at, const char *eol = "\n") {
    std::string s;
    for (int i = 1; i <= count; i++) s += "line " + std::to_string(i) + (i == needle_at ? " needle" : "") + eol;
    return s;
}

// Every line held is numbered one after the other and reads "line N".
void expect_numbered(const PreviewText &p) {
    for (i64 i = 0; i < p.lines.count; i++) {
        const PreviewLine *l = preview_line(&p, i);
        std::string t = line_text(p, i);
        std::string want = "line " + std::to_string(l->number);
        EXPECT_EQ(t.substr(0, want.size()), want) << i;
        EXPECT_TRUE(t.size() == want.size() || t[want.size()] == ' ') << t;
        if (i) { EXPECT_EQ(l->number, preview_line(&p, i - 1)->number + 1); }
    }
}

}  // namespace

TEST(FilePreview, WindowAroundHitsAtTheStartMiddleAndEnd) {
    TempDir dir;
    struct Case {
        const char *name;
        int lines, needle_at;
        const char *eol;
        bool utf16, big_endian;
        const char *mark;
    } cases[] = {
        {"start", 400, 1, "\n", false, false, ""},  {"middle", 400, 200, "\n", false, false, ""},
        {"end", 400, 400, "\n", false, false, ""},  {"crlf", 400, 250, "\r\n", false, false, ""},
        {"crlf end", 200, 200, "\r\n", false, false, ""}, {"bom", 400, 1, "\n", false, false, "\xEF\xBB\xBF"},
        {"utf16le", 400, 1, "\r\n", true, false, ""}, {"utf16be", 400, 300, "\n", true, true, ""},
        {"utf16 end", 100, 100, "\n", true, false, ""},
    };
    for (const Case &c : cases) {
        std::string text = numbered_lines(c.lines, c.needle_at, c.eol);
        std::string bytes = c.utf16 ? utf16(text, c.big_endian) : std::string(c.mark) + text;
        dir.write(c.name, bytes);
        std::string path = dir.path() + c.name;
        std::vector<Spot> spots = search_spots(path, "needle");
        ASSERT_EQ(spots.size(), 1u) << c.name;
        PreviewText p{};
        ASSERT_TRUE(preview_read(to_str(path), spot_of(spots[0]), options(1024), &p)) << c.name;
        EXPECT_EQ(p.status, PREVIEW_TEXT) << c.name;
        EXPECT_FALSE(p.changed) << c.name;
        ASSERT_GE(p.anchor, 0) << c.name;
        const PreviewLine *a = preview_line(&p, p.anchor);
        EXPECT_EQ(a->number, (u64)c.needle_at) << c.name;
        std::string hit = line_text(p, p.anchor);
        EXPECT_EQ(hit, "line " + std::to_string(c.needle_at) + " needle") << c.name;  // no CR, no mark
        EXPECT_EQ(hit.substr(p.anchor_at, 6), "needle") << c.name;
        expect_numbered(p);
        // The window is bounded, yet holds lines on both sides where the file has them.
        EXPECT_LT(p.lines.count, c.lines) << c.name;
        EXPECT_EQ(p.at_start, c.needle_at < 20) << c.name;
        EXPECT_EQ(p.at_end, c.needle_at > c.lines - 20) << c.name;
        if (c.needle_at > 1) { EXPECT_GT(p.anchor, 0) << c.name; }
        if (c.needle_at < c.lines) { EXPECT_LT(p.anchor, p.lines.count - 1) << c.name; }
        if (p.at_start) { EXPECT_EQ(preview_line(&p, 0)->number, 1u) << c.name; }
        if (p.at_end) { EXPECT_EQ(preview_line(&p, p.lines.count - 1)->number, (u64)c.lines) << c.name; }
        // A line's file offset reads back as the line's first byte.
        u64 unit = c.utf16 ? 2 : 1;
        u64 off = preview_line(&p, p.lines.count - 1)->file_offset;
        EXPECT_EQ(bytes[off + (c.big_endian ? 1 : 0)], 'l') << c.name;
        if (off >= unit) { EXPECT_EQ(bytes[off - unit + (c.big_endian ? 1 : 0)], '\n') << c.name; }
        preview_text_free(&p);
    }
}

TEST(FilePreview, ReadsAgainFromALineStartAsScrollingDoes) {
    TempDir dir;
    std::string text = numbered_lines(2000, 0);
    dir.write("f", text);
    PreviewText p{};
    // Line 1500 starts where the text of the lines before it ends.
    u64 off = text.find("line 1500\n");
    ASSERT_TRUE(preview_read(to_str(dir.path() + "f"), PreviewSpot{1500, off, 1}, PreviewOptions{2048}, &p));
    EXPECT_FALSE(p.changed);
    EXPECT_EQ(line_text(p, p.anchor), "line 1500");
    expect_numbered(p);
    // A spot that is not a line's start no longer fits: the line is found by counting.
    ASSERT_TRUE(preview_read(to_str(dir.path() + "f"), PreviewSpot{1500, off + 2, 1}, PreviewOptions{2048}, &p));
    EXPECT_TRUE(p.changed);
    EXPECT_EQ(line_text(p, p.anchor), "line 1500");
    preview_text_free(&p);
}

TEST(FilePreview, ALineLongerThanTheWindowIsCutAroundTheMatch) {
    TempDir dir;
    std::string text = "before\n" + std::string(300000, 'a') + "needle" + std::string(300000, 'b') + "\nafter\n";
    dir.write("long", text);
    std::string path = dir.path() + "long";
    std::vector<Spot> spots = search_spots(path, "needle");
    ASSERT_EQ(spots.size(), 1u);
    PreviewText p{};
    ASSERT_TRUE(preview_read(to_str(path), spot_of(spots[0]), options(64 << 10), &p));
    EXPECT_FALSE(p.changed);
    ASSERT_EQ(p.lines.count, 1);
    const PreviewLine *l = preview_line(&p, 0);
    EXPECT_TRUE(l->cut_before);
    EXPECT_TRUE(l->cut_after);
    EXPECT_EQ(l->number, 2u);
    EXPECT_LE(l->text_len, (u64)(64 << 10));
    EXPECT_EQ(line_text(p, 0).substr(p.anchor_at, 6), "needle");
    EXPECT_EQ(l->file_offset + p.anchor_at, spots[0].offset);
    preview_text_free(&p);
}

TEST(FilePreview, AHundredMegabyteLineIsReadWithBoundedMemory) {
    TempDir dir;
    std::string path = dir.path() + "huge";
    {
        std::ofstream f(path, std::ios::binary);
        std::string block(1 << 20, 'x');
        for (int i = 0; i < 50; i++) f << block;
        f << "needle";
        for (int i = 0; i < 50; i++) f << block;
    }
    u64 match = 50ull << 20;
    PreviewText p{};
    ASSERT_TRUE(preview_read(to_str(path), PreviewSpot{1, match, match + 1}, options(PREVIEW_BUDGET), &p));
    EXPECT_FALSE(p.changed);
    ASSERT_EQ(p.lines.count, 1);
    EXPECT_EQ(line_text(p, 0).substr(p.anchor_at, 6), "needle");
    // What was read stays within the budget (and the padding after it).
    EXPECT_LE(p.raw_cap, (u64)PREVIEW_BUDGET + 64 + FILE_PADDING);
    EXPECT_EQ(p.decoded.cap, 0u);
    preview_text_free(&p);
}

TEST(FilePreview, BinaryChangedAndDeletedFiles) {
    TempDir dir;
    std::string path = dir.path() + "f";
    // Binary: where the match is, no lines.
    dir.write("f", std::string("head\0\0needle\n", 13));
    PreviewText p{};
    ASSERT_TRUE(preview_read(to_str(path), PreviewSpot{1, 6, 7}, options(1024), &p));
    EXPECT_EQ(p.status, PREVIEW_BINARY);
    EXPECT_EQ(p.binary_offset, 6u);
    EXPECT_EQ(p.lines.count, 0);
    // ... unless binary files are searched as text.
    PreviewOptions as_text = options(1024);
    as_text.binary_as_text = true;
    ASSERT_TRUE(preview_read(to_str(path), PreviewSpot{1, 6, 7}, as_text, &p));
    EXPECT_EQ(p.status, PREVIEW_TEXT);
    EXPECT_FALSE(p.changed);

    struct Case {
        const char *name;
        std::string now;
        bool changed;
        u64 anchor_number;
        const char *anchor_text;
    } cases[] = {
        {"unchanged", numbered_lines(30, 10), false, 10, "line 10 needle"},
        {"lines added above", "new\nnew\n" + numbered_lines(30, 10), true, 10, "line 8"},
        {"match removed", numbered_lines(30, 0), true, 10, "line 10"},
        {"shorter than the line", numbered_lines(5, 0), true, 5, "line 5"},
        {"emptied", "", true, 1, ""},
    };
    dir.write("c", numbered_lines(30, 10));
    std::string cpath = dir.path() + "c";
    std::vector<Spot> spots = search_spots(cpath, "needle");
    ASSERT_EQ(spots.size(), 1u);
    for (const Case &c : cases) {
        dir.write("c", c.now);
        ASSERT_TRUE(preview_read(to_str(cpath), spot_of(spots[0]), options(1024), &p)) << c.name;
        EXPECT_EQ(p.status, PREVIEW_TEXT) << c.name;
        EXPECT_EQ(p.changed, c.changed) << c.name;
        ASSERT_GE(p.anchor, 0) << c.name;
        EXPECT_EQ(preview_line(&p, p.anchor)->number, c.anchor_number) << c.name;
        EXPECT_EQ(line_text(p, p.anchor), c.anchor_text) << c.name;
    }
    ASSERT_TRUE(os_delete_file(to_str(cpath)));
    ASSERT_TRUE(preview_read(to_str(cpath), spot_of(spots[0]), options(1024), &p));
    EXPECT_EQ(p.status, PREVIEW_GONE);
    EXPECT_EQ(p.lines.count, 0);
    preview_text_free(&p);
}

TEST(FilePreview, TabsExpandToStopsAndLinesWindowByColumns) {
    struct Case {
        const char *text;
        u32 tab_width;
        u64 skip, max_cols;
        const char *shown;
    } cases[] = {
        {"\tx", 4, 0, 80, "    x"},
        {"ab\tc", 4, 0, 80, "ab  c"},
        {"abcd\te", 4, 0, 80, "abcd    e"},
        {"a\tb\tc", 8, 0, 80, "a       b       c"},
        {"\t\tx", 2, 0, 80, "    x"},
        {"a\tb", 0, 0, 80, "a b"},  // no width: a tab is one column
        {"\xC3\xA9\tx", 4, 0, 80, "\xC3\xA9   x"},  // a code point is one column
        {"0123456789", 4, 3, 4, "3456"},
        {"ab\tcd", 4, 3, 80, " cd"},  // a tab cut by the window keeps its rest
    };
    for (const Case &c : cases) {
        char out[256];
        Str text = str_cstr(c.text);
        u64 n = preview_shown_text(text, c.tab_width, c.skip, c.max_cols, out, sizeof(out), nullptr, nullptr, 0);
        EXPECT_EQ(std::string(out, n), c.shown) << c.text;
    }
    // Columns and bytes map both ways; marks follow the expansion.
    Str t = STR_LIT("a\tneedle\tz");
    EXPECT_EQ(preview_column_of(t, 2, 4), 4u);
    EXPECT_EQ(preview_column_of(t, 9, 4), 12u);
    EXPECT_EQ(preview_byte_at_column(t, 2, 4), 1u);  // inside the tab
    EXPECT_EQ(preview_byte_at_column(t, 5, 4), 3u);
    EXPECT_EQ(preview_byte_at_column(t, 40, 4), t.len);
    u64 marks[2] = {2, 8}, shown[2];
    char out[64];
    u64 n = preview_shown_text(t, 4, 2, 80, out, sizeof(out), marks, shown, 2);
    EXPECT_EQ(std::string(out, n), "  needle  z");
    EXPECT_EQ(shown[0], 2u);
    EXPECT_EQ(shown[1], 8u);
}
