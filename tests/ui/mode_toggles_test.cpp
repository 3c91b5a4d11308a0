// The query row's mode buttons ("ign", ".*", "W"), one table row each:
// where each sits beside its neighbour, a click through input events as the
// window delivers them, and its value across runs with its setting.
#include <gtest/gtest.h>

#include "config/remembered_state.h"
#include "test_support.h"
#include "ui/ignore_toggle.h"
#include "ui/pattern_toggle.h"
#include "ui/ui_fixture.h"
#include "ui/ui_state.h"
#include "ui/word_toggle.h"

namespace {
i64 width_of(Str text) { return draw_text(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, text).width; }
i64 case_w() { return width_of(STR_LIT("A=a")); }
i64 ign_w() { return width_of(STR_LIT("ign")); }
i64 pattern_w() { return width_of(STR_LIT(".*")); }

Rect case_rect(const FrameLayout *l, Rect row) { return case_toggle_rect(l, row, case_w()); }
Rect ign_rect(const FrameLayout *l, Rect row) { return ignore_toggle_rect(l, row, case_w(), ign_w()); }
Rect pattern_rect(const FrameLayout *l, Rect row) {
    return pattern_toggle_rect(l, row, case_w(), ign_w(), pattern_w());
}
Rect word_rect(const FrameLayout *l, Rect row) {
    return word_toggle_rect(l, row, case_w(), ign_w(), pattern_w(), width_of(STR_LIT("W")));
}

// What one toggle has of its own; everything else about the three is alike.
struct Toggle {
    const char *name;
    const char *text;                  // the button's label
    bool SearchToggles::*mode;         // the mode a click flips
    bool Settings::*setting;           // the first value when nothing is remembered
    Rect (*rect)(const FrameLayout *, Rect row);
    Rect (*neighbour)(const FrameLayout *, Rect row);  // the button just right of it
    bool SearchToggles::*neighbour_mode;               // must not move on a click
    bool neighbour_mode_value;                         // its value in the fixture
    u8 RememberedStart::*remembered;   // what the file gave at start
    i32 byte;                          // its byte of the case word in remember.state
    u8 unset, off, on;
    void (*init)(void);
};

const Toggle toggles[] = {
    {"ign", "ign", &SearchToggles::respect_ignore, &Settings::respect_ignore_files, ign_rect, case_rect,
     &SearchToggles::case_sensitive, true, &RememberedStart::ignore, 21, REMEMBERED_IGNORE_UNSET,
     REMEMBERED_IGNORE_OFF, REMEMBERED_IGNORE_ON, ignore_toggle_init},
    {".*", ".*", &SearchToggles::query_is_pattern, &Settings::regex_queries, pattern_rect, ign_rect,
     &SearchToggles::respect_ignore, false, &RememberedStart::pattern, 22, REMEMBERED_PATTERN_UNSET,
     REMEMBERED_PATTERN_OFF, REMEMBERED_PATTERN_ON, pattern_toggle_init},
    {"W", "W", &SearchToggles::whole_word, &Settings::whole_word, word_rect, pattern_rect,
     &SearchToggles::query_is_pattern, false, &RememberedStart::word, 23, REMEMBERED_WORD_UNSET, REMEMBERED_WORD_OFF,
     REMEMBERED_WORD_ON, word_toggle_init},
};

struct ModeTogglesTest : UiTest {
    SearchToggles saved_modes{};
    Settings saved_settings{};
    void SetUp() override {
        UiTest::SetUp();
        saved_modes = ui->search_modes;
        saved_settings = ui->settings;
        reset();
    }
    // Every toggle off under an off setting, the case mode as the fixture has it.
    void reset() {
        for (const Toggle &t : toggles) {
            ui->search_modes.*t.mode = false;
            ui->settings.*t.setting = false;
        }
        ui->search_modes.case_sensitive = true;
    }
    void TearDown() override {
        ui->search_modes = saved_modes;
        ui->settings = saved_settings;
        for (const Toggle &t : toggles) remembered_start.*t.remembered = t.unset;
        UiTest::TearDown();
    }
};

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

TEST_F(ModeTogglesTest, EachSitsLeftOfItsNeighbourAtEveryDpi) {
    for (const Toggle &t : toggles) {
        for (i32 dpi : {96, 144}) {
            compute_scaled_metrics(dpi);
            MemoryWindow w(600, 300, dpi);
            FrameLayout l = w.layout();
            Rect row{0, 29, 600, l.px.row_pad_y + ui->line_height_px + l.px.row_pad_y};
            Rect n = t.neighbour(&l, row);
            Rect b = t.rect(&l, row);
            EXPECT_EQ(b.x + b.w + l.px.button_gap, n.x) << t.name << dpi;
            EXPECT_EQ(b.y, n.y) << t.name << dpi;
            EXPECT_EQ(b.h, n.h) << t.name << dpi;
            EXPECT_EQ(b.w, width_of(to_str(t.text)) + 2 * l.px.button_pad_x) << t.name << dpi;
        }
        compute_scaled_metrics(96);
        // The row height the frame gives the query row at 96 DPI.
        MemoryWindow w(600, 300, 96);
        FrameLayout l = w.layout();
        Rect row{0, 29, 600, 28};
        Rect n = t.neighbour(&l, row), b = t.rect(&l, row);
        EXPECT_EQ(b.x + b.w + l.px.button_gap, n.x) << t.name;
        EXPECT_EQ(b.y, n.y) << t.name;
        EXPECT_EQ(b.h, n.h) << t.name;
    }
}

TEST_F(ModeTogglesTest, EachClickThroughEventsFlipsItsModeAndSearches) {
    for (const Toggle &t : toggles) {
        reset();
        MemoryWindow w(600, 300, 96);
        FrameLayout l = w.layout();
        Rect b = t.rect(&l, Rect{0, 29, w.window.client_width, 28});
        // Dim while off: the border band is the dim colour over the focused row.
        draw_frame(&w.window);
        EXPECT_EQ(w.at(b.x, b.y), 0xFF676767u) << t.name;
        fill_hits(4);
        search_requested = false;
        click_frame(w, b.x + 2, b.y + 2);
        EXPECT_TRUE(ui->search_modes.*t.mode) << t.name;
        EXPECT_TRUE(search_requested.load()) << t.name;
        EXPECT_EQ(hit_store.count, 0) << t.name;
        // Only this button took the click: its neighbour's mode and the row stay.
        EXPECT_EQ(ui->search_modes.*t.neighbour_mode, t.neighbour_mode_value) << t.name;
        EXPECT_FALSE(ui->saved_list_open) << t.name;
        EXPECT_EQ(w.at(b.x, b.y), 0xFFFFFFFFu) << t.name;  // lit while on
        search_requested = false;
        click_frame(w, b.x + b.w - 2, b.y + b.h - 2);
        EXPECT_FALSE(ui->search_modes.*t.mode) << t.name;
        EXPECT_TRUE(search_requested.load()) << t.name;
        // A click just left of the button is the row's, not the button's.
        search_requested = false;
        click_frame(w, b.x - 1, b.y + 2);
        EXPECT_FALSE(ui->search_modes.*t.mode) << t.name;
    }
}

TEST_F(ModeTogglesTest, EachRememberedAcrossRunsWithTheSettingAsFirstValue) {
    TempDir d;
    std::string path = d.path() + "remember.state";
    Window win{};
    win.client_width = win.client_height = 700;
    portable = false;
    for (const Toggle &t : toggles) {
        reset();
        struct Case {
            bool setting, on;
            u8 byte;  // the toggle's byte of the case word
            bool setting_next_run, want;
        };
        const Case cases[] = {
            {false, true, t.on, false, true},
            {true, false, t.off, true, false},
            {true, true, t.on, false, true},
            // Off under an off setting is written as earlier versions wrote it;
            // the next run's setting then gives the first value.
            {false, false, t.unset, true, true},
            {false, false, t.unset, false, false},
        };
        for (const Case &c : cases) {
            ui->settings.*t.setting = c.setting;
            ui->search_modes.*t.mode = c.on;
            ui->search_modes.case_sensitive = false;
            save_remembered_state_to(to_str(path), &win, ui->search_modes, ui->settings, preview_remembered());
            std::string bytes = read_file_text(path);
            ASSERT_EQ(bytes.size(), (size_t)REMEMBERED_STATE_SIZE) << t.name;
            EXPECT_EQ((u8)bytes[20], 0) << t.name;
            EXPECT_EQ((u8)bytes[t.byte], c.byte) << t.name << c.setting << c.on;
            ui->search_modes.*t.mode = !c.want;
            ui->search_modes.case_sensitive = true;
            load_remembered_state_from(to_str(path), &ui->search_modes);
            ui->settings.*t.setting = c.setting_next_run;
            t.init();
            EXPECT_EQ(ui->search_modes.*t.mode, c.want) << t.name << c.setting << c.on;
            EXPECT_FALSE(ui->search_modes.case_sensitive) << t.name;  // the toggle's byte does not read as case
        }
        // A file of an earlier version (case on, no toggle bytes) leaves the setting's value.
        const u8 old[24] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 1, 0, 0, 0};
        ui->settings.*t.setting = true;
        apply_remembered_state(old, sizeof(old), &ui->search_modes);
        t.init();
        EXPECT_TRUE(ui->search_modes.*t.mode) << t.name;
        EXPECT_TRUE(ui->search_modes.case_sensitive) << t.name;
    }
    portable = true;
}

