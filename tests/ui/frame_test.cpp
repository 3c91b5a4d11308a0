// The frame: layout arithmetic at 96 and 144 DPI, the result list, the "<-"
// row, suggestions, clicks on hits and the scroll bar, drawn into memory.
#include <gtest/gtest.h>

#include "test_support.h"
#include "app/frame_pacing.h"
#include "ui/ui_fixture.h"
#include "ui/ui_state.h"

namespace {

void add_file(const char *folder, const char *name) {
    SearchFile f{str_cstr(folder), str_cstr(name)};
    array_push(&file_store, sizeof(SearchFile), &f);
}
void add_header(i32 file) {
    SearchHit h{1, file, 0, 0, 0, 0, Str{0, nullptr}};
    array_push(&hit_store, sizeof(SearchHit), &h);
}
void add_hit(i32 file, i32 line, i32 column, const char *text) {
    SearchHit h{0, file, line, column, 0, 0, str_cstr(text)};
    array_push(&hit_store, sizeof(SearchHit), &h);
}
void add_suggestion(DynArray *store, const char *text) {
    Str s = str_cstr(text);
    array_push(store, sizeof(Str), &s);
}
std::string command_text() { return std::string(command_buffer.data, command_buffer.len); }


struct FrameTest : UiTest {};

// ---- Geometry ---------------------------------------------------------------

TEST(FrameGeometry, PadsAndFirstRowAt96And144Dpi) {
    struct Case {
        i32 dpi, line_height;
        i32 p6, p4, p2, p5, p1;
        i64 row_h;
    } cases[] = {
        {96, 20, 6, 4, 2, 5, 1, 28},
        {96, 15, 6, 4, 2, 5, 1, 23},
        {144, 30, 9, 6, 3, 8, 2, 42},
        {120, 19, 8, 5, 3, 6, 1, 29},
    };
    for (const Case &c : cases) {
        MemoryWindow w(400, 300, c.dpi);
        FrameLayout l = frame_layout_make(&w.window, Point{130, 75}, c.line_height);
        EXPECT_EQ(l.px.field_pad_x, c.p6) << c.dpi;
        EXPECT_EQ(l.px.row_pad_y, c.p4) << c.dpi;
        EXPECT_EQ(l.px.button_gap, c.p2) << c.dpi;
        EXPECT_EQ(l.px.border_width, c.p2) << c.dpi;
        EXPECT_EQ(l.px.button_pad_x, c.p5) << c.dpi;
        EXPECT_EQ(l.px.line_width, c.p1) << c.dpi;
        EXPECT_EQ(l.row.x, 0);
        EXPECT_EQ(l.row.y, 0);
        EXPECT_EQ(l.row.w, 400);
        EXPECT_EQ(l.row.h, c.row_h);
        // The pointer in window pixels: screen position minus the client origin.
        EXPECT_EQ(l.mouse.x, 30);
        EXPECT_EQ(l.mouse.y, 25);
        EXPECT_FALSE(l.stop);
        EXPECT_FALSE(l.click_taken);
    }
}

TEST(FrameGeometry, ListMarginsAndScrollBarReserve) {
    struct Case {
        i32 dpi;
        i64 client_h, hits;
        i32 list_top, line_h;
        bool bar;
        i32 reserve, m10, m20;
    } cases[] = {
        {96, 600, 0, 58, 15, false, 0, 10, 20},      // no results: no bar
        {96, 600, 36, 60, 15, true, 11, 10, 20},     // 540 = 540: exactly fits, bar shown
        {96, 600, 35, 60, 15, false, 0, 10, 20},
        {144, 900, 100, 87, 23, true, 17, 15, 30},
    };
    for (const Case &c : cases) {
        ListGeometry g = list_geometry(c.dpi, c.client_h, c.list_top, c.line_h, c.hits);
        EXPECT_EQ(g.show_bar, c.bar) << c.hits;
        EXPECT_EQ(g.reserve, c.reserve) << c.hits;
        UiLengths px = ui_lengths_scaled(c.dpi);
        EXPECT_EQ(px.list_margin, c.m10);
        EXPECT_EQ(px.scroll_bar_width, c.m10);
        EXPECT_EQ(px.hit_indent, c.m20);
        EXPECT_EQ(g.visible, (i32)c.client_h - c.list_top);
        EXPECT_EQ(g.content, (i32)(c.line_h * c.hits));
    }
}

TEST(FrameGeometry, ScrollBarThumbAndGrips) {
    struct Case {
        i32 dpi;
        i64 client_w, client_h, hits, scroll, max_scroll;
        i32 list_top, line_h;
        Rect thumb;
        i64 grip_y0;
    } cases[] = {
        // 542 / 1500 * 542 = 195.8; 10 / 64 of the other 347 pixels = 54.2
        {96, 800, 600, 100, 10, 64, 58, 15, {790, 112, 10, 195}, 204},
        // content = visible: the thumb is the whole track
        {96, 800, 600, 36, 0, 0, 60, 15, {790, 60, 10, 540}, 325},
        // scrolled past the end: the thumb stays on the track
        {96, 800, 600, 40, 80, 0, 0, 15, {790, 0, 10, 600}, 295},
        // 144 DPI: bar 15 wide, grips 3 high, inset 6, lines 2
        {144, 1200, 900, 100, 0, 61, 87, 23, {1185, 87, 15, 287}, 223},
        // 7,700 rows would give a 2.5-pixel thumb: it keeps 2 * scroll_bar_width, and at
        // the end it ends on the track's last pixel
        {96, 800, 600, 7700, 7664, 7664, 58, 15, {790, 580, 10, 20}, 585},
        {96, 800, 600, 7700, 3832, 7664, 58, 15, {790, 319, 10, 20}, 324},
    };
    for (const Case &c : cases) {
        MemoryWindow w(c.client_w, c.client_h, c.dpi);
        FrameLayout l = frame_layout_make(&w.window, Point{0, 0}, c.line_h);
        ListGeometry g = list_geometry(c.dpi, c.client_h, c.list_top, c.line_h, c.hits);
        ASSERT_TRUE(g.show_bar);
        ScrollBarGeometry s = scroll_bar_geometry(&l, &g, c.client_w, c.scroll, c.line_h, c.max_scroll);
        i64 bar_x = c.client_w - l.px.scroll_bar_width;
        EXPECT_EQ(s.separator.x, bar_x - l.px.line_width);
        EXPECT_EQ(s.separator.w, l.px.line_width);
        EXPECT_EQ(s.track.x, bar_x);
        EXPECT_EQ(s.track.y, c.list_top);
        EXPECT_EQ(s.track.h, g.visible);
        EXPECT_EQ(s.thumb.x, c.thumb.x) << c.hits;
        EXPECT_EQ(s.thumb.y, c.thumb.y) << c.hits;
        EXPECT_EQ(s.thumb.w, c.thumb.w) << c.hits;
        EXPECT_EQ(s.thumb.h, c.thumb.h) << c.hits;
        EXPECT_EQ(s.grips[0].y, c.grip_y0) << c.hits;
        EXPECT_EQ(s.grips[1].y - s.grips[0].y, 2 * l.px.grip_height);
        EXPECT_EQ(s.grips[2].y - s.grips[1].y, 2 * l.px.grip_height);
        EXPECT_EQ(s.grips[0].x, bar_x + l.px.grip_inset);
        EXPECT_EQ(s.grips[0].w, l.px.scroll_bar_width - 2 * l.px.grip_inset);
        EXPECT_EQ(s.grips[0].h, l.px.grip_height);
        // The grips stay inside the thumb.
        EXPECT_GE(s.grips[0].y, s.thumb.y);
        EXPECT_LE(s.grips[2].y + s.grips[2].h, s.thumb.y + s.thumb.h);
    }
}

TEST(FrameGeometry, AThumbTooShortForGripsHasNone) {
    MemoryWindow w(800, 600, 96);
    FrameLayout l = frame_layout_make(&w.window, Point{0, 0}, 6);
    // Rows of 6 pixels: the least thumb is 2 * scroll_bar_width = 20 > 14, so grips fit;
    // with a list of 12 pixels the thumb is the whole 12 and holds none.
    ListGeometry g = list_geometry(96, 70, 58, 6, 1000);
    ScrollBarGeometry s = scroll_bar_geometry(&l, &g, 800, 500, 6, 998);
    EXPECT_EQ(s.thumb.h, 12);
    for (const Rect &grip : s.grips) EXPECT_EQ(grip.w * grip.h, 0);
}

TEST(FrameGeometry, ThumbDragMapsBackToTheScroll) {
    ListGeometry g = list_geometry(96, 600, 58, 15, 7700);
    // Track 542, thumb 20: 522 pixels of travel for 7664 rows.
    EXPECT_EQ(scroll_for_thumb_top(&g, 58, 20, 7664), 0);
    EXPECT_EQ(scroll_for_thumb_top(&g, 0, 20, 7664), 0);
    EXPECT_EQ(scroll_for_thumb_top(&g, 58 + 261, 20, 7664), 3832);
    EXPECT_EQ(scroll_for_thumb_top(&g, 580, 20, 7664), 7664);
    EXPECT_EQ(scroll_for_thumb_top(&g, 900, 20, 7664), 7664);
    EXPECT_EQ(scroll_for_thumb_top(&g, 300, 542, 0), 0);  // nothing to scroll
}

TEST(FrameGeometry, NoListAreaDoesNotDivideByZero) {
    MemoryWindow w(300, 40, 96);
    FrameLayout l = frame_layout_make(&w.window, Point{0, 0}, 15);
    ListGeometry g = list_geometry(96, 40, 58, 15, 0);  // visible -18, content 0
    ASSERT_TRUE(g.show_bar);
    ScrollBarGeometry s = scroll_bar_geometry(&l, &g, 300, 0, 15, 0);
    EXPECT_EQ(s.thumb.h, -18);
}

TEST(FrameGeometry, HeaderFolderText) {
    struct Case {
        const char *folder, *path;
        bool full;
        const char *shown;
    } cases[] = {
        {"C:/work/src/lib/", "C:/work/src", false, "src/lib"},
        {"C:/work/src/lib/", "C:/work/src/", false, "src/lib"},
        {"C:/work/src/lib/", "C:/work/src//  ", false, "src/lib"},
        {"C:/work/src/lib/", "C:/work/src", true, "C:/work/src/lib"},
        {"/home/u/proj/", "/home/u/proj", false, "proj"},
        {"/home/u/proj/a/b/", "/home/u/proj/", false, "proj/a/b"},
        {"/x/", "", false, "/x"},
        {"lib/", "nothing-with-a-slash", false, "lib"},
    };
    for (const Case &c : cases) {
        std::string path = c.path;
        Str out = header_folder_text(str_cstr(c.folder), Str{path.size(), path.data()}, c.full);
        EXPECT_EQ(std::string(out.data, out.len), c.shown) << c.folder << " / " << c.path;
    }
}

TEST(FrameGeometry, PacingPeriods) {
    struct Case {
        i32 monitor_hz, hz, period;
    } cases[] = {{60, 60, 16666}, {144, 144, 6944}, {24, 30, 33333}, {30, 30, 33333}, {75, 75, 13333}};
    for (const Case &c : cases) {
        EXPECT_EQ(pacing_hz(c.monitor_hz), c.hz);
        EXPECT_EQ(frame_period_for(pacing_hz(c.monitor_hz)), c.period);
    }
}

// ---- The result list ------------------------------------------------------------

// At 96 DPI with line height 20 each list row is 20 pixels high; the list
// starts below the three field rows.
const i64 ROW = 20;
i64 list_top() { return list_top_for(96, ROW); }

TEST_F(FrameTest, HeaderNamesInYellowPrefixesInCyanHitsInWhite) {
    MemoryWindow w(600, 300, 96);
    add_file("/src/proj/lib/", "main.c");
    add_header(0);
    add_hit(0, 12, 3, "needle here");
    set_field(&ui->path_field, "/src/proj");
    draw_frame(&w.window);
    EXPECT_GT(w.ink(0xFFFFFF00, 0xFF1A1A1A, 0, list_top(), 600, list_top() + ROW), 0);  // file name
    EXPECT_GT(w.ink(0xFF888888, 0xFF1A1A1A, 0, list_top(), 600, list_top() + ROW), 0);  // folder
    EXPECT_GT(w.ink(0xFF00FFFF, 0xFF1A1A1A, 0, list_top() + ROW, 600, list_top() + 2 * ROW), 0);
    EXPECT_GT(w.ink(0xFFFFFFFF, 0xFF1A1A1A, 0, list_top() + ROW, 600, list_top() + 2 * ROW), 0);
    // The prefix starts at list_margin + hit_indent = 30: nothing cyan left of it.
    EXPECT_EQ(w.ink(0xFF00FFFF, 0xFF1A1A1A, 0, list_top() + ROW, 30, list_top() + 2 * ROW), 0);
    // No scroll bar with two rows in a tall list.
    EXPECT_EQ(w.count(0xFF333333, 590, list_top(), 600, 300), 0);
    // Nothing drawn below the last row.
    EXPECT_EQ(w.count(0xFF1A1A1A, 0, list_top() + 2 * ROW, 590, 300), 590 * (300 - list_top() - 2 * ROW));
}

// Names and lines are single rows whatever they hold: a line feed in a file
// name or a folder, a tab or carriage return in a hit line, are marks drawn
// on the row, and every row keeps to its own height.
TEST_F(FrameTest, ControlCharactersInNamesAndLinesStayOnTheirRows) {
    add_file("/src/we\nird/", "two\nlines.txt");
    add_header(0);
    set_field(&ui->path_field, "/src");
    MemoryWindow header(600, 300, 96);
    draw_frame(&header.window);
    EXPECT_GT(header.ink(0xFFFFFF00, 0xFF1A1A1A, 0, list_top(), 600, list_top() + ROW), 0);
    EXPECT_GT(header.ink(0xFF888888, 0xFF1A1A1A, 0, list_top(), 600, list_top() + ROW), 0);
    EXPECT_EQ(header.count(0xFF1A1A1A, 0, list_top() + ROW, 590, 300), 590 * (300 - list_top() - ROW));
    add_hit(0, 3, 1, "a\tb\rc\nd");
    MemoryWindow hit(600, 300, 96);
    draw_frame(&hit.window);
    EXPECT_GT(hit.ink(0xFFFFFFFF, 0xFF1A1A1A, 0, list_top() + ROW, 600, list_top() + 2 * ROW), 0);
    EXPECT_EQ(hit.count(0xFF1A1A1A, 0, list_top() + 2 * ROW, 590, 300), 590 * (300 - list_top() - 2 * ROW));
}

TEST_F(FrameTest, ScrolledIntoAFileTheFirstRowNamesIt) {
    MemoryWindow w(600, list_top() + 2 * ROW, 96);  // two rows: the scroll can reach the last hit
    add_file("/a/", "first.txt");
    add_file("/a/", "second.txt");
    add_header(0);
    add_hit(0, 1, 1, "x");
    add_header(1);
    add_hit(1, 5, 1, "x");
    add_hit(1, 6, 1, "x");
    *result_scroll_locked() = 4;  // the second hit of second.txt
    draw_frame(&w.window);
    EXPECT_EQ(*result_scroll_locked(), 4);
    EXPECT_GT(w.ink(0xFFFFFF00, 0xFF1A1A1A, 0, list_top(), 600, list_top() + ROW), 0);
    EXPECT_GT(w.ink(0xFF00FFFF, 0xFF1A1A1A, 0, list_top() + ROW, 600, list_top() + 2 * ROW), 0);
}

// A scroll past the end (the records shrank, or it was set so) shows the
// last page: the last record on the bottom row, the thumb at the track's end.
TEST_F(FrameTest, ScrolledPastTheEndShowsTheLastPage) {
    MemoryWindow w(600, 149, 96);  // three rows
    add_file("/a/", "f");
    add_header(0);
    for (int i = 0; i < 9; i++) add_hit(0, i + 1, 1, "x");
    *result_scroll_locked() = 50;
    draw_frame(&w.window);
    // Header above the last two hits (records 8 and 9).
    EXPECT_EQ(*result_scroll_locked(), 8);
    EXPECT_GT(w.ink(0xFFFFFF00, 0xFF1A1A1A, 0, list_top(), 580, list_top() + ROW), 0);
    EXPECT_GT(w.ink(0xFF00FFFF, 0xFF1A1A1A, 0, list_top() + 2 * ROW, 580, 149), 0);
    // The thumb (its border) reaches the track's last pixel.
    EXPECT_EQ(w.at(595, 148), 0xFFAAAAAAu);
}

TEST_F(FrameTest, ExactlyFittingResultsShowAFullLengthThumb) {
    // A list area of exactly ten rows.
    const i64 bottom = list_top() + 10 * ROW;
    MemoryWindow w(500, bottom, 96);
    add_file("/a/", "f");
    add_header(0);
    for (int i = 0; i < 9; i++) add_hit(0, i + 1, 1, "x");
    draw_frame(&w.window);
    // Thumb border (0xFFAAAAAA) on the track's first and last row.
    EXPECT_EQ(w.at(495, list_top()), 0xFFAAAAAAu);
    EXPECT_EQ(w.at(495, bottom - 1), 0xFFAAAAAAu);
    EXPECT_EQ(w.at(489, list_top() + 50), 0xFF555555u);  // separator
    EXPECT_EQ(w.count(0xFF333333, 490, list_top(), 500, bottom), 0);  // no track left uncovered
    EXPECT_GT(w.count(0xFFCCCCCC, 490, list_top(), 500, bottom), 0);  // grips
}

TEST_F(FrameTest, YellowBorderOnlyWhileSearching) {
    MemoryWindow w(400, 200, 96);
    draw_frame(&w.window);
    EXPECT_EQ(w.ink(0xFFFFFF00, 0xFF1A1A1A, 0, list_top(), 400, 200), 0);
    search_running = true;
    draw_frame(&w.window);
    EXPECT_EQ(w.at(0, list_top()), 0xFFFFFF00u);
    EXPECT_EQ(w.at(1, list_top() + 1), 0xFFFFFF00u);  // thickness border_width = 2
    EXPECT_NE(w.at(2, list_top() + 2), 0xFFFFFF00u);
    EXPECT_EQ(w.at(399, 199), 0xFFFFFF00u);
}

TEST_F(FrameTest, BorderLeavesRoomForTheScrollBar) {
    MemoryWindow w(400, 100, 96);
    add_file("/a/", "f");
    add_header(0);
    for (int i = 0; i < 5; i++) add_hit(0, i + 1, 1, "x");
    search_running = true;
    draw_frame(&w.window);
    // reserve = scroll_bar_width + line_width = 11: the border's right band ends at x 388.
    EXPECT_EQ(w.at(388, 90), 0xFFFFFF00u);
    EXPECT_NE(w.at(389, 90), 0xFFFFFF00u);
}

TEST_F(FrameTest, ClickOnAHitStartsTheCommandAndReleasesTheButton) {
    struct Case {
        bool left, right;
        const char *command_start;
    } cases[] = {
        {true, false, "true left"},
        {false, true, "true right"},
        {true, true, "true left"},  // both: only the left command
    };
    // The clicked hit's file is there, its line 12 as the hit shows it: a
    // click checks it before anything starts.
    TempDir d;
    d.write("f.txt", std::string(11, '\n') + "  short\n");
    std::string folder = d.path();
    for (const Case &c : cases) {
        SetUp();
        MemoryWindow w(600, 300, 96);
        add_file(folder.c_str(), "f.txt");
        add_header(0);
        add_hit(0, 12, 3, "short");
        strbuf_set(&command_buffer, STR_LIT(""));
        // Far right of the text: hovering tests y only.
        w.point(580, list_top() + ROW + 5);
        if (c.left) press_button(KEY_MOUSE_LEFT);
        if (c.right) press_button(KEY_MOUSE_RIGHT);
        draw_frame(&w.window);
        EXPECT_EQ(command_text().rfind(c.command_start, 0), 0u) << command_text();
        // The hovered hit text is green.
        EXPECT_GT(w.ink(0xFF00FF00, 0xFF1A1A1A, 0, list_top() + ROW, 600, list_top() + 2 * ROW), 0);
    }
}

// A header stands for its file at line 1: left opens it, right shows it in
// its folder.
TEST_F(FrameTest, ClickOnAHeaderRowOpensItsFileAtLineOne) {
    struct Case {
        u16 button;
        const char *command;
    } cases[] = {{KEY_MOUSE_LEFT, "true left 1"}, {KEY_MOUSE_RIGHT, "true right 1"}};
    // The clicked hit's file is there, its line 12 as the hit shows it: a
    // click checks it before anything starts.
    TempDir d;
    d.write("f.txt", std::string(11, '\n') + "  short\n");
    std::string folder = d.path();
    for (const Case &c : cases) {
        SetUp();
        MemoryWindow w(600, 300, 96);
        add_file(folder.c_str(), "f.txt");
        add_header(0);
        add_hit(0, 12, 3, "short");
        clicks_started.clear();
        UiCommandEffects real = ui->command_effects;
        ui->command_effects.run_click = record_click;
        w.point(20, list_top() + 5);
        press_button(c.button);
        draw_frame(&w.window);
        ui->command_effects = real;
        EXPECT_EQ(clicks_started, std::vector<std::string>{c.command});
        EXPECT_FALSE(key_states[c.button].flags & KEY_DOWN);
    }
}

TEST_F(FrameTest, UpRowOnlyWithAPathAndGoesUpOneFolder) {
    struct Case {
        const char *path, *after;
    } cases[] = {
        {"C:/work/src/", "C:/work/"}, {"C:/work/src", "C:/work/"}, {"C:/", ""}, {"/home/u//", "/home/"}, {"/", ""}, {"abc", ""},
    };
    for (const Case &c : cases) {
        SetUp();
        MemoryWindow w(400, 200, 96);
        ui->focused_field = &ui->path_field;
        set_field(&ui->path_field, c.path);
        add_suggestion(&matching_suggestion_store, "lib");
        fill_hits(2);  // whatever was there goes
        w.point(15, list_top() + 5);
        press_button(KEY_MOUSE_LEFT);
        draw_frame(&w.window);
        EXPECT_EQ(field_text(ui->path_field), c.after) << c.path;
        Cursor cur = only_cursor();
        EXPECT_EQ(cur.anchor, (i32)strlen(c.after));
        EXPECT_EQ(cur.caret, (i32)strlen(c.after));
        EXPECT_TRUE(search_requested.load());
        EXPECT_TRUE(redraw_requested.load());
        EXPECT_EQ(hit_store.count, 0);
        EXPECT_EQ(matching_suggestion_store.count, 0);
    }
}

TEST_F(FrameTest, EmptyPathHasNoUpRowSuggestionsStartAtTheTop) {
    MemoryWindow w(400, 200, 96);
    ui->focused_field = &ui->path_field;
    add_suggestion(&matching_suggestion_store, "home");
    add_suggestion(&other_suggestion_store, "etc");
    draw_frame(&w.window);
    // Row 0 holds the matching suggestion, row 1 the other one: no "<-" row.
    EXPECT_GT(w.ink(0xFFBBFFFF, 0xFF1A1A1A, 0, list_top(), 400, list_top() + ROW), 0);
    EXPECT_GT(w.ink(0xFF559999, 0xFF1A1A1A, 0, list_top() + ROW, 400, list_top() + 2 * ROW), 0);
}

TEST_F(FrameTest, UpRowAndSuggestionsWithHover) {
    MemoryWindow w(400, 200, 96);
    ui->focused_field = &ui->path_field;
    set_field(&ui->path_field, "/home/");
    add_suggestion(&matching_suggestion_store, "user");
    add_suggestion(&other_suggestion_store, "other");
    w.point(300, list_top() + ROW + 3);  // over the first suggestion, far right
    draw_frame(&w.window);
    EXPECT_GT(w.ink(0xFF888888, 0xFF1A1A1A, 0, list_top(), 400, list_top() + ROW), 0);       // "<-"
    EXPECT_GT(w.ink(0xFF00FF00, 0xFF1A1A1A, 0, list_top() + ROW, 400, list_top() + 2 * ROW), 0);  // hovered
    EXPECT_EQ(w.ink(0xFFBBFFFF, 0xFF1A1A1A, 0, list_top() + ROW, 400, list_top() + 2 * ROW), 0);
    EXPECT_GT(w.ink(0xFF559999, 0xFF1A1A1A, 0, list_top() + 2 * ROW, 400, list_top() + 3 * ROW), 0);
}

TEST_F(FrameTest, ClickOnASuggestionAppliesIt) {
    MemoryWindow w(400, 200, 96);
    ui->focused_field = &ui->path_field;
    set_field(&ui->path_field, "C:/work/l");
    add_suggestion(&matching_suggestion_store, "lib");
    add_suggestion(&matching_suggestion_store, "log");
    ui->saved_list_open = false;
    w.point(50, list_top() + ROW + 5);  // row 0 is "<-", row 1 "lib"
    press_button(KEY_MOUSE_LEFT);
    draw_frame(&w.window);
    EXPECT_EQ(field_text(ui->path_field), "C:/work/lib/");
    Cursor cur = only_cursor();
    EXPECT_EQ(cur.anchor, 12);
    EXPECT_EQ(cur.caret, 12);
    EXPECT_EQ(matching_suggestion_store.count, 0);
    EXPECT_TRUE(search_requested.load());
}

TEST_F(FrameTest, ApplySuggestionTable) {
    struct Case {
        const char *path, *suggestion, *after;
    } cases[] = {
        {"", "C:", "C:/"}, {"C", "C:", "C:/"}, {"C:/work/l", "lib", "C:/work/lib/"},
        {"/home/", "user", "/home/user/"}, {"/ho", "home", "/home/"},
        {"", "/", "/"},  // the Linux root offered for an empty path
    };
    for (const Case &c : cases) {
        SetUp();
        set_field(&ui->path_field, c.path);
        ui->saved_list_open = true;
        fill_hits(2);
        apply_suggestion(str_cstr(c.suggestion));
        EXPECT_EQ(field_text(ui->path_field), c.after);
        EXPECT_FALSE(ui->saved_list_open);
        EXPECT_EQ(hit_store.count, 0);
        EXPECT_TRUE(redraw_requested.load());
        EXPECT_TRUE(search_requested.load());
    }
}

TEST_F(FrameTest, FullPathsShowTheWholeFolder) {
    // The folder text is wider with full paths: more grey pixels.
    MemoryWindow a(800, 200, 96), b(800, 200, 96);
    add_file("/very/long/folder/name/", "f");
    add_header(0);
    set_field(&ui->path_field, "/very/long/folder/name");
    draw_frame(&a.window);
    ui->settings.show_full_paths = true;
    draw_frame(&b.window);
    EXPECT_GT(b.ink(0xFF888888, 0xFF1A1A1A, 0, list_top(), 800, list_top() + ROW),
              a.ink(0xFF888888, 0xFF1A1A1A, 0, list_top(), 800, list_top() + ROW));
}

TEST_F(FrameTest, AWindowWithoutPixelsIsLeftAlone) {
    Window window{};
    window.client_width = 300;
    window.client_height = 200;
    window.dpi = 96;
    draw_frame(&window);  // no buffer: nothing to draw into
    draw_frame(nullptr);
    SUCCEED();
}

}  // namespace

