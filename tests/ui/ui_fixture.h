// A window whose pixel buffer lives in memory, and a reset of the
// interface's program-wide state, for drawing frames without an X server.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/click_command.h"
#include "config/portable.h"
#include "config/saved_lists.h"
#include "config/settings.h"
#include "core/text.h"
#include "ink_pixels.h"
#include "render/font.h"
#include "render/star_mask.h"
#include "render/text_draw.h"
#include "app/search_thread.h"
#include "search/shared.h"
#include "ui/field_rows.h"
#include "ui/frame.h"
#include "ui/input.h"
#include "ui/interact.h"
#include "ui/result_selection.h"
#include "ui/search_request.h"
#include "ui/status_note.h"
#include "ui/text_field.h"
#include "ui/ui_commands.h"
#include "ui/ui_state.h"

struct MemoryWindow {
    Window window{};
    std::vector<u32> pixels;
    MemoryWindow(i64 width, i64 height, i32 dpi) {
        pixels.assign((size_t)(width * height), 0);
        window.client_x = 100;
        window.client_y = 50;
        window.client_width = width;
        window.client_height = height;
        window.dpi = dpi;
        window.scale = (f32)dpi / 96.0f;
        window.pixel_buffer.width = width;
        window.pixel_buffer.height = height;
        window.pixel_buffer.pixels = pixels.data();
        window.pixel_buffer.capacity = (u64)(width * height * 4);
        // Not alive: presenting does nothing.
        window.flags = WINDOW_HAS_BUFFER;
    }
    u32 at(i64 x, i64 y) const { return pixels[(size_t)(y * window.pixel_buffer.width + x)]; }
    // How many pixels of a region hold exactly this colour.
    i64 count(u32 colour, i64 x0, i64 y0, i64 x1, i64 y1) const {
        i64 n = 0;
        for (i64 y = y0; y < y1; y++)
            for (i64 x = x0; x < x1; x++)
                if (at(x, y) == colour) n++;
        return n;
    }
    // How many pixels of a region are the colour blended over bg at some
    // coverage (anti-aliased text of that colour): each channel moved from
    // bg toward the colour by the same fraction.
    i64 ink(u32 colour, u32 bg, i64 x0, i64 y0, i64 x1, i64 y1) const {
        i64 n = 0;
        for (i64 y = y0; y < y1; y++)
            for (i64 x = x0; x < x1; x++)
                if (is_ink(at(x, y), colour, bg)) n++;
        return n;
    }
    // Puts the pointer at window pixel (x, y).
    void point(i64 x, i64 y) {
        key_states[KEY_POINTER].x = window.client_x + x;
        key_states[KEY_POINTER].y = window.client_y + y;
    }
    FrameLayout layout() {
        Point p{key_states[KEY_POINTER].x, key_states[KEY_POINTER].y};
        return frame_layout_make(&window, p, ui->line_height_px);
    }
};

// n records of one file in the stores, so that there is something to empty.
static inline void fill_hits(i64 n) {
    SearchFile f{STR_LIT("/some/"), STR_LIT("file.txt")};
    array_push(&file_store, sizeof(SearchFile), &f);
    for (i64 i = 0; i < n; i++) {
        SearchHit h{i == 0, (i32)(file_store.count - 1), (i32)i, 1, 0, 0, i == 0 ? Str{0, nullptr} : STR_LIT("text")};
        array_push(&hit_store, sizeof(SearchHit), &h);
    }
}
static inline void fill_suggestion(DynArray *store, Str text) { array_push(store, sizeof(Str), &text); }

// Presses a mouse button for the next frame, as the event callback does.
static inline void press_button(u16 key) {
    key_states[key].flags = KEY_PRESSED | KEY_DOWN;
}

static inline void empty_saved_items(DynArray *list) {
    for (i64 i = 0; i < list->count; i++) os_free(((SavedItem *)array_at(list, sizeof(SavedItem), i))->text.data);
    list->count = 0;
}

static inline void add_saved(DynArray *list, const std::string &text, u8 saved) {
    SavedItem item{saved, strbuf_from_str(Str{text.size(), text.data()})};
    array_push(list, sizeof(SavedItem), &item);
}

static inline std::string saved_text(DynArray *list, i64 i) {
    SavedItem *item = (SavedItem *)array_at(list, sizeof(SavedItem), i);
    return std::string(item->text.data, item->text.len);
}

// The click commands the frame started, each expanded as one text: a test
// puts record_click in ui->command_effects.run_click and reads them here.
inline std::vector<std::string> clicks_started;
static inline ClickResult record_click(Str command_template, const SearchFile *file, const SearchHit *hit,
                                       const HitColumns *) {
    StrBuf buf{};
    strbuf_set(&buf, command_template);
    expand_click_command(&buf, file, hit, false);
    clicks_started.push_back(std::string(buf.data, buf.len));
    os_free(buf.data);
    return ClickResult{};
}

// A key event through the event callback, as the platform layer sends it.
static inline void send_key(u16 k, u8 action = ACTION_PRESSED) {
    InputEvent e{};
    e.type = EVENT_KEY;
    e.key = k;
    e.action = action;
    on_input_event(&e);
}

// A key pressed (or repeated) in window w, then released.
static inline void tap_key_in(Window *w, u16 code, u8 action = ACTION_PRESSED) {
    InputEvent e{};
    e.type = EVENT_KEY;
    e.window = w;
    e.key = code;
    e.action = action;
    on_input_event(&e);
    e.action = ACTION_RELEASED;
    on_input_event(&e);
}

