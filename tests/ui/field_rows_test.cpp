// The field rows: geometry at 96 and 144 DPI, focus and popup clicks, the
// saved-list actions, the case toggle and the completion remainder.
#include <gtest/gtest.h>

#include "config/config_folders.h"
#include "test_support.h"
#include "ui/star_button.h"
#include "ui/ui_fixture.h"
#include "ui/ui_state.h"

namespace {

struct FieldRowsTest : UiTest {};

// ---- Geometry ---------------------------------------------------------------

TEST(FieldRowGeometry, StarAndToggleAt96And144Dpi) {
    struct Case {
        i32 dpi, line_h;
        i64 width, text_w;
        Rect star, toggle;
    } cases[] = {
        // 96 DPI, line 20: row 28 high, star 24 x 24 at width - 26, y + 2;
        // toggle: 27 + 2 * 5 wide, right edge width - 24 - 4.
        {96, 20, 500, 27, {474, 2, 24, 24}, {435, 2, 37, 24}},
        {96, 15, 400, 24, {379, 2, 19, 19}, {343, 2, 34, 19}},
        // 144 DPI, line 30: pads 9 / 6 / 3 / 8 / 2, row 42, star 36.
        {144, 30, 900, 40, {861, 3, 36, 36}, {802, 3, 56, 36}},
    };
    for (const Case &c : cases) {
        MemoryWindow w(c.width, 300, c.dpi);
        FrameLayout l = frame_layout_make(&w.window, Point{0, 0}, c.line_h);
        Rect star = row_star_rect(&l, l.row);
        Rect toggle = case_toggle_rect(&l, l.row, c.text_w);
        EXPECT_EQ(star.x, c.star.x) << c.dpi;
        EXPECT_EQ(star.y, c.star.y) << c.dpi;
        EXPECT_EQ(star.w, c.star.w) << c.dpi;
        EXPECT_EQ(star.h, c.star.h) << c.dpi;
        EXPECT_EQ(toggle.x, c.toggle.x) << c.dpi;
        EXPECT_EQ(toggle.y, c.toggle.y) << c.dpi;
        EXPECT_EQ(toggle.w, c.toggle.w) << c.dpi;
        EXPECT_EQ(toggle.h, c.toggle.h) << c.dpi;
        // The toggle ends one button_gap left of the star.
        EXPECT_EQ(toggle.x + toggle.w + l.px.button_gap, star.x);
    }
}

TEST(FieldRowGeometry, PopupEntryStar) {
    MemoryWindow w(500, 300, 96);
    FrameLayout l = frame_layout_make(&w.window, Point{0, 0}, 20);
    Rect entry{0, 100, 500, 22};  // popup_pad_y + line height
    Rect s = popup_star_rect(&l, entry);
    EXPECT_EQ(s.w, 20);
    EXPECT_EQ(s.h, 20);
    EXPECT_EQ(s.x, 500 - 20 - 1);
    EXPECT_EQ(s.y, 101);
}

TEST(FieldRowGeometry, CompletionRemainder) {
    struct Case {
        const char *path, *suggestion, *rest;
    } cases[] = {
        {"C:/pro", "Program Files", "gram Files"},
        {"C", "C:", ":"},
        {"", "C:", "C:"},
        {"/home/u/pr", "project", "oject"},
        {"/home/u/", "project", "project"},
        {"/home/u/projects-old", "project", ""},
    };
    for (const Case &c : cases) {
        Str rest = completion_remainder(str_cstr(c.path), str_cstr(c.suggestion));
        EXPECT_EQ(std::string(rest.data ? rest.data : "", rest.len), c.rest) << c.path;
    }
}

// ---- Rows -------------------------------------------------------------------------

TEST_F(FieldRowsTest, EachRowTakesItsHeightPlusASeparator) {
    MemoryWindow w(500, 300, 96);
    FrameLayout l = w.layout();
    draw_field_row(&l, STR_LIT("Path: "), &ui->path_field, false);
    EXPECT_EQ(l.row.y, 29);
    draw_field_row(&l, STR_LIT("Src: "), &ui->query_field, false);
    EXPECT_EQ(l.row.y, 58);
    EXPECT_FALSE(l.stop);
    EXPECT_EQ(w.at(10, 28), 0xFF555555u);  // separators
    EXPECT_EQ(w.at(10, 57), 0xFF555555u);
    // The focused query row has the lighter background.
    EXPECT_EQ(w.at(3, 40), 0xFF333333u);
}

TEST_F(FieldRowsTest, CaretOnlyInTheFocusedField) {
    set_field(&ui->path_field, "/abc");
    set_field(&ui->query_field, "needle");
    set_single_cursor(6, 6);  // caret at the query's end
    MemoryWindow w(500, 300, 96);
    draw_frame(&w.window);
    // Columns holding a caret: 0xCCFFFFFF over the row's background for at
    // least most of the line height (20).
    auto caret_columns = [&](i64 top, u32 bg) {
        u32 a = 0xCC, b = bg & 0xFF;
        u32 c = (255 * a + b * (255 - a) + 255) >> 8;
        u32 caret = 0xFF000000 | c << 16 | c << 8 | c;
        i64 columns = 0;
        for (i64 x = 0; x < 450; x++) {
            i64 n = 0;
            for (i64 y = top; y < top + 28; y++)
                if (w.at(x, y) == caret) n++;
            if (n >= 15) columns++;
        }
        return columns;
    };
    EXPECT_EQ(caret_columns(29, 0xFF333333), 2);  // 2 pixels wide at any DPI
    EXPECT_EQ(caret_columns(0, 0xFF1A1A1A), 0);
}

// A field's text is laid out by code point on one line, as text drawing
// measures it: the caret after the text stands where the measured width
// ends, and a line feed or tab in the text neither moves the row nor the
// rows below.
TEST_F(FieldRowsTest, CaretAfterUtf8AndControlCharactersStandsAtTheMeasuredEnd) {
    const char *texts[] = {"caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "a\nb\tc", "x\xFFy\r"};
    for (const char *t : texts) {
        set_field(&ui->query_field, t);
        i32 len = (i32)strlen(t);
        set_single_cursor(len, len);
        MemoryWindow w(500, 300, 96);
        draw_frame(&w.window);
        u32 c = (255 * 0xCC + 0x33 * (255 - 0xCC) + 255) >> 8;
        u32 caret = 0xFF000000 | c << 16 | c << 8 | c;
        i64 first = -1;
        for (i64 x = 0; x < 450 && first < 0; x++) {
            i64 n = 0;
            for (i64 y = 29; y < 29 + 28; y++) n += w.at(x, y) == caret;
            if (n >= 12) first = x;
        }
        i64 want = 6 + draw_text_line(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, STR_LIT("Src: ")).width +
                   draw_text_line(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, str_cstr(t)).width;
        EXPECT_EQ(first, want) << t;
        // Nothing of the field below its row: the list area stays empty.
        i64 list_top = 3 * (ui->line_height_px + 2 * 4 + 1);
        EXPECT_EQ(w.count(0xFF1A1A1A, 0, list_top, 500, 300), 500 * (300 - list_top)) << t;
    }
}

TEST_F(FieldRowsTest, SelectionIsFramed) {
    set_field(&ui->query_field, "needle");
    set_single_cursor(0, 6);
    MemoryWindow w(500, 300, 96);
    draw_frame(&w.window);
    // 0x33FFFFFF over 0xFF333333 gives 0x5C; the frame 0xCCFFFFFF over that
    // gives 0xDE on the border.
    EXPECT_GT(w.count(0xFFDEDEDE, 0, 29, 450, 58), 10);
}

// On the label, left of the text: the whole text (a click on the text places
// the caret, see FieldMouseTest).
TEST_F(FieldRowsTest, LeftClickOnTheFocusedRowSelectsAllAndSearchesNothing) {
    set_field(&ui->query_field, "needle");
    set_single_cursor(3, 3);
    MemoryWindow w(500, 300, 96);
    w.point(10, 40);
    press_button(KEY_MOUSE_LEFT);
    draw_frame(&w.window);
    Cursor c = only_cursor();
    EXPECT_EQ(c.anchor, 0);
    EXPECT_EQ(c.caret, 6);
    EXPECT_FALSE(search_requested.load());
    EXPECT_TRUE(redraw_requested.load());
}

TEST_F(FieldRowsTest, LeftClickOnTheOtherRowMovesTheFocus) {
    ui->focused_field = &ui->path_field;
    set_field(&ui->path_field, "/src/");
    set_field(&ui->query_field, "needle");
    fill_hits(3);
    fill_suggestion(&matching_suggestion_store, STR_LIT("lib"));
    MemoryWindow w(500, 300, 96);
    w.point(10, 40);
    press_button(KEY_MOUSE_LEFT);
    draw_frame(&w.window);
    EXPECT_EQ(ui->focused_field, &ui->query_field);
    Cursor c = only_cursor();
    EXPECT_EQ(c.anchor, 0);
    EXPECT_EQ(c.caret, 6);
    EXPECT_TRUE(search_requested.load());
    EXPECT_EQ(hit_store.count, 0);
    EXPECT_EQ(matching_suggestion_store.count, 0);
}

TEST_F(FieldRowsTest, RightClickOpensTheListAndStopsTheFrame) {
    add_saved(&ui->saved_lists.queries, "alpha", 1);
    add_saved(&ui->saved_lists.queries, "beta", 0);
    set_field(&ui->query_field, "q");
    fill_hits(0);
    MemoryWindow w(500, 300, 96);
    w.point(100, 40);
    press_button(KEY_MOUSE_RIGHT);
    draw_frame(&w.window);
    EXPECT_TRUE(ui->saved_list_open);
    EXPECT_FALSE(search_requested.load());
    // Next frame: the popup under the query row, nothing else below.
    end_input_frame();
    for (int k = 0; k < KEY_COUNT; k++) key_states[k].flags = 0;
    w.point(5, 5);
    search_running = true;  // the list border would show were the list drawn
    draw_frame(&w.window);
    EXPECT_EQ(w.count(0xFFFFFF00, 0, 58, 10, 300), 0);
    // Two entries of popup_pad_y + 20 = 22 pixels: the first entry's star is
    // filled (yellow), the second not.
    EXPECT_GT(w.count(0xFFFFFF00, 470, 58, 500, 80), 0);
    EXPECT_EQ(w.count(0xFFFFFF00, 470, 80, 500, 102), 0);
}

// An empty list's popup is one dim line saying how to add an entry, drawn
// where the first entry would be; a list with entries shows no such line.
TEST_F(FieldRowsTest, AnEmptyListsPopupSaysHowToAddAnEntry) {
    struct Case {
        TextField *field;
        i64 popup_top;  // below the field's row
        const char *hint;
    } cases[] = {
        {&ui->query_field, 58, "no saved queries: click the star to save this one"},
        {&ui->path_field, 29, "no saved paths: click the star to save this one"},
    };
    for (const Case &c : cases) {
        for (bool with_entry : {false, true}) {
            empty_saved_items(&ui->saved_lists.queries);
            empty_saved_items(&ui->saved_lists.paths);
            if (with_entry) add_saved(saved_list_for(c.field), "entry", 1);
            ui->focused_field = c.field;
            ui->saved_list_open = true;
            MemoryWindow w(500, 300, 96);
            w.point(450, 290);
            draw_frame(&w.window);
            MemoryWindow want(500, 300, 96);
            clear_buffer(&want.window.pixel_buffer, clear_colour);
            draw_text_line(&want.window.pixel_buffer, 6, (i32)(c.popup_top + 15), 14, 20, ui_colour(COL_FIELD_HINT),
                           str_cstr(c.hint));
            i64 same = 0, hint_ink = 0;
            for (i64 y = c.popup_top; y < c.popup_top + 22; y++)
                for (i64 x = 0; x < 440; x++) {
                    if (want.at(x, y) != clear_colour) hint_ink++;
                    if (want.at(x, y) != clear_colour && w.at(x, y) == want.at(x, y)) same++;
                }
            ASSERT_GT(hint_ink, 100) << c.hint;
            if (with_entry) EXPECT_LT(same, hint_ink / 4) << c.hint;
            else EXPECT_EQ(same, hint_ink) << c.hint;
        }
    }
}

TEST_F(FieldRowsTest, RightClickTwiceClosesAndSearches) {
    MemoryWindow w(500, 300, 96);
    w.point(100, 40);
    press_button(KEY_MOUSE_RIGHT);
    draw_frame(&w.window);
    ASSERT_TRUE(ui->saved_list_open);
    fill_hits(2);
    press_button(KEY_MOUSE_RIGHT);
    draw_frame(&w.window);
    EXPECT_FALSE(ui->saved_list_open);
    EXPECT_TRUE(search_requested.load());
    EXPECT_EQ(hit_store.count, 0);
}

TEST_F(FieldRowsTest, PathListOpenHidesTheQueryRow) {
    ui->focused_field = &ui->path_field;
    ui->saved_list_open = true;
    MemoryWindow w(500, 300, 96);
    w.point(100, 40);  // where the query row would be
    press_button(KEY_MOUSE_RIGHT);
    FrameLayout l = w.layout();
    draw_field_row(&l, STR_LIT("Path: "), &ui->path_field, false);
    ui_commands_run();  // what the row decided, done after it as the frame does
    EXPECT_TRUE(l.stop);
    // The frame draws nothing more; the right click below an empty popup
    // only closes it.
    EXPECT_FALSE(ui->saved_list_open);
    EXPECT_TRUE(l.click_taken);
    EXPECT_EQ(ui->focused_field, &ui->path_field);
}

TEST_F(FieldRowsTest, RightClickOnThePathRowMovesTheOpenList) {
    add_saved(&ui->saved_lists.paths, "/usr/", 1);
    ui->saved_list_open = true;  // the query's list is open
    MemoryWindow w(500, 300, 96);
    w.point(100, 10);
    press_button(KEY_MOUSE_RIGHT);
    draw_frame(&w.window);
    EXPECT_TRUE(ui->saved_list_open);
    EXPECT_EQ(ui->focused_field, &ui->path_field);
}

TEST_F(FieldRowsTest, PickingAnEntry) {
    add_saved(&ui->saved_lists.queries, "alpha", 1);
    add_saved(&ui->saved_lists.queries, "beta", 1);
    ui->saved_list_open = true;
    set_field(&ui->query_field, "q");
    fill_hits(4);
    MemoryWindow w(500, 300, 96);
    w.point(400, 58 + 22 + 5);  // the second entry, far right of its text
    press_button(KEY_MOUSE_LEFT);
    draw_frame(&w.window);
    EXPECT_EQ(field_text(ui->query_field), "beta");
    EXPECT_FALSE(ui->saved_list_open);
    EXPECT_EQ(hit_store.count, 0);
    EXPECT_TRUE(search_requested.load());
    Cursor c = only_cursor();
    EXPECT_EQ(c.anchor, 0);
    EXPECT_EQ(c.caret, 4);
}

// A picked saved folder is searched: the query takes the focus, so the
// search thread lists its results, not its subfolders.
TEST_F(FieldRowsTest, PickingASavedPathSearchesIt) {
    add_saved(&ui->saved_lists.paths, "/usr/", 1);
    add_saved(&ui->saved_lists.paths, "/srv/data/", 1);
    ui->focused_field = &ui->path_field;
    ui->saved_list_open = true;
    set_field(&ui->path_field, "/h");
    set_field(&ui->query_field, "needle");
    Str home = STR_LIT("home");
    array_push(&matching_suggestion_store, sizeof(Str), &home);
    MemoryWindow w(500, 300, 96);
    w.point(400, 29 + 22 + 5);  // the second entry, under the path row
    press_button(KEY_MOUSE_LEFT);
    draw_frame(&w.window);
    EXPECT_EQ(field_text(ui->path_field), "/srv/data/");
    EXPECT_FALSE(ui->saved_list_open);
    EXPECT_EQ(ui->focused_field, &ui->query_field);
    EXPECT_EQ(matching_suggestion_store.count, 0);
    EXPECT_TRUE(search_requested.load());
    Cursor c = only_cursor();  // the query's text selected, as Tab leaves it
    EXPECT_EQ(c.anchor, 0);
    EXPECT_EQ(c.caret, 6);
}

TEST_F(FieldRowsTest, HoveredEntryIsBrighter) {
    add_saved(&ui->saved_lists.queries, "alpha", 1);
    add_saved(&ui->saved_lists.queries, "beta", 1);
    ui->saved_list_open = true;
    MemoryWindow w(500, 300, 96);
    w.point(450, 58 + 5);
    draw_frame(&w.window);
    EXPECT_GT(w.ink(0xFFFFFFFF, 0xFF1A1A1A, 0, 58, 200, 80), 0);
    // The other entry is 0xBBFFFFFF: no pixel brighter than 0xBB blended over 0x1A.
    i64 bright = 0;
    for (i64 y = 80; y < 102; y++)
        for (i64 x = 0; x < 200; x++)
            if ((w.at(x, y) & 0xFF) > 0xC6) bright++;
    EXPECT_EQ(bright, 0);
}

TEST_F(FieldRowsTest, EntryStarTogglesOnlyThatEntry) {
    add_saved(&ui->saved_lists.queries, "alpha", 1);
    add_saved(&ui->saved_lists.queries, "beta", 1);
    ui->saved_list_open = true;
    set_field(&ui->query_field, "q");
    MemoryWindow w(500, 300, 96);
    // The second entry's star: {500 - 20 - 1, 80 + 1, 20, 20}.
    w.point(489, 90);
    press_button(KEY_MOUSE_LEFT);
    draw_frame(&w.window);
    SavedItem *a = (SavedItem *)array_at(&ui->saved_lists.queries, sizeof(SavedItem), 0);
    SavedItem *b = (SavedItem *)array_at(&ui->saved_lists.queries, sizeof(SavedItem), 1);
    EXPECT_EQ(a->saved, 1);
    EXPECT_EQ(b->saved, 0);
    EXPECT_TRUE(ui->saved_list_open);
    EXPECT_EQ(field_text(ui->query_field), "q");
    EXPECT_FALSE(key_states[KEY_MOUSE_LEFT].flags & KEY_PRESSED);
}

TEST_F(FieldRowsTest, RowStarSavesAndUnsaves) {
    set_field(&ui->query_field, "needle");
    MemoryWindow w(500, 300, 96);
    w.point(485, 29 + 10);  // the query row's star
    press_button(KEY_MOUSE_LEFT);
    draw_frame(&w.window);
    ASSERT_EQ(ui->saved_lists.queries.count, 1);
    EXPECT_EQ(saved_text(&ui->saved_lists.queries, 0), "needle");
    EXPECT_EQ(((SavedItem *)ui->saved_lists.queries.items)[0].saved, 1);
    EXPECT_FALSE(search_requested.load());  // saving does not search
}

// While the rows are drawn a click on them is only decided: what it does (a
// saved list or remember.state written, the focus moved, a search raised)
// happens after the frame, when the queued commands run.
TEST_F(FieldRowsTest, RowClicksActOnlyAfterTheRowsAreDrawn) {
    struct Case {
        const char *what;
        i64 x, y;
        u16 button;
        bool (*done)(void);
    };
    MemoryWindow probe(500, 300, 96);
    FrameLayout pl = probe.layout();
    i64 tw = draw_text(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, STR_LIT("A=a")).width;
    Rect toggle = case_toggle_rect(&pl, Rect{0, 29, 500, 28}, tw);
    const Case cases[] = {
        {"query row star", 485, 39, KEY_MOUSE_LEFT, [] { return ui->saved_lists.queries.count == 1; }},
        {"case toggle", toggle.x + 2, toggle.y + 2, KEY_MOUSE_LEFT, [] { return !ui->search_modes.case_sensitive; }},
        {"path row", 100, 10, KEY_MOUSE_LEFT, [] { return ui->focused_field == &ui->path_field; }},
        {"query row, right", 100, 40, KEY_MOUSE_RIGHT, [] { return ui->saved_list_open; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        set_field(&ui->query_field, "needle");
        MemoryWindow w(500, 300, 96);
        w.point(c.x, c.y);
        press_button(c.button);
        FrameLayout l = w.layout();
        draw_field_row(&l, STR_LIT("Path: "), &ui->path_field, false);
        draw_field_row(&l, STR_LIT("Src: "), &ui->query_field, false);
        EXPECT_TRUE(l.click_taken);
        EXPECT_FALSE(c.done());
        EXPECT_EQ(ui_commands_pending(), 1);
        ui_commands_run();
        EXPECT_TRUE(c.done());
        EXPECT_EQ(ui_commands_pending(), 0);
    }
}

// ---- toggle_saved -----------------------------------------------------------------

TEST_F(FieldRowsTest, ToggleSavedUnsavesEveryEqualItem) {
    add_saved(&ui->saved_lists.queries, "x", 1);
    add_saved(&ui->saved_lists.queries, "y", 1);
    add_saved(&ui->saved_lists.queries, "x", 1);
    set_field(&ui->query_field, "x");
    toggle_saved(&ui->query_field, &ui->saved_lists.queries, true);
    ASSERT_EQ(ui->saved_lists.queries.count, 3);
    SavedItem *items = (SavedItem *)ui->saved_lists.queries.items;
    EXPECT_EQ(items[0].saved, 0);
    EXPECT_EQ(items[1].saved, 1);
    EXPECT_EQ(items[2].saved, 0);
}

TEST_F(FieldRowsTest, ToggleSavedOnAnEmptyTextDoesNothing) {
    toggle_saved(&ui->query_field, &ui->saved_lists.queries, false);
    EXPECT_EQ(ui->saved_lists.queries.count, 0);
}

TEST_F(FieldRowsTest, ToggleSavedMarksAnEqualUnsavedItemInPlace) {
    add_saved(&ui->saved_lists.queries, "a", 1);
    add_saved(&ui->saved_lists.queries, "b", 0);
    add_saved(&ui->saved_lists.queries, "c", 1);
    set_field(&ui->query_field, "b");
    toggle_saved(&ui->query_field, &ui->saved_lists.queries, false);
    ASSERT_EQ(ui->saved_lists.queries.count, 3);
    EXPECT_EQ(saved_text(&ui->saved_lists.queries, 1), "b");
    EXPECT_EQ(((SavedItem *)ui->saved_lists.queries.items)[1].saved, 1);
}

TEST_F(FieldRowsTest, ToggleSavedDropsTheFirstUnsavedWhenTwentyOneExist) {
    struct Case {
        int unsaved;
        i64 count_after;
        const char *first_after;
    } cases[] = {{20, 22, "u0"}, {21, 22, "u1"}, {25, 26, "u1"}};
    for (const Case &c : cases) {
        SetUp();
        add_saved(&ui->saved_lists.queries, "kept", 1);
        for (int i = 0; i < c.unsaved; i++) add_saved(&ui->saved_lists.queries, "u" + std::to_string(i), 0);
        set_field(&ui->query_field, "new");
        toggle_saved(&ui->query_field, &ui->saved_lists.queries, false);
        EXPECT_EQ(ui->saved_lists.queries.count, c.count_after) << c.unsaved;
        EXPECT_EQ(saved_text(&ui->saved_lists.queries, 0), "kept");
        EXPECT_EQ(saved_text(&ui->saved_lists.queries, 1), c.first_after) << c.unsaved;
        EXPECT_EQ(saved_text(&ui->saved_lists.queries, ui->saved_lists.queries.count - 1), "new");
        EXPECT_EQ(((SavedItem *)ui->saved_lists.queries.items)[ui->saved_lists.queries.count - 1].saved, 1);
    }
}

TEST_F(FieldRowsTest, ToggleSavedTrimsAPathButKeepsItsSlash) {
    set_field(&ui->path_field, "C:/src/   ");
    toggle_saved(&ui->path_field, &ui->saved_lists.paths, false);
    ASSERT_EQ(ui->saved_lists.paths.count, 1);
    EXPECT_EQ(saved_text(&ui->saved_lists.paths, 0), "C:/src/");
    EXPECT_EQ(field_text(ui->path_field), "C:/src/   ");
}

// A folder given on the command line has no trailing slash; the list's
// entries do. Its star is lit, a click unsaves the entry, the next saves
// that same entry again instead of adding "/tmp/t1/" once more.
TEST_F(FieldRowsTest, StarOfAPathWithoutItsSlash) {
    add_saved(&ui->saved_lists.paths, "/tmp/t1/", 1);
    set_field(&ui->path_field, "/tmp/t1");
    refresh_saved_marks(&ui->path_field);
    EXPECT_TRUE(ui->saved_lists.path_is_saved);
    toggle_saved(&ui->path_field, &ui->saved_lists.paths, true);
    EXPECT_FALSE(ui->saved_lists.path_is_saved);
    toggle_saved(&ui->path_field, &ui->saved_lists.paths, false);
    toggle_saved(&ui->path_field, &ui->saved_lists.paths, true);
    toggle_saved(&ui->path_field, &ui->saved_lists.paths, false);
    EXPECT_TRUE(ui->saved_lists.path_is_saved);
    ASSERT_EQ(ui->saved_lists.paths.count, 1);
    EXPECT_EQ(saved_text(&ui->saved_lists.paths, 0), "/tmp/t1/");
    EXPECT_EQ(((SavedItem *)ui->saved_lists.paths.items)[0].saved, 1);

    // A new entry is written as the file gives it back: with its slash.
    SetUp();
    set_field(&ui->path_field, "/srv/www");
    toggle_saved(&ui->path_field, &ui->saved_lists.paths, false);
    ASSERT_EQ(ui->saved_lists.paths.count, 1);
    EXPECT_EQ(saved_text(&ui->saved_lists.paths, 0), "/srv/www/");
    EXPECT_TRUE(ui->saved_lists.path_is_saved);
    EXPECT_EQ(field_text(ui->path_field), "/srv/www");
}

// A star whose list cannot be written (here its folder is gone) says so in
// the status instead of lighting up as if all were well.
TEST_F(FieldRowsTest, AFailedSaveSaysSoInTheStatus) {
    TempDir d;
    std::string kept = d.path(), gone = d.path() + "gone/";
    struct Case {
        const char *what;
        std::string folder;
        bool fails;
    } cases[] = {{"folder gone", gone, true}, {"folder there", kept, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ConfigFolders f{};
        f.settings = to_str(kept);
        f.state = to_str(c.folder);
        f.beside_executable_state = true;  // made by nobody: a folder that went away stays gone
        set_config_folders(f);
        portable = false;
        status_note_set(Str{0, nullptr});
        set_field(&ui->query_field, "needle");
        toggle_saved(&ui->query_field, &ui->saved_lists.queries, false);
        portable = true;
        std::string note = from_str(status_note_text());
        if (c.fails) {
            EXPECT_NE(note.find("could not write saved_queries.txt"), std::string::npos) << note;
            EXPECT_EQ(from_str(status_note_short_text()), "not saved");
        } else {
            EXPECT_EQ(note, "");
            EXPECT_EQ(read_file_text(kept + "saved_queries.txt"), "needle\r\nneedle");
        }
    }
    set_config_folders(choose_config_folders(os_exe_folder(), false, true, Str{}, Str{}));
}

// ---- Case toggle ------------------------------------------------------------------

// At 96 DPI the toggle's border band is 1 pixel; its top-left pixel is the
// border over the focus background of the query row.
TEST_F(FieldRowsTest, CaseToggleIsLitWhileCaseIsIgnored) {
    struct Case {
        bool sensitive;
        u32 corner;
    } cases[] = {
        {false, 0xFFFFFFFF},
        // 0x11FFFFFF over 0xFF333333 gives 0x41, then 0x33FFFFFF gives 0x67
        {true, 0xFF676767},
    };
    for (const Case &c : cases) {
        SetUp();
        ui->search_modes.case_sensitive = c.sensitive;
        MemoryWindow w(500, 300, 96);
        FrameLayout l = w.layout();
        i64 tw = draw_text(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, STR_LIT("A=a")).width;
        Rect query_row{0, 29, 500, 28};
        Rect b = case_toggle_rect(&l, query_row, tw);
        draw_frame(&w.window);
        EXPECT_EQ(w.at(b.x, b.y), c.corner) << c.sensitive;
        EXPECT_EQ(w.at(b.x + b.w - 1, b.y + b.h - 1), c.corner) << c.sensitive;
    }
}

TEST_F(FieldRowsTest, CaseToggleClickFlipsTheModeAndSearches) {
    MemoryWindow w(500, 300, 96);
    FrameLayout l = w.layout();
    i64 tw = draw_text(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, STR_LIT("A=a")).width;
    Rect b = case_toggle_rect(&l, Rect{0, 29, 500, 28}, tw);
    fill_hits(5);
    w.point(b.x + 2, b.y + 2);
    press_button(KEY_MOUSE_LEFT);
    press_button(KEY_MOUSE_RIGHT);
    draw_frame(&w.window);
    EXPECT_FALSE(ui->search_modes.case_sensitive);
    EXPECT_TRUE(search_requested.load());
    EXPECT_EQ(hit_store.count, 0);
    EXPECT_FALSE(key_states[KEY_MOUSE_LEFT].flags & KEY_PRESSED);
    EXPECT_FALSE(key_states[KEY_MOUSE_RIGHT].flags & KEY_PRESSED);
    // The row underneath did not take the click as well.
    EXPECT_FALSE(ui->saved_list_open);
}

TEST_F(FieldRowsTest, CompletionRemainderIsGreyAfterThePath) {
    ui->focused_field = &ui->path_field;
    set_field(&ui->path_field, "/ho");
    set_single_cursor(3, 3);
    // Where the typed text ends (and the caret, 2 pixels wide, stands).
    i64 end = 6 + draw_text(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, STR_LIT("Path: /ho")).width + 2;
    auto drawn_after_text = [&](const MemoryWindow &w) {
        i64 n = 0;
        for (i64 y = 0; y < 28; y++)
            for (i64 x = end; x < 440; x++)
                if (w.at(x, y) != 0xFF333333u) n++;
        return n;
    };
    Str s = STR_LIT("home");
    array_push(&matching_suggestion_store, sizeof(Str), &s);
    MemoryWindow a(500, 300, 96);
    draw_frame(&a.window);
    EXPECT_GT(drawn_after_text(a), 0);
    EXPECT_GT(a.ink(0xFF888888, 0xFF333333, end, 0, 440, 28), 0);
    // A typed part longer than the suggestion shows nothing.
    set_field(&ui->path_field, "/homes");
    set_single_cursor(6, 6);
    end = 6 + draw_text(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, STR_LIT("Path: /homes")).width + 2;
    MemoryWindow b(500, 300, 96);
    draw_frame(&b.window);
    EXPECT_EQ(drawn_after_text(b), 0);
}

}  // namespace

// The third row, "Files:", is a field row as the other two: a click gives
// it the focus (the results stay the query's), typing restarts the search,
// its star saves into its own list, and a right click opens that list
// under it.
TEST_F(FieldRowsTest, TheFilesRowUnderTheQueryRow) {
    set_field(&ui->path_field, "/src/");
    set_field(&ui->query_field, "needle");
    set_field(&ui->globs_field, "*.c");
    MemoryWindow w(500, 300, 96);
    draw_frame(&w.window);
    EXPECT_EQ(w.at(10, 86), 0xFF555555u);  // its separator, then the list
    // Its label and text in the third row.
    EXPECT_GT(w.ink(0xFFFFFFFF, 0xFF1A1A1A, 0, 58, 200, 86), 0);

    fill_hits(3);
    w.point(10, 70);
    press_button(KEY_MOUSE_LEFT);
    draw_frame(&w.window);
    EXPECT_EQ(ui->focused_field, &ui->globs_field);
    EXPECT_EQ(only_cursor().caret, 3);
    EXPECT_TRUE(search_requested.load());
    EXPECT_EQ(hit_store.count, 0);
    EXPECT_EQ(posted_order.kind, ORDER_CONTENTS);  // the query's results, for the globs

    search_requested = false;
    set_single_cursor(3, 3);
    for (char ch : std::string(" !build/")) {
        InputEvent e{};
        e.type = EVENT_CHARACTER;
        e.character = (u32)(unsigned char)ch;
        on_input_event(&e);
    }
    EXPECT_EQ(field_text(ui->globs_field), "*.c !build/");
    EXPECT_TRUE(search_requested.load());
    EXPECT_EQ(from_str(posted_order.search.file_globs), "*.c !build/");

    toggle_saved(&ui->globs_field, saved_list_for(&ui->globs_field), ui->saved_lists.globs_is_saved);
    ASSERT_EQ(ui->saved_lists.globs.count, 1);
    EXPECT_TRUE(ui->saved_lists.globs_is_saved);
    EXPECT_EQ(ui->saved_lists.queries.count, 0);

    end_input_frame();
    for (int k = 0; k < KEY_COUNT; k++) key_states[k].flags = 0;
    w.point(100, 70);
    press_button(KEY_MOUSE_RIGHT);
    draw_frame(&w.window);
    EXPECT_TRUE(ui->saved_list_open);
    end_input_frame();
    for (int k = 0; k < KEY_COUNT; k++) key_states[k].flags = 0;
    w.point(5, 5);
    draw_frame(&w.window);
    // The entry under the Files row, its star filled; the row focused.
    EXPECT_GT(w.count(0xFFFFFF00, 470, 87, 500, 109), 0);
    EXPECT_EQ(w.at(3, 70), 0xFF333333u);
    // Its label's tip and its empty list's hint are its own.
    EXPECT_NE(from_str(field_label_tip(&ui->globs_field)).find("files to search"), std::string::npos);
    EXPECT_NE(from_str(empty_saved_list_hint(&ui->saved_lists.globs)).find("no saved globs"), std::string::npos);
}
