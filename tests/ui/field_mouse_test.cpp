// The mouse in a field, through the input events and drawn frames: a click
// places the caret where it lands, a drag selects, a double click takes the
// word; a long text scrolls to keep the caret in view and is cut before the
// case toggle and the star.
#include <gtest/gtest.h>

#include "render/text_draw.h"
#include "test_support.h"
#include "ui/ui_fixture.h"
#include "ui/ui_state.h"

namespace {

struct FieldMouseTest : UiTest {};

const i64 QUERY_Y = 40;  // inside the query row at 96 DPI

void pointer(MemoryWindow &w, i64 x, i64 y) {
    InputEvent e{};
    e.type = EVENT_POINTER;
    e.window = &w.window;
    e.x = w.window.client_x + x;
    e.y = w.window.client_y + y;
    on_input_event(&e);
}

void left(MemoryWindow &w, u8 action, i64 x, i64 y, bool double_click = false) {
    InputEvent e{};
    e.type = EVENT_MOUSE_BUTTON;
    e.window = &w.window;
    e.key = KEY_MOUSE_LEFT;
    e.action = action;
    e.double_click = double_click;
    e.x = w.window.client_x + x;
    e.y = w.window.client_y + y;
    on_input_event(&e);
}

void frame(MemoryWindow &w) {
    draw_frame(&w.window);
    end_input_frame();
}

// As the field measures its text: one line, controls as marks.
i64 width_of(const char *text) {
    return draw_text_line(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, str_cstr(text)).width;
}

// A left click at x in the query row, a frame after the press and after
// the release.
void click(MemoryWindow &w, i64 x) {
    pointer(w, x, QUERY_Y);
    left(w, ACTION_PRESSED, x, QUERY_Y);
    frame(w);
    left(w, ACTION_RELEASED, x, QUERY_Y);
    frame(w);
}

// Where the query's text starts: after the label.
i64 query_text_x() { return 6 + width_of("Src: "); }

TEST_F(FieldMouseTest, AClickPlacesTheCaretWhereItLands) {
    MemoryWindow w(600, 300, 96);
    set_field(&ui->query_field, "hello world");
    set_single_cursor(0, 11);
    struct Case {
        const char *before;  // the caret lands between these bytes and the rest
        i32 caret;
    } cases[] = {{"", 0}, {"he", 2}, {"hello ", 6}, {"hello world", 11}};
    for (const Case &c : cases) {
        // A pixel past the boundary: the nearest boundary wins.
        click(w, query_text_x() + width_of(c.before) + 1);
        EXPECT_EQ(only_cursor().caret, c.caret) << c.before;
        EXPECT_EQ(only_cursor().anchor, c.caret) << c.before;
        EXPECT_FALSE(search_requested.load());
    }
    // Far right of the text: the end.
    pointer(w, 400, QUERY_Y);
    left(w, ACTION_PRESSED, 400, QUERY_Y);
    frame(w);
    EXPECT_EQ(only_cursor().caret, 11);
}

// A tab or a line feed in a field is drawn as a mark one cell wide; the
// click is placed by the same measure.
TEST_F(FieldMouseTest, AClickAfterAControlMarkLandsWhereTheTextIsDrawn) {
    MemoryWindow w(600, 300, 96);
    set_field(&ui->query_field, "a\t\tbc\nd");
    struct Case {
        const char *before;
        i32 caret;
    } cases[] = {{"a\t", 2}, {"a\t\tb", 4}, {"a\t\tbc\n", 6}};
    for (const Case &c : cases) {
        click(w, query_text_x() + width_of(c.before) + 1);
        EXPECT_EQ(only_cursor().caret, c.caret) << c.before;
    }
}

TEST_F(FieldMouseTest, ADragSelectsFromThePress) {
    MemoryWindow w(600, 300, 96);
    set_field(&ui->query_field, "hello world");
    i64 from = query_text_x() + width_of("he") + 1, to = query_text_x() + width_of("hello wo") + 1;
    pointer(w, from, QUERY_Y);
    left(w, ACTION_PRESSED, from, QUERY_Y);
    frame(w);
    pointer(w, to, QUERY_Y + 30);  // the pointer may leave the row while dragging
    frame(w);
    EXPECT_EQ(only_cursor().anchor, 2);
    EXPECT_EQ(only_cursor().caret, 8);
    left(w, ACTION_RELEASED, to, QUERY_Y + 30);
    frame(w);
    pointer(w, from, QUERY_Y);  // released: moving selects no more
    frame(w);
    EXPECT_EQ(only_cursor().anchor, 2);
    EXPECT_EQ(only_cursor().caret, 8);
}

TEST_F(FieldMouseTest, ADoubleClickSelectsTheWord) {
    MemoryWindow w(600, 300, 96);
    set_field(&ui->query_field, "foo bar.baz");
    struct Case {
        const char *inside;  // a prefix that ends inside the word
        i32 lo, hi;
    } cases[] = {{"fo", 0, 3}, {"foo b", 4, 7}, {"foo bar.b", 8, 11}};
    for (const Case &c : cases) {
        i64 x = query_text_x() + width_of(c.inside) + 1;
        pointer(w, x, QUERY_Y);
        left(w, ACTION_PRESSED, x, QUERY_Y, true);
        frame(w);
        left(w, ACTION_RELEASED, x, QUERY_Y);
        frame(w);
        EXPECT_EQ(only_cursor().anchor, c.lo) << c.inside;
        EXPECT_EQ(only_cursor().caret, c.hi) << c.inside;
    }
}

TEST_F(FieldMouseTest, AClickOnTheOtherFieldsTextFocusesItWithTheCaretThere) {
    MemoryWindow w(600, 300, 96);
    set_field(&ui->path_field, "/tmp/x");
    set_field(&ui->query_field, "abc");
    i64 x = query_text_x() + width_of("a") + 1;
    ui->focused_field = &ui->path_field;
    pointer(w, x, QUERY_Y);
    left(w, ACTION_PRESSED, x, QUERY_Y);
    frame(w);
    EXPECT_EQ(ui->focused_field, &ui->query_field);
    EXPECT_EQ(field_text(ui->path_field), "/tmp/x/");
    EXPECT_EQ(only_cursor().caret, 1);
    EXPECT_TRUE(search_requested.load());
}

TEST_F(FieldMouseTest, ALongTextScrollsToTheCaretAndStopsBeforeTheToggle) {
    MemoryWindow w(300, 200, 96);
    std::string text;
    for (int i = 0; i < 60; i++) text += (char)('a' + i % 26);
    set_field(&ui->query_field, text);
    set_single_cursor((i32)text.size(), (i32)text.size());
    frame(w);
    FrameLayout l = w.layout();
    Rect query_row{0, 29, 300, 28};
    Rect toggle = case_toggle_rect(&l, query_row, width_of("A=a"));
    // The caret, a column one colour over the whole line (33..53), is in the
    // room left of the toggle.
    i64 caret_x = -1;
    for (i64 x = 0; x < toggle.x; x++) {
        u32 top = w.at(x, 33);
        if (top != 0xFF333333u && w.count(top, x, 33, x + 1, 53) == 20) caret_x = x;
    }
    // At the room's right end: the text scrolled left under the label's edge.
    EXPECT_GT(caret_x, toggle.x - 12);

    // Home: the text's start shows again at the field's left edge.
    InputEvent home{};
    home.type = EVENT_KEY;
    home.key = KEY_HOME;
    home.action = ACTION_PRESSED;
    on_input_event(&home);
    frame(w);
    // The text now runs on past the room; it is cut there: between the
    // toggle and the star, and right of the star, the row holds only its
    // background.
    Rect star = row_star_rect(&l, query_row);
    EXPECT_EQ(w.count(0xFF333333u, toggle.x + toggle.w, 33, star.x, 53), (star.x - toggle.x - toggle.w) * 20);
    EXPECT_EQ(w.count(0xFF333333u, star.x + star.w, 33, 300, 53), (300 - star.x - star.w) * 20);
    MemoryWindow fresh(300, 200, 96);
    set_single_cursor(0, 0);
    set_field(&ui->query_field, "abc");
    frame(fresh);
    // The first letters draw at the same place as a short text's.
    for (i64 x = query_text_x(); x < query_text_x() + width_of("abc"); x++)
        for (i64 y = 33; y < 53; y++) ASSERT_EQ(w.at(x, y), fresh.at(x, y)) << x << "," << y;
}

TEST(FieldScroll, TheCaretStaysInsideTheRoom) {
    struct Case {
        i64 scroll, caret_x, text_w, room, after;
    } cases[] = {
        {0, 50, 80, 100, 0},      // fits
        {0, 150, 150, 100, 52},   // past the right edge: 2 pixels for the caret
        {52, 10, 150, 100, 10},   // left of the view: back to it
        {60, 150, 150, 100, 52},  // no empty room at the right
        {30, 40, 60, 100, 0},     // the text fits again: no scroll
        {0, 0, 0, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(field_scroll_for_caret(c.scroll, c.caret_x, c.text_w, c.room), c.after) << c.caret_x;
}

TEST(FieldWords, BoundsAroundAnOffset) {
    struct Case {
        const char *text;
        i64 at;
        i32 lo, hi;
    } cases[] = {{"foo bar", 1, 0, 3}, {"foo bar", 3, 0, 3}, {"foo bar", 5, 4, 7}, {"a/b", 1, 0, 1}, {"a/b", 2, 2, 3}, {"a / b", 2, 2, 3},
                 {"", 0, 0, 0},        {"x", 9, 0, 1}};
    for (const Case &c : cases) {
        i32 lo = -1, hi = -1;
        word_bounds_at(str_cstr(c.text), c.at, &lo, &hi);
        EXPECT_EQ(lo, c.lo) << c.text << " " << c.at;
        EXPECT_EQ(hi, c.hi) << c.text << " " << c.at;
    }
}

// PRIMARY as X11 programs keep it: a selection made in a field is offered
// once, and a middle click pastes it where it points, focusing the field.
std::string primary;
int primary_sets = 0;
void keep_primary(Str text) {
    primary = from_str(text);
    primary_sets++;
}
Str give_primary(void) {
    if (primary.empty()) return Str{0, nullptr};
    char *p = (char *)os_alloc(primary.size() + 1);
    memcpy(p, primary.c_str(), primary.size() + 1);
    return Str{primary.size(), p};
}

void middle(MemoryWindow &w, i64 x, i64 y) {
    pointer(w, x, y);
    InputEvent e{};
    e.type = EVENT_MOUSE_BUTTON;
    e.window = &w.window;
    e.key = KEY_MOUSE_MIDDLE;
    e.x = w.window.client_x + x;
    e.y = w.window.client_y + y;
    e.action = ACTION_PRESSED;
    on_input_event(&e);
    frame(w);
    e.action = ACTION_RELEASED;
    on_input_event(&e);
    frame(w);
}

TEST_F(FieldMouseTest, ASelectionIsOfferedAsPrimaryAndAMiddleClickPastesIt) {
    MemoryWindow w(600, 300, 96);
    ui->clipboard_io.set_primary = keep_primary;
    ui->clipboard_io.get_primary = give_primary;
    primary.clear();
    primary_sets = 0;
    set_field(&ui->query_field, "hello world");
    frame(w);
    EXPECT_EQ(primary_sets, 0);  // a caret alone selects nothing

    // A drag over "world".
    i64 from = query_text_x() + width_of("hello ") + 1, to = query_text_x() + width_of("hello world") + 1;
    pointer(w, from, QUERY_Y);
    left(w, ACTION_PRESSED, from, QUERY_Y);
    frame(w);
    pointer(w, to, QUERY_Y);
    frame(w);
    left(w, ACTION_RELEASED, to, QUERY_Y);
    frame(w);
    EXPECT_EQ(primary, "world");
    int sets = primary_sets;
    frame(w);
    frame(w);
    EXPECT_EQ(primary_sets, sets);  // offered once, not every frame
    // The keys select too (Shift+Home), and an emptied selection is offered
    // again when it comes back.
    set_single_cursor(0, 5);
    frame(w);
    EXPECT_EQ(primary, "hello");
    set_single_cursor(5, 5);
    frame(w);
    set_single_cursor(0, 5);
    frame(w);
    EXPECT_EQ(primary_sets, sets + 2);

    // A middle click between "hello " and "world" pastes there, the
    // selection left alone.
    primary = "big ";
    search_requested = false;
    middle(w, query_text_x() + width_of("hello ") + 1, QUERY_Y);
    EXPECT_EQ(field_text(ui->query_field), "hello big world");
    EXPECT_EQ(only_cursor().caret, 10);
    EXPECT_TRUE(search_requested.load());
    EXPECT_EQ(primary, "big ");

    // In the path field, which the query had the focus from: focused first,
    // a pasted line as Ctrl+V would take it.
    set_field(&ui->path_field, "/srv/");
    primary = "data\nsecond line";
    i64 path_y = 15, path_x = 6 + width_of("Path: ") + width_of("/srv/") + 1;
    middle(w, path_x, path_y);
    EXPECT_EQ(ui->focused_field, &ui->path_field);
    EXPECT_EQ(field_text(ui->path_field), "/srv/data");

    // Nothing in PRIMARY: nothing changes.
    primary.clear();
    middle(w, path_x, path_y);
    EXPECT_EQ(field_text(ui->path_field), "/srv/data");
}

}  // namespace