// Alt with a mode's letter flips it from either field, as a click does
// (the tips naming the keys are in the tooltip tests); Ctrl+Alt (Windows' AltGr), X11's AltGr, the letter
// alone and a held key's repeats leave the modes alone.
TEST_F(ModeTogglesTest, AltWithTheModesLetterFlipsItAndTheTipNamesIt) {
    struct Case {
        const char *name;
        u16 letter;
        bool SearchToggles::*mode;
    } cases[] = {
        {"A=a", 'C', &SearchToggles::case_sensitive},
        {"W", 'W', &SearchToggles::whole_word},
        {".*", 'R', &SearchToggles::query_is_pattern},
        {"ign", 'I', &SearchToggles::respect_ignore},
    };
    MemoryWindow w(600, 300, 96);
    auto key = [&](u16 k, u8 action) { send(w, EVENT_KEY, k, action, 0, 0); };
    auto modes = [&]() {
        std::string s;
        for (const Case &c : cases) s += ui->search_modes.*c.mode ? '1' : '0';
        return s;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (TextField *field : {&ui->query_field, &ui->path_field}) {
            reset();
            ui->focused_field = field;
            std::string before = modes();
            bool was = ui->search_modes.*c.mode;
            fill_hits(4);
            search_requested = false;
            end_input_frame();
            key(KEY_ALT, ACTION_PRESSED);
            key(c.letter, ACTION_PRESSED);
            EXPECT_EQ(ui->search_modes.*c.mode, !was);
            EXPECT_TRUE(search_requested.load());
            EXPECT_EQ(hit_store.count, 0);
            key(c.letter, ACTION_REPEATED);  // held: one flip only
            EXPECT_EQ(ui->search_modes.*c.mode, !was);
            key(c.letter, ACTION_RELEASED);
            key(c.letter, ACTION_PRESSED);  // pressed again with Alt still down
            EXPECT_EQ(modes(), before);
            key(c.letter, ACTION_RELEASED);
            key(KEY_ALT, ACTION_RELEASED);
            EXPECT_EQ(from_str(strbuf_str(field)).find((char)(c.letter | 0x20)), std::string::npos);

            search_requested = false;
            key(c.letter, ACTION_PRESSED);  // alone: a letter, not a shortcut
            key(c.letter, ACTION_RELEASED);
            key(KEY_CONTROL, ACTION_PRESSED);
            key(KEY_ALT, ACTION_PRESSED);
            key(c.letter, ACTION_PRESSED);
            key(c.letter, ACTION_RELEASED);
            key(KEY_ALT, ACTION_RELEASED);
            key(KEY_CONTROL, ACTION_RELEASED);
            key(KEY_ALT_GRAPH, ACTION_PRESSED);
            key(c.letter, ACTION_PRESSED);
            key(c.letter, ACTION_RELEASED);
            key(KEY_ALT_GRAPH, ACTION_RELEASED);
            EXPECT_EQ(modes(), before);
        }
    }
    ui->focused_field = &ui->query_field;
}
