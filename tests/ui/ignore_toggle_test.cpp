// The "ign" button of the query row, driven through input events as the
// window delivers them, and its value across runs.
#include "ui/ignore_toggle.h"

#include <gtest/gtest.h>

#include "config/remembered_state.h"
#include "test_support.h"
#include "ui/ui_fixture.h"
#include "ui/ui_state.h"

namespace {
struct IgnoreToggleTest : UiTest {
    bool saved_ignore = false;
    void SetUp() override {
        UiTest::SetUp();
        saved_ignore = ui->search_modes.respect_ignore;
        ui->search_modes.respect_ignore = false;
    }
    void TearDown() override {
        ui->search_modes.respect_ignore = saved_ignore;
        remembered_start.ignore = REMEMBERED_IGNORE_UNSET;
        UiTest::TearDown();
    }
};

i64 width_of(Str text) { return draw_text(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, text).width; }

Rect button_rect(MemoryWindow &w) {
    FrameLayout l = w.layout();
    return ignore_toggle_rect(&l, Rect{0, 29, w.window.client_width, 28}, width_of(STR_LIT("A=a")),
                              width_of(STR_LIT("ign")));
}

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

// One frame as the main loop runs it: a click at (x, y), then drawing.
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

TEST_F(IgnoreToggleTest, SitsLeftOfTheCaseToggleAtEveryDpi) {
    for (i32 dpi : {96, 144}) {
        compute_scaled_metrics(dpi);
        MemoryWindow w(600, 300, dpi);
        FrameLayout l = w.layout();
        Rect row{0, 29, 600, l.px.row_pad_y + ui->line_height_px + l.px.row_pad_y};
        Rect c = case_toggle_rect(&l, row, width_of(STR_LIT("A=a")));
        Rect b = ignore_toggle_rect(&l, row, width_of(STR_LIT("A=a")), width_of(STR_LIT("ign")));
        EXPECT_EQ(b.x + b.w + l.px.button_gap, c.x) << dpi;
        EXPECT_EQ(b.y, c.y) << dpi;
        EXPECT_EQ(b.h, c.h) << dpi;
        EXPECT_EQ(b.w, width_of(STR_LIT("ign")) + 2 * l.px.button_pad_x) << dpi;
    }
    compute_scaled_metrics(96);
}

TEST_F(IgnoreToggleTest, ClickThroughEventsFlipsTheModeAndSearches) {
    MemoryWindow w(600, 300, 96);
    Rect b = button_rect(w);
    // Dim while off: the border band is the dim colour over the focused row.
    draw_frame(&w.window);
    EXPECT_EQ(w.at(b.x, b.y), 0xFF676767u);
    fill_hits(4);
    click_frame(w, b.x + 2, b.y + 2);
    EXPECT_TRUE(ui->search_modes.respect_ignore);
    EXPECT_TRUE(search_requested.load());
    EXPECT_EQ(hit_store.count, 0);
    // Only this button took the click: the case mode and the row stay.
    EXPECT_TRUE(ui->search_modes.case_sensitive);
    EXPECT_FALSE(ui->saved_list_open);
    EXPECT_EQ(w.at(b.x, b.y), 0xFFFFFFFFu);  // lit while on
    search_requested = false;
    click_frame(w, b.x + b.w - 2, b.y + b.h - 2);
    EXPECT_FALSE(ui->search_modes.respect_ignore);
    EXPECT_TRUE(search_requested.load());
    // A click just left of the button is the row's, not the button's.
    search_requested = false;
    click_frame(w, b.x - 1, b.y + 2);
    EXPECT_FALSE(ui->search_modes.respect_ignore);
}

TEST_F(IgnoreToggleTest, RememberedAcrossRunsWithTheSettingAsFirstValue) {
    TempDir d;
    std::string path = d.path() + "remember.state";
    Window win{};
    win.client_width = win.client_height = 700;
    portable = false;
    struct Case {
        bool setting, on;
        u8 byte;  // the second byte of the case word
        bool setting_next_run, want;
    };
    const Case cases[] = {
        {false, true, REMEMBERED_IGNORE_ON, false, true},
        {true, false, REMEMBERED_IGNORE_OFF, true, false},
        {true, true, REMEMBERED_IGNORE_ON, false, true},
        // Off under an off setting is written as earlier versions wrote it;
        // the next run's setting then gives the first value.
        {false, false, REMEMBERED_IGNORE_UNSET, true, true},
        {false, false, REMEMBERED_IGNORE_UNSET, false, false},
    };
    for (const Case &c : cases) {
        ui->settings.respect_ignore_files = c.setting;
        ui->search_modes.respect_ignore = c.on;
        ui->search_modes.case_sensitive = false;
        save_remembered_state_to(to_str(path), &win, ui->search_modes, ui->settings);
        std::string bytes = read_file_text(path);
        ASSERT_EQ(bytes.size(), 24u);
        EXPECT_EQ((u8)bytes[20], 0);
        EXPECT_EQ((u8)bytes[21], c.byte) << c.setting << c.on;
        ui->search_modes.respect_ignore = !c.want;
        ui->search_modes.case_sensitive = true;
        load_remembered_state_from(to_str(path), &ui->search_modes);
        ui->settings.respect_ignore_files = c.setting_next_run;
        ignore_toggle_init();
        EXPECT_EQ(ui->search_modes.respect_ignore, c.want) << c.setting << c.on;
        EXPECT_FALSE(ui->search_modes.case_sensitive);  // the ignore byte does not read as case
    }
    portable = true;
}
