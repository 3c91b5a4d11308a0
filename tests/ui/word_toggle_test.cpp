// The "W" button of the query row, driven through input events as the
// window delivers them, and its value across runs.
#include "ui/word_toggle.h"

#include <gtest/gtest.h>

#include "config/remembered_state.h"
#include "test_support.h"
#include "ui/pattern_toggle.h"
#include "ui/ui_fixture.h"
#include "ui/ui_state.h"

namespace {
// Covers what UiTest does not save by itself, the whole-word mode, and starts each test with both
// mode and setting off.
struct WordToggleTest : UiTest {
    bool saved_word = false, saved_setting = false;
    void SetUp() override {
        UiTest::SetUp();
        // Read after UiTest::SetUp has put in the built-in settings, so saved_setting holds that
        // default; UiTest::TearDown brings back the earlier settings as a whole.
        saved_word = ui->search_modes.whole_word;
        saved_setting = ui->settings.whole_word;
        ui->search_modes.whole_word = false;
        ui->settings.whole_word = false;
    }
    void TearDown() override {
        ui->search_modes.whole_word = saved_word;
        ui->settings.whole_word = saved_setting;
        remembered_start.word = REMEMBERED_WORD_UNSET;
        // Comes last because it gives up results_lock; the writes above still happen under it.
        UiTest::TearDown();
    }
};

i64 width_of(Str text) { return draw_text(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, text).width; }

// Takes window pixels and adds the client origin, since events carry screen positions: with the
// origin at (100, 50), (10, 5) goes out as (110, 55).
void send(MemoryWindow &w, u32 type, u16 key, u8 action, i64 x, i64 y) {
    InputEvent e{};
    e.type = type;
    e.window = &w.window;
    e.key = key;
    e.action = action;
    e.x = w.window.client_x + x;
    e.y = w.window.client_y + y;
    on_input_event(&e);
}

// One click over two frames: the pointer moves before the press so that the press lands on the
// button, and press and release each get their own drawn frame.
void click_frame(MemoryWindow &w, i64 x, i64 y) {
    end_input_frame();
    send(w, EVENT_POINTER, 0, 0, x, y);
    send(w, EVENT_MOUSE_BUTTON, KEY_MOUSE_LEFT, ACTION_PRESSED, x, y);
    draw_frame(&w.window);
    end_input_frame();
    send(w, EVENT_MOUSE_BUTTON, KEY_MOUSE_LEFT, ACTION_RELEASED, x, y);
    draw_frame(&w.window);
}
}  // namespace

TEST_F(WordToggleTest, SitsLeftOfThePatternToggleAndAClickFlipsTheModeAndSearches) {
    MemoryWindow w(600, 300, 96);
    FrameLayout l = w.layout();
    Rect row{0, 29, 600, 28};
    i64 cw = width_of(STR_LIT("A=a")), iw = width_of(STR_LIT("ign")), pw = width_of(STR_LIT(".*"));
    Rect pattern = pattern_toggle_rect(&l, row, cw, iw, pw);
    Rect b = word_toggle_rect(&l, row, cw, iw, pw, width_of(STR_LIT("W")));
    EXPECT_EQ(b.x + b.w + l.px.button_gap, pattern.x);
    EXPECT_EQ(b.y, pattern.y);
    EXPECT_EQ(b.h, pattern.h);
    draw_frame(&w.window);
    EXPECT_EQ(w.at(b.x, b.y), 0xFF676767u);  // dim while off
    // Gives the click something to empty, so that a hit count of 0 below proves the results were
    // cleared.
    fill_hits(4);
    click_frame(w, b.x + 2, b.y + 2);
    EXPECT_TRUE(ui->search_modes.whole_word);
    EXPECT_TRUE(search_requested.load());
    EXPECT_EQ(hit_store.count, 0);
    EXPECT_FALSE(ui->search_modes.query_is_pattern);  // only this button took the click
    EXPECT_EQ(w.at(b.x, b.y), 0xFFFFFFFFu);  // lit while on
    // Lowered by hand so that the second click has to raise it itself. The test holds
    // results_lock, so no search thread takes the request in between.
    search_requested = false;
    // The opposite corner from the first click, so the two together check both ends of the
    // clickable area.
    click_frame(w, b.x + b.w - 2, b.y + b.h - 2);
    EXPECT_FALSE(ui->search_modes.whole_word);
    EXPECT_TRUE(search_requested.load());
}

TEST_F(WordToggleTest, RememberedAcrossRunsWithTheSettingAsFirstValue) {
    TempDir d;
    std::string path = d.path() + "remember.state";
    Window win{};
    win.client_width = win.client_height = 700;
    portable = false;
    // A mode that differs from its setting is stored as on or off; an equal one is stored as
    // unset, and the next run's setting decides. In the third row false equals false, so a next
    // setting of true gives true.
    struct Case {
        bool setting, on;
        u8 byte;  // the fourth byte of the case word
        bool setting_next_run, want;
    } cases[] = {
        {false, true, REMEMBERED_WORD_ON, false, true},
        {true, false, REMEMBERED_WORD_OFF, true, false},
        {false, false, REMEMBERED_WORD_UNSET, true, true},
        {false, false, REMEMBERED_WORD_UNSET, false, false},
    };
    for (const Case &c : cases) {
        ui->settings.whole_word = c.setting;
        ui->search_modes.whole_word = c.on;
        ui->search_modes.case_sensitive = false;
        save_remembered_state_to(to_str(path), &win, ui->search_modes, ui->settings);
        std::string bytes = read_file_text(path);
        ASSERT_EQ(bytes.size(), 24u);
        EXPECT_EQ((u8)bytes[20], 0);
        EXPECT_EQ((u8)bytes[23], c.byte) << c.setting << c.on;
        // Starts from the wrong answer, so a load and init that change nothing fail the check.
        ui->search_modes.whole_word = !c.want;
        ui->search_modes.case_sensitive = true;
        load_remembered_state_from(to_str(path), &ui->search_modes);
        ui->settings.whole_word = c.setting_next_run;
        word_toggle_init();
        EXPECT_EQ(ui->search_modes.whole_word, c.want) << c.setting << c.on;
        EXPECT_FALSE(ui->search_modes.case_sensitive);  // the word byte does not read as case
    }
    // A file of an earlier version (case on, no toggle bytes) leaves the setting's value.
    const u8 old[24] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 1, 0, 0, 0};
    // The last case left both modes false, so the two true values below must come from the setting
    // and from byte 20.
    ui->settings.whole_word = true;
    apply_remembered_state(old, sizeof(old), &ui->search_modes);
    word_toggle_init();
    EXPECT_TRUE(ui->search_modes.whole_word);
    EXPECT_TRUE(ui->search_modes.case_sensitive);
    portable = true;
}
