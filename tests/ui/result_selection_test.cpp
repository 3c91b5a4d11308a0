// The keyboard in the result list, driven through the event callback with a
// frame drawn between keys as the main loop does: selection movement over
// headers, by page and to the ends, the scroll that keeps it in view, Enter
// and Shift+Enter starting the click commands, and the drawing of the
// selection.
#include <gtest/gtest.h>

#include "ui/ui_fixture.h"
#include "ui/ui_state.h"

namespace {

const i64 ROW = 20;
i64 list_top() { return list_top_for(96, ROW); }

struct ResultSelectionTest : UiClickTest {
    void SetUp() override {
        UiClickTest::SetUp();
        ui->settings.left_click_cmd = STR_LIT("left {trwx_file_name}:{trwx_row}:{trwx_column}");
        ui->settings.right_click_cmd = STR_LIT("right {trwx_file_folder}{trwx_file_name}");
    }
};

// Two files: records 0 and 4 are headers, 1-3 and 5-9 hits on lines 11.., 21..
void two_files() {
    SearchFile a{STR_LIT("/src/"), STR_LIT("a.c")}, b{STR_LIT("/src/lib/"), STR_LIT("b.c")};
    array_push(&file_store, sizeof(SearchFile), &a);
    array_push(&file_store, sizeof(SearchFile), &b);
    for (i32 i = 0; i < 10; i++) {
        bool header = i == 0 || i == 4;
        i32 file = i < 4 ? 0 : 1;
        i32 line = header ? 0 : (file == 0 ? 10 + i : 20 + i - 4);
        SearchHit h{header, file, line, header ? 0 : 3, header ? 0 : 100 + i, 0, header ? Str{0, nullptr} : STR_LIT("hit")};
        array_push(&hit_store, sizeof(SearchHit), &h);
    }
}


void frame(MemoryWindow &w) {
    draw_frame(&w.window);
    end_input_frame();
}

i64 selection() {
    os_lock_enter(&results_lock);
    i64 i = ui->list_focused ? result_selection_index_locked() : -1;
    os_lock_leave(&results_lock);
    return i;
}

TEST_F(ResultSelectionTest, KeysMoveTheSelectionOverHitsAndKeepItInView) {
    // Four rows: a page moves three hits.
    struct Step {
        std::vector<u16> keys;  // KEY_CONTROL in front is held for the next key
        i64 selected;           // -1: the keyboard is back in the query field
        i64 scroll;
    };
    const Step steps[] = {
        {{KEY_ARROW_DOWN}, 1, 0},                  // from the query onto the first hit
        {{KEY_ARROW_DOWN, KEY_ARROW_DOWN}, 3, 0},
        {{KEY_ARROW_DOWN}, 5, 3},                  // the header is skipped; the list follows
        {{KEY_ARROW_UP}, 3, 3},
        {{KEY_PAGE_DOWN}, 7, 4},                   // three hits on, headers not counted
        {{KEY_CONTROL, KEY_END}, 9, 7},            // the last hit, on the bottom row
        {{KEY_PAGE_DOWN}, 9, 7},                   // no further
        {{KEY_CONTROL, KEY_HOME}, 1, 1},           // the first hit, its header drawn above it
        {{KEY_PAGE_UP}, 1, 1},
        {{KEY_ARROW_UP}, -1, 1},                   // Up from the first hit: back in the query
        {{KEY_ARROW_DOWN}, 1, 1},
        {{KEY_ESCAPE}, -1, 1},                     // Escape too
    };
    MemoryWindow w(500, list_top() + 4 * ROW, 96);
    set_field(&ui->query_field, "hit");
    two_files();
    frame(w);
    for (const Step &s : steps) {
        bool ctrl = false;
        for (u16 k : s.keys) {
            if (k == KEY_CONTROL) {
                send_key(KEY_CONTROL);
                ctrl = true;
                continue;
            }
            send_key(k);
            if (ctrl) send_key(KEY_CONTROL, ACTION_RELEASED), ctrl = false;
            frame(w);
        }
        EXPECT_EQ(selection(), s.selected) << "after key " << s.keys.back();
        EXPECT_EQ(*result_scroll_locked(), s.scroll) << "after key " << s.keys.back();
    }
    // Escape in the list left the executable's folder alone, and nothing typed.
    EXPECT_EQ(field_text(ui->query_field), "hit");
    EXPECT_TRUE(clicks_started.empty());
}

TEST_F(ResultSelectionTest, DownDownEnterStartsTheLeftCommandForTheSecondHit) {
    MemoryWindow w(500, 300, 96);
    two_files();
    frame(w);
    send_key(KEY_ARROW_DOWN);
    send_key(KEY_ARROW_DOWN);
    send_key(KEY_ENTER);
    EXPECT_TRUE(clicks_started.empty()) << "run after the frame, not inside the event";
    frame(w);
    EXPECT_EQ(clicks_started, std::vector<std::string>{"left a.c:12:3"});
    // Shift+Enter: the right command, with the same hit.
    send_key(KEY_SHIFT);
    send_key(KEY_ENTER);
    send_key(KEY_SHIFT, ACTION_RELEASED);
    frame(w);
    EXPECT_EQ(clicks_started.back(), "right /src/a.c");
    // The keyboard stays in the list; the query field got no line feed.
    EXPECT_EQ(selection(), 2);
    EXPECT_EQ(field_text(ui->query_field), "");
}

// A clicked hit is the selection the keyboard goes on from.
TEST_F(ResultSelectionTest, AClickedHitIsSelectedForTheKeys) {
    MemoryWindow w(500, 300, 96);
    two_files();
    frame(w);
    // Rows: header a.c, hits 1-3, header b.c, hits 5-9; row 6 is record 6.
    w.point(100, list_top() + 6 * ROW + ROW / 2);
    press_button(KEY_MOUSE_LEFT);
    frame(w);
    EXPECT_EQ(clicks_started, std::vector<std::string>{"left b.c:22:3"});
    EXPECT_EQ(selection(), 6);
    send_key(KEY_ARROW_DOWN);
    send_key(KEY_ENTER);
    frame(w);
    EXPECT_EQ(clicks_started.back(), "left b.c:23:3");
    EXPECT_EQ(selection(), 7);
}

TEST_F(ResultSelectionTest, TheWheelScrollsAwayFromTheSelectionAndAKeyBringsItBack) {
    // Four rows: records 0-3 shown; the click selects record 2.
    MemoryWindow w(500, list_top() + 4 * ROW, 96);
    two_files();
    frame(w);
    w.point(100, list_top() + 2 * ROW + ROW / 2);
    press_button(KEY_MOUSE_LEFT);
    frame(w);
    ASSERT_EQ(selection(), 2);
    InputEvent e{};
    e.type = EVENT_WHEEL;
    e.window = &w.window;
    e.wheel = -1;
    for (int notch = 0; notch < 4; notch++) on_input_event(&e);  // a row a notch at this height
    frame(w);
    frame(w);
    i64 scrolled = *result_scroll_locked();
    EXPECT_GT(scrolled, 2) << "the list stays where the wheel put it, past the selected hit";
    EXPECT_EQ(selection(), 2);
    send_key(KEY_ARROW_DOWN);
    frame(w);
    EXPECT_EQ(selection(), 3);
    EXPECT_EQ(*result_scroll_locked(), 3) << "the moved selection is brought into view";
}

TEST_F(ResultSelectionTest, DownWithoutHitsOrFromThePathDoesNothing) {
    MemoryWindow w(500, 300, 96);
    frame(w);
    send_key(KEY_ARROW_DOWN);
    EXPECT_FALSE(ui->list_focused);
    two_files();
    ui->focused_field = &ui->path_field;
    send_key(KEY_ARROW_DOWN);
    EXPECT_FALSE(ui->list_focused);
}

TEST_F(ResultSelectionTest, TypingGoesBackToTheQuery) {
    MemoryWindow w(500, 300, 96);
    set_field(&ui->query_field, "ab");
    set_single_cursor(2, 2);
    two_files();
    frame(w);
    send_key(KEY_ARROW_DOWN);
    ASSERT_TRUE(ui->list_focused);
    InputEvent c{};
    c.type = EVENT_CHARACTER;
    c.character = 'x';
    on_input_event(&c);
    EXPECT_FALSE(ui->list_focused);
    EXPECT_EQ(field_text(ui->query_field), "abx");
}

TEST_F(ResultSelectionTest, TheSelectionHasItsOwnBackgroundUnlikeTheHover) {
    MemoryWindow w(500, 300, 96);
    two_files();
    const u32 selected = 0xFF26405C;
    w.point(100, list_top() + 3 * ROW + 5);  // hovering the third hit
    frame(w);
    EXPECT_EQ(w.count(selected, 0, list_top(), 480, 300), 0);
    send_key(KEY_ARROW_DOWN);
    frame(w);
    // Only the selected row (the first hit, the list's second row) has it.
    EXPECT_GT(w.count(selected, 0, list_top() + ROW, 480, list_top() + 2 * ROW), 0);
    EXPECT_EQ(w.count(selected, 0, list_top() + 2 * ROW, 480, 300), 0);
    EXPECT_EQ(w.count(selected, 0, list_top(), 480, list_top() + ROW), 0);
}

TEST(ResultSelectionRules, StepsBoundsAndVisibleScroll) {
    DynArray hits = array_make(sizeof(SearchHit), 16);
    const bool headers[] = {1, 0, 0, 1, 0, 1, 0, 0, 0};
    for (bool h : headers) {
        SearchHit r{h, 0, 1, 1, 0, 0, Str{0, nullptr}};
        array_push(&hits, sizeof(SearchHit), &r);
    }
    EXPECT_EQ(first_hit_index(&hits), 1);
    EXPECT_EQ(last_hit_index(&hits), 8);
    EXPECT_EQ(hit_step(&hits, 1, 1), 2);
    EXPECT_EQ(hit_step(&hits, 2, 1), 4);
    EXPECT_EQ(hit_step(&hits, 4, 2), 7);
    EXPECT_EQ(hit_step(&hits, 4, -5), 1);
    EXPECT_EQ(hit_step(&hits, 7, 100), 8);
    // Rows 3: from 6 the list shows 6-8 with a header drawn above 6, so 7.
    EXPECT_EQ(scroll_max(&hits, 3), 7);
    EXPECT_EQ(scroll_max(&hits, 4), 5);   // a header at 5: records 5-8
    EXPECT_EQ(scroll_max(&hits, 20), 0);
    EXPECT_EQ(scroll_showing(&hits, 0, 8, 3), 7);
    EXPECT_EQ(scroll_showing(&hits, 0, 8, 4), 5);
    EXPECT_EQ(scroll_showing(&hits, 7, 2, 3), 2);
    EXPECT_EQ(scroll_showing(&hits, 1, 2, 3), 1);
    DynArray none = array_make(sizeof(SearchHit), 1);
    EXPECT_EQ(first_hit_index(&none), -1);
    EXPECT_EQ(hit_step(&none, -1, 1), -1);
    EXPECT_EQ(scroll_max(&none, 3), 0);
    os_free(hits.items);
    os_free(none.items);
}

}  // namespace