static inline std::string field_text(const TextField &f) { return std::string(f.data, f.len); }

static inline void set_field(TextField *f, const std::string &text) { strbuf_set(f, Str{text.size(), text.data()}); }

static inline Cursor only_cursor() {
    EXPECT_EQ(ui->cursor_list.count, 1);
    return *(Cursor *)array_at(&ui->cursor_list, sizeof(Cursor), 0);
}

// Everything the frame reads, back to a quiet start: empty fields and
// stores, the query focused, no keys down, portable (no files written).
// The test holds results_lock from SetUp to TearDown (the lock is
// recursive, so the frame's own holds nest), so that a search thread left
// running by another test of the binary cannot take a request meanwhile.
struct UiTest : ::testing::Test {
    // The settings and modes a test changes, put back afterwards: the whole
    // binary runs in one process under Wine.
    struct Saved {
        bool portable, case_sensitive;
        Settings settings;
    } saved{};
    bool saved_taken = false;
    bool holding = false;
    // No test starts a real program: under Wine a missing "true" would fall
    // back to Notepad, which stays open and keeps the Wine server alive.
    ClickLaunchers real_launchers = click_launchers;
    static bool started_nothing(Str) { return true; }
    static bool started_nothing_argv(const Str *, u32) { return true; }
    static OsStartReport started_nothing_report(const Str *, u32, u32) { return OsStartReport{OS_START_RUNNING, 0}; }
    static OsStartReport opened_nothing(Str) { return OsStartReport{OS_START_RUNNING, 0}; }
    // A clock that stands still: no tooltip ever comes up over what a test
    // reads, however slowly its frames run (tests of the tips set their own).
    static u64 clock_at_rest(void) { return 0; }
    void SetUp() override {
        if (!holding) {
            os_lock_enter(&results_lock);
            holding = true;
        }
        if (!saved_taken) {
            saved = Saved{portable, ui->search_modes.case_sensitive, ui->settings};
            saved_taken = true;
        }
        // The font beside the test binary (or a system monospace font).
        if (!the_font.file_data) load_font_with_fallbacks(Str{0, nullptr});
        portable = true;
        // The interface's own state in one go: keys, cursors, scrolls, popup,
        // selection, drag, histories, queued commands, note.
        ui_state_reset();
        ui->tooltip.now_ticks = clock_at_rest;
        // No test takes the desktop's PRIMARY selection; those of it set their own.
        ui->clipboard_io.set_primary = nullptr;
        ui->clipboard_io.get_primary = nullptr;
        // The list's tests see the whole list area; the pane's show it.
        ui->preview.shown = false;
        if (!ui->saved_lists.paths.items) saved_lists_init(&ui->saved_lists, &ui->path_field, &ui->query_field, &ui->globs_field);
        empty_saved_items(&ui->saved_lists.paths);
        empty_saved_items(&ui->saved_lists.queries);
        empty_saved_items(&ui->saved_lists.globs);
        ui->saved_lists.path_is_saved = ui->saved_lists.query_is_saved = ui->saved_lists.globs_is_saved = false;
        set_field(&ui->path_field, "");
        set_field(&ui->query_field, "");
        set_field(&ui->globs_field, "");
        hit_store.count = 0;
        file_store.count = 0;
        matching_suggestion_store.count = 0;
        other_suggestion_store.count = 0;
        ui->focused_field = &ui->query_field;
        set_single_cursor(0, 0);
        search_requested = false;
        // No counts of an earlier test's search.
        search_status_reset(search_requests_taken.load());
        search_running = false;
        redraw_requested = false;
        ui->search_modes.case_sensitive = true;
        *result_scroll_locked() = 0;
        // The built-in settings, then the metrics and the commands the
        // tests draw and click with.
        ui->settings = Settings{};
        ui->settings.font_size = 14;
        ui->settings.line_height = 20;
        ui->settings.text_y_offset = 15;
        compute_scaled_metrics(96);
        ui->settings.left_click_cmd = STR_LIT("true left {trwx_row}");
        ui->settings.right_click_cmd = STR_LIT("true right {trwx_column}");
        click_launchers = {started_nothing, started_nothing_argv, started_nothing_report, opened_nothing};
    }
    void TearDown() override {
        ui_state_reset();
        search_requested = false;
        search_running = false;
        redraw_requested = false;
        hit_store.count = 0;
        file_store.count = 0;
        matching_suggestion_store.count = 0;
        other_suggestion_store.count = 0;
        portable = saved.portable;
        ui->search_modes.case_sensitive = saved.case_sensitive;
        ui->settings = saved.settings;
        compute_scaled_metrics(96);
        click_launchers = real_launchers;
        if (holding) {
            // A request this test raised may still be taken after it: with
            // no focused field and empty texts posted it then does nothing.
            ui->focused_field = nullptr;
            set_field(&ui->path_field, "");
            set_field(&ui->query_field, "");
        set_field(&ui->globs_field, "");
            post_search_order_locked();
            search_requested = false;
            holding = false;
            os_lock_leave(&results_lock);
        }
    }
};

// A UiTest whose click commands are recorded in clicks_started, not run.
struct UiClickTest : UiTest {
    UiCommandEffects real_effects{};
    void SetUp() override {
        UiTest::SetUp();
        real_effects = ui->command_effects;
        ui->command_effects.run_click = record_click;
        clicks_started.clear();
    }
    void TearDown() override {
        ui->command_effects = real_effects;
        UiTest::TearDown();
    }
};