// A double click on a hit or a header is one click to the user: the
// command starts once, for either button.
TEST_F(FrameTest, ADoubleClickStartsTheCommandOnce) {
    struct Case {
        u16 button;
        i64 row;  // 0 the header, 1 the hit
        const char *command;
    } cases[] = {{KEY_MOUSE_LEFT, 1, "true left 12"},
                 {KEY_MOUSE_RIGHT, 1, "true right 3"},
                 {KEY_MOUSE_LEFT, 0, "true left 1"}};
    // The clicked hit's file is there, its line 12 as the hit shows it: a
    // click checks it before anything starts.
    TempDir d;
    d.write("f.txt", std::string(11, '\n') + "  short\n");
    std::string folder = d.path();
    for (const Case &c : cases) {
        SetUp();
        MemoryWindow w(600, 300, 96);
        add_file(folder.c_str(), "f.txt");
        add_header(0);
        add_hit(0, 12, 3, "short");
        clicks_started.clear();
        UiCommandEffects real = ui->command_effects;
        ui->command_effects.run_click = record_click;
        w.point(20, list_top() + 5 + c.row * ui->line_height_px);
        for (bool second : {false, true}) {
            InputEvent e{};
            e.type = EVENT_MOUSE_BUTTON;
            e.x = key_states[KEY_POINTER].x;
            e.y = key_states[KEY_POINTER].y;
            e.key = c.button;
            e.action = ACTION_PRESSED;
            e.double_click = second;
            on_input_event(&e);
            draw_frame(&w.window);
            end_input_frame();
            e.action = ACTION_RELEASED;
            e.double_click = false;
            on_input_event(&e);
            draw_frame(&w.window);
            end_input_frame();
        }
        ui->command_effects = real;
        EXPECT_EQ(clicks_started, std::vector<std::string>{c.command}) << c.command;
    }
}
