// The ".*" button of the query row, driven through input events as the
// window delivers them, its value across runs, and the status texts of
// pattern searches.
#include "ui/pattern_toggle.h"

#include <gtest/gtest.h>

#include "config/remembered_state.h"
#include "test_support.h"
#include "ui/ignore_toggle.h"
#include "ui/status_line.h"
#include "ui/ui_fixture.h"
#include "ui/ui_state.h"

namespace {
struct PatternToggleTest : UiTest {
    bool saved_pattern = false, saved_setting = false;
    void SetUp() override {
        UiTest::SetUp();
        saved_pattern = ui->search_modes.query_is_pattern;
        saved_setting = ui->settings.regex_queries;
        ui->search_modes.query_is_pattern = false;
        ui->settings.regex_queries = false;
    }
    void TearDown() override {
        ui->search_modes.query_is_pattern = saved_pattern;
        ui->settings.regex_queries = saved_setting;
        remembered_start.pattern = REMEMBERED_PATTERN_UNSET;
        UiTest::TearDown();
    }
};

i64 width_of(Str text) { return draw_text(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, text).width; }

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

void click_frame(MemoryWindow &w, i64 x, i64 y) {
    end_input_frame();
    send(w, EVENT_POINTER, 0, 0, x, y);
    send(w, EVENT_MOUSE_BUTTON, KEY_MOUSE_LEFT, ACTION_PRESSED, x, y);
    draw_frame(&w.window);
    end_input_frame();
    send(w, EVENT_MOUSE_BUTTON, KEY_MOUSE_LEFT, ACTION_RELEASED, x, y);
    draw_frame(&w.window);
}

std::string joined(const StatusText &t) {
    std::string s;
    for (i32 i = 0; i < t.count; i++) s += from_str(t.pieces[i].text);
    return s;
}
}  // namespace

TEST_F(PatternToggleTest, SitsLeftOfIgnAndAClickFlipsTheModeAndSearches) {
    MemoryWindow w(600, 300, 96);
    FrameLayout l = w.layout();
    Rect row{0, 29, 600, 28};
    Rect ign = ignore_toggle_rect(&l, row, width_of(STR_LIT("A=a")), width_of(STR_LIT("ign")));
    Rect b = pattern_toggle_rect(&l, row, width_of(STR_LIT("A=a")), width_of(STR_LIT("ign")), width_of(STR_LIT(".*")));
    EXPECT_EQ(b.x + b.w + l.px.button_gap, ign.x);
    EXPECT_EQ(b.y, ign.y);
    EXPECT_EQ(b.h, ign.h);
    draw_frame(&w.window);
    EXPECT_EQ(w.at(b.x, b.y), 0xFF676767u);  // dim while off
    fill_hits(4);
    click_frame(w, b.x + 2, b.y + 2);
    EXPECT_TRUE(ui->search_modes.query_is_pattern);
    EXPECT_TRUE(search_requested.load());
    EXPECT_EQ(hit_store.count, 0);
    EXPECT_FALSE(ui->search_modes.respect_ignore);  // only this button took the click
    EXPECT_EQ(w.at(b.x, b.y), 0xFFFFFFFFu);  // lit while on
    search_requested = false;
    click_frame(w, b.x + b.w - 2, b.y + b.h - 2);
    EXPECT_FALSE(ui->search_modes.query_is_pattern);
    EXPECT_TRUE(search_requested.load());
}

TEST_F(PatternToggleTest, RememberedAcrossRunsWithTheSettingAsFirstValue) {
    TempDir d;
    std::string path = d.path() + "remember.state";
    Window win{};
    win.client_width = win.client_height = 700;
    portable = false;
    struct Case {
        bool setting, on;
        u8 byte;  // the third byte of the case word
        bool setting_next_run, want;
    } cases[] = {
        {false, true, REMEMBERED_PATTERN_ON, false, true},
        {true, false, REMEMBERED_PATTERN_OFF, true, false},
        {false, false, REMEMBERED_PATTERN_UNSET, true, true},
        {false, false, REMEMBERED_PATTERN_UNSET, false, false},
    };
    for (const Case &c : cases) {
        ui->settings.regex_queries = c.setting;
        ui->search_modes.query_is_pattern = c.on;
        ui->search_modes.case_sensitive = false;
        save_remembered_state_to(to_str(path), &win, ui->search_modes, ui->settings);
        std::string bytes = read_file_text(path);
        ASSERT_EQ(bytes.size(), 24u);
        EXPECT_EQ((u8)bytes[20], 0);
        EXPECT_EQ((u8)bytes[22], c.byte) << c.setting << c.on;
        ui->search_modes.query_is_pattern = !c.want;
        ui->search_modes.case_sensitive = true;
        load_remembered_state_from(to_str(path), &ui->search_modes);
        ui->settings.regex_queries = c.setting_next_run;
        pattern_toggle_init();
        EXPECT_EQ(ui->search_modes.query_is_pattern, c.want) << c.setting << c.on;
        EXPECT_FALSE(ui->search_modes.case_sensitive);  // the pattern byte does not read as case
    }
    // A file of an earlier version (case on, no toggle bytes) leaves the setting's value.
    const u8 old[24] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 1, 0, 0, 0};
    ui->settings.regex_queries = true;
    apply_remembered_state(old, sizeof(old), &ui->search_modes);
    pattern_toggle_init();
    EXPECT_TRUE(ui->search_modes.query_is_pattern);
    EXPECT_TRUE(ui->search_modes.case_sensitive);
    portable = true;
}

TEST_F(PatternToggleTest, StatusShowsAnInvalidPatternAndLinesTooComplex) {
    StatusInputs in{};
    in.status_request = in.taken = in.served = 3;
    in.done = true;
    in.content_search = true;
    in.pattern_invalid = true;
    in.pattern_error = PatternError{"missing closing parenthesis", 1};
    StatusText t;
    status_text_make(&t, &in);
    EXPECT_EQ(joined(t), "invalid pattern: missing closing parenthesis at 1");
    EXPECT_EQ(t.pieces[0].colour, COL_STATUS_ERROR);
    in.pattern_invalid = false;
    in.files_searched = 2;
    in.files_with_hits = 1;
    in.hits = 1;
    in.lines_too_complex = 3;
    status_text_make(&t, &in);
    EXPECT_NE(joined(t).find("1 hit in 1 of 2 files, 3 lines too complex"), std::string::npos) << joined(t);
}
