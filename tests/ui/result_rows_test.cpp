// Result rows: the highlight rectangles of a hit's matches, a long line brought into view at its match, and line numbers
// right-aligned within a file's group; then the same drawn into memory.
#include <gtest/gtest.h>

#include "search/scan.h"  // HIT_TEXT_CUT_MARK
#include "ui/result_rows.h"
#include "ui/ui_fixture.h"

namespace {

struct ResultRowsTest : UiTest {};

TEST_F(ResultRowsTest, HighlightRectanglesSitBehindEachMatchUpToTheRightEdge) {
    Str text = STR_LIT("a needle, two needle, three needle");
    const MatchSpan spans[3] = {{2, 8}, {14, 20}, {28, 34}};
    i64 x = 40, top = 100, h = 20, pad = 1;
    Rect r[8];
    i64 n = span_highlight_rects(text, spans, 3, x, top, h, 10000, pad, r, 8);
    ASSERT_EQ(n, 3);
    i64 needle_w = row_text_width(STR_LIT("needle"));
    ASSERT_GT(needle_w, 0);
    for (i64 k = 0; k < 3; k++) {
        i64 before = row_text_width(Str{spans[k].lo, text.data});
        EXPECT_NEAR(r[k].x, x + before - pad, 1) << k;  // kerning aside, the pieces add up
        EXPECT_EQ(r[k].w, needle_w + 2 * pad);
        EXPECT_EQ(r[k].y, top);
        EXPECT_EQ(r[k].h, h);
    }
    // A right edge inside the second match: the third is out of view.
    i64 right = x + row_text_width(Str{16, text.data});
    EXPECT_EQ(span_highlight_rects(text, spans, 3, x, top, h, right, pad, r, 8), 2);
    // At most max are written.
    EXPECT_EQ(span_highlight_rects(text, spans, 3, x, top, h, 10000, pad, r, 1), 1);
}

TEST_F(ResultRowsTest, MatchInViewOffset) {
    i64 cw = row_text_width(STR_LIT("x"));
    ASSERT_GT(cw, 0);
    std::string spaces_then(400, 'x');
    spaces_then += "needle";
    std::string utf8;  // two-byte code points before the match
    for (int i = 0; i < 200; i++) utf8 += "\xc3\xa9";
    utf8 += "needle";
    struct Case {
        std::string text;
        i64 avail_chars;
        bool moved;
    } cases[] = {
        {"short line with needle", 80, false},
        {std::string(70, 'x') + "needle", 80, false},  // ends at column 76: fits
        {std::string(78, 'x') + "needle", 80, true},   // its end would be cut
        {spaces_then, 80, true},
        {utf8, 80, true},
    };
    for (const Case &c : cases) {
        Str text{c.text.size(), c.text.data()};
        u64 at = c.text.find("needle");
        MatchSpan m{at, at + 6};
        i64 lead = 8 * cw;
        u64 start = hit_text_view_start(text, m, c.avail_chars * cw, lead);
        if (!c.moved) {
            EXPECT_EQ(start, 0u) << c.text;
            continue;
        }
        ASSERT_GT(start, 0u) << c.text;
        ASSERT_LE(start, m.lo);
        // Shortly before the match: at most lead of text precedes it, and
        // one more code point would be more than lead.
        i64 kept = row_text_width(Str{m.lo - start, text.data + start});
        EXPECT_LE(kept, lead) << c.text;
        EXPECT_GT(kept + 2 * cw, lead) << c.text;
        // Never inside a code point.
        EXPECT_NE((u8)text.data[start] & 0xC0, 0x80) << c.text;
        // The match then shows whole.
        EXPECT_LE(row_text_width(Str{m.hi - start, text.data + start}), c.avail_chars * cw);
    }
}

TEST_F(ResultRowsTest, LineNumberDigitsPerGroup) {
    SearchFile f{STR_LIT("/a/"), STR_LIT("f")};
    array_push(&file_store, sizeof(SearchFile), &f);
    array_push(&file_store, sizeof(SearchFile), &f);
    auto add = [](u8 header, i32 file, i32 line) {
        SearchHit h{header, file, line, 1, 0, 0, header ? Str{0, nullptr} : STR_LIT("x")};
        array_push(&hit_store, sizeof(SearchHit), &h);
    };
    add(1, 0, 0);    // 0
    add(0, 0, 7);    // 1
    add(0, 0, 98);   // 2
    add(0, 0, 1203); // 3
    add(1, 1, 0);    // 4
    add(0, 1, 5);    // 5
    struct Case {
        i64 index;
        i32 digits;
    } cases[] = {{0, 4}, {1, 4}, {3, 4}, {4, 1}, {5, 1}, {99, 1}, {-1, 1}};
    for (const Case &c : cases) EXPECT_EQ(group_line_digits(&hit_store, c.index), c.digits) << c.index;
}

// ---- Drawn ------------------------------------------------------------------

const i64 ROW = 20;
i64 list_top() { return list_top_for(96, ROW); }

void add_file(const char *folder, const char *name) {
    SearchFile f{str_cstr(folder), str_cstr(name)};
    array_push(&file_store, sizeof(SearchFile), &f);
}
void add_record(u8 header, i32 file, i32 line, const char *text) {
    SearchHit h{header, file, line, 1, 0, 0, str_cstr(text)};
    array_push(&hit_store, sizeof(SearchHit), &h);
}
// The leftmost column of a row that holds ink of colour.
i64 leftmost(const MemoryWindow &w, u32 colour, i64 top) {
    for (i64 x = 0; x < w.window.client_width; x++)
        for (i64 y = top; y < top + ROW; y++)
            if (is_ink(w.at(x, y), colour, 0xFF1A1A1A) || w.at(x, y) == colour) return x;
    return -1;
}

TEST_F(ResultRowsTest, MatchesAreHighlightedAndLineNumbersAligned) {
    MemoryWindow w(700, 300, 96);
    add_file("/p/", "f.txt");
    add_record(1, 0, 0, "");
    add_record(0, 0, 9, "one needle and another needle");
    add_record(0, 0, 10, "one more without it");
    add_record(0, 0, 11, "NEEDLE in capitals");
    set_field(&ui->query_field, "needle");
    draw_frame(&w.window);
    const u32 bg = ui_colour(COL_MATCH_BG);
    // Two highlights in the first hit row, none in the second or (case
    // respected) the third.
    i64 first = list_top() + ROW;
    auto runs = [&](i64 top) {  // highlighted runs along the row's top line, above the glyphs
        i64 n = 0;
        bool in = false;
        for (i64 x = 0; x < 700; x++) {
            bool h = w.at(x, top) == bg;
            if (h && !in) n++;
            in = h;
        }
        return n;
    };
    EXPECT_EQ(runs(first), 2);
    EXPECT_EQ(runs(first + ROW), 0);
    EXPECT_EQ(runs(first + 2 * ROW), 0);
    // The line numbers are right-aligned: ":9 " starts one digit right of
    // ":10 ", and the texts start in one column.
    i64 nine = leftmost(w, 0xFF00FFFF, first), ten = leftmost(w, 0xFF00FFFF, first + ROW);
    EXPECT_EQ(nine - ten, row_text_width(STR_LIT("0")));
    EXPECT_EQ(leftmost(w, 0xFFFFFFFF, first), leftmost(w, 0xFFFFFFFF, first + ROW));

    // Ignoring case, the capitals are highlighted too.
    ui->search_modes.case_sensitive = false;
    draw_frame(&w.window);
    EXPECT_EQ(runs(first + 2 * ROW), 1);
}

TEST_F(ResultRowsTest, AMatchBeyondTheRowIsBroughtIntoViewAfterACutMark) {
    MemoryWindow w(400, 200, 96);
    std::string line = std::string(300, 'x') + " needle at the end";
    add_file("/p/", "wide.min.js");
    add_record(1, 0, 0, "");
    add_record(0, 0, 1, line.c_str());
    set_field(&ui->query_field, "needle");
    draw_frame(&w.window);
    i64 top = list_top() + ROW;
    // The highlight is inside the window, the cut mark before the text.
    EXPECT_GT(w.count(ui_colour(COL_MATCH_BG), 0, top, 400, top + ROW), 0);
    EXPECT_GT(w.ink(ui_colour(COL_CUT_MARK), 0xFF1A1A1A, 30, top, 120, top + ROW), 0);
    // A short line gets no mark.
    hit_store.count = 0;
    add_record(1, 0, 0, "");
    add_record(0, 0, 1, "a needle");
    draw_frame(&w.window);
    EXPECT_EQ(w.ink(ui_colour(COL_CUT_MARK), 0xFF1A1A1A, 0, top, 400, top + ROW), 0);
    EXPECT_GT(w.count(ui_colour(COL_MATCH_BG), 0, top, 400, top + ROW), 0);
    // A window the search kept of a longer line: its mark is drawn as the
    // row's cut mark (not as a glyph of the text), the match highlighted.
    hit_store.count = 0;
    add_record(1, 0, 0, "");
    add_record(0, 0, 1, HIT_TEXT_CUT_MARK "xx a needle");
    draw_frame(&w.window);
    EXPECT_GT(w.ink(ui_colour(COL_CUT_MARK), 0xFF1A1A1A, 0, top, 400, top + ROW), 0);
    EXPECT_GT(w.count(ui_colour(COL_MATCH_BG), 0, top, 400, top + ROW), 0);
}

}  // namespace
