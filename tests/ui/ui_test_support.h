// Helpers for the interface tests: a clean interface state per test, event
// records as the platform layer builds them, a clipboard in memory and
// recorders for the callback's effects on the window and the desktop.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "config/portable.h"
#include "config/saved_lists.h"
#include "core/text.h"
#include "search/shared.h"
#include "test_support.h"
#include "ui/clipboard_ops.h"
#include "ui/field_rows.h"
#include "ui/frame.h"
#include "ui/input.h"
#include "ui/interact.h"
#include "ui/result_selection.h"
#include "ui/text_field.h"
#include "ui/ui_commands.h"
#include "ui/ui_state.h"

inline bool operator==(const Cursor &a, const Cursor &b) { return a.anchor == b.anchor && a.caret == b.caret; }
inline std::ostream &operator<<(std::ostream &os, const Cursor &c) {
    return os << "[" << c.anchor << "," << c.caret << "]";
}

namespace ui_test {

struct Recorded {
    std::vector<std::string> opened;
    OsStartReport open_report{OS_START_RUNNING, 0};  // what the desktop answers an open
    struct Move {
        Window *window;
        i64 x, y, width, height;
        bool client_area;
    };
    std::vector<Move> moves;
    int saves = 0;
    int draws = 0;
    std::vector<std::string> accepted;
    bool has_clipboard = false;  // false: the clipboard holds no text
    std::string clipboard;
    int clipboard_sets = 0;
};
inline Recorded recorded;

inline OsStartReport record_open(Str path) {
    recorded.opened.push_back(from_str(path));
    return recorded.open_report;
}
inline void record_move(Window *w, i64 x, i64 y, i64 width, i64 height, bool client_area) {
    recorded.moves.push_back({w, x, y, width, height, client_area});
}
inline void record_save(Window *) { recorded.saves++; }
inline void record_draw(Window *) { recorded.draws++; }
inline void record_accept(Str text) { recorded.accepted.push_back(from_str(text)); }
// The monitor a test puts under every point (none: windows are not fitted).
inline Monitor *test_monitor = nullptr;
inline Monitor *fake_monitor_at(i32, i32) { return test_monitor; }
inline void fake_set_text(Str text) {
    recorded.has_clipboard = true;
    recorded.clipboard = from_str(text);
    recorded.clipboard_sets++;
}
inline Str fake_get_text(void) {
    if (!recorded.has_clipboard || recorded.clipboard.empty()) return Str{0, nullptr};
    char *p = (char *)os_alloc(recorded.clipboard.size() + 1);
    memcpy(p, recorded.clipboard.data(), recorded.clipboard.size() + 1);
    return Str{recorded.clipboard.size(), p};
}

inline std::string text_of(const TextField &f) { return std::string(f.data, f.len); }

inline void set_field(TextField *f, const std::string &text) { strbuf_set(f, to_str(text)); }

inline std::vector<Cursor> cursors() {
    std::vector<Cursor> out;
    for (i64 i = 0; i < ui->cursor_list.count; i++) out.push_back(*cursor_at(i));
    return out;
}

inline void set_cursors(const std::vector<Cursor> &list) {
    ui->cursor_list.count = 0;
    for (const Cursor &c : list) array_push(&ui->cursor_list, sizeof(Cursor), &c);
}

inline void push_str(DynArray *store, const char *text) {
    Str s = str_cstr(text);
    array_push(store, sizeof(Str), &s);
}

inline InputEvent key_event(u16 key, u8 action = ACTION_PRESSED) {
    InputEvent e{};
    e.type = EVENT_KEY;
    e.action = action;
    e.key = key;
    return e;
}

inline InputEvent char_event(u32 character) {
    InputEvent e{};
    e.type = EVENT_CHARACTER;
    e.character = character;
    return e;
}

inline void send(InputEvent e) { on_input_event(&e); }
inline void press(u16 key) { send(key_event(key, ACTION_PRESSED)); }
inline void release(u16 key) { send(key_event(key, ACTION_RELEASED)); }
inline void tap(u16 key) {
    press(key);
    release(key);
}
inline void type_text(const std::string &ascii) {
    for (unsigned char c : ascii) send(char_event(c));
}
// A key pressed while modifiers are held, then everything released.
inline void chord(std::initializer_list<u16> modifiers, u16 key) {
    for (u16 m : modifiers) press(m);
    tap(key);
    for (u16 m : modifiers) release(m);
}

// Every test starts with empty fields, the query focused with one cursor at
// 0, no keys down, empty stores and lowered flags, portable mode (no files
// written) and recorders in place of the window and desktop services.
// The test holds results_lock from SetUp to TearDown (the lock is recursive,
// so the interface's own holds nest): a search thread left running by
// another test of the same binary then cannot take the requests this test
// raises and clear the flags or stores it checks. A test with a thread of
// its own that takes the lock says so with holds_lock() false.
struct UiTest : ::testing::Test {
    virtual bool holds_lock() const { return true; }
    bool holding = false;
    // A test may call SetUp again to start over; the lock is taken once.
    void SetUp() override {
        if (holds_lock() && !holding) {
            os_lock_enter(&results_lock);
            holding = true;
        }
        // The interface's own state in one go: keys, cursors, scrolls, popup,
        // selection, drag, histories, queued commands, note, real services.
        ui_state_reset();
        if (!ui->saved_lists.paths.items) saved_lists_init(&ui->saved_lists, &ui->path_field, &ui->query_field, &ui->globs_field);
        recorded = Recorded{};
        ui->input_effects = {record_open, record_move, record_save, record_draw, record_accept, fake_monitor_at};
        test_monitor = nullptr;
        ui->clipboard_io = {fake_set_text, fake_get_text};
        set_field(&ui->path_field, "");
        set_field(&ui->query_field, "");
        set_field(&ui->globs_field, "");
        ui->focused_field = &ui->query_field;
        set_single_cursor(0, 0);
        file_store.count = hit_store.count = 0;
        matching_suggestion_store.count = other_suggestion_store.count = 0;
        redraw_requested = search_requested = false;
        *result_scroll_locked() = 0;
        portable = true;
    }
    void TearDown() override {
        ui_state_reset();
        portable = false;
        // A request this test raised may still be taken after it: with no
        // focused field and empty texts it then does nothing.
        os_lock_enter(&results_lock);
        ui->focused_field = nullptr;
        set_field(&ui->path_field, "");
        set_field(&ui->query_field, "");
        set_field(&ui->globs_field, "");
        search_requested = false;
        os_lock_leave(&results_lock);
        if (holding) {
            holding = false;
            os_lock_leave(&results_lock);
        }
    }
};

}  // namespace ui_test
