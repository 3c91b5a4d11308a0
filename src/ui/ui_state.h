// The interface's own state in one value, as an immediate-mode interface
// keeps its context: the settings start-up loaded, the window and the text
// metrics for its DPI, the three fields with their focus and the search
// toggles, the key table, the cursors and the fields' histories, the
// scrolls, the popup, the list's selection, the drag, the queued commands,
// the note and the seams through which it reaches the desktop. ui/ (and
// start-up in app/) alone reads and writes it, on the interface thread;
// start-up makes it (ui_state_create) and sets `ui`. The search thread sees
// only what the interface posts with each request (posted_order,
// search/shared.h), beside the stores and the flags.
#pragma once

#include "config/remembered_state.h"
#include "config/saved_lists.h"
#include "config/settings.h"
#include "core/dpi.h"
#include "core/fit.h"
#include "ui/clipboard_ops.h"
#include "ui/field_text.h"
#include "ui/input.h"
#include "ui/tooltip.h"
#include "ui/match_rule.h"
#include "ui/preview_pane.h"
#include "ui/ui_commands.h"

// Where the run of typed characters that the newest undo step covers
// stands (typing_run_goes_on has the rule).
struct TypingRun {
    bool open;         // the last recorded step was typed characters
    bool after_space;  // the last character typed was a space
    u64 last_us;       // when it was typed
    i32 caret;         // where it left the caret
};

// One field's undo and redo steps (FieldSnapshot records, the newest last).
struct FieldHistory {
    DynArray undo, redo;
    TypingRun run;
};

enum { FIELD_COUNT = 3 };

struct UiState {
    // What start-up made; ui_state_reset keeps these. The settings are read
    // once (load_settings) and stay as read while the program runs.
    Settings settings;
    Window *window;
    i32 font_size_px, line_height_px, text_y_offset_px;  // the settings at the window's DPI

    // The three fields (FIELD_CAP room at first, fields_init), the one with
    // the keyboard (&path_field, &query_field, &globs_field or null) and the
    // toggles.
    // The interface thread alone touches them (its edits hold results_lock
    // with the stores they are shown beside); what a search needs of them
    // is posted with each request (post_search_order_locked).
    TextField path_field, query_field;
    TextField globs_field;  // the file globs ("Files:"): which files a content search reads
    TextField *focused_field;
    SearchToggles search_modes;
    // The saved paths, queries and globs with their marks (config/saved_lists.h),
    // which start-up gives to saved_lists_init.
    SavedLists saved_lists;

    // Input: the key table and what changed in this frame.
    KeyState keys[KEY_COUNT];
    DynArray changed_keys;   // u16 codes, room for CHANGED_KEYS_CAP at first
    bool changed_keys_lost;  // changed_keys could not grow: the next frame clears every edge
    bool left_press_was_double;   // the last left press completed a double click
    bool right_press_was_double;  // the same for the right button
    u32 active_id;           // the thing being dragged (0 none)

    // The fields: the focused one's cursors (Cursor), and one history each
    // (field_index: 0 path, 1 query, 2 file globs) with how far its text is
    // scrolled left, in pixels.
    DynArray cursor_list;
    FieldHistory histories[FIELD_COUNT];
    i64 field_scroll[FIELD_COUNT];

    // The saved-list popup, the suggestions and the result list.
    bool saved_list_open;
    i64 popup_scroll;       // first entry the popup shows
    i64 suggestion_scroll;  // first suggestion shown
    // The suggestion Up and Down moved to (matching then other, -1 none),
    // and the request whose suggestions it counts in: a new request's
    // suggestions start unchosen. reveal: scroll it into view once.
    i64 suggestion_chosen;
    u64 suggestion_chosen_request;
    bool suggestion_reveal;
    bool list_focused;      // the keyboard is in the result list
    MatchRule highlight;    // what the hit rows highlight, for the current query and modes
    i64 list_rows_shown;    // rows the list showed in the last frame (at least 1)
    i64 selected;           // the selected record in hit_store, -1 none
    u64 selected_request;   // the request the selection belongs to
    u64 selected_edit;      // the update of its rows it was last placed for (row_moves.edit)
    i64 thumb_grab_offset;  // where on the scroll thumb the drag took hold
    // The first record of hit_store the list shows, and the request taken
    // when it was set; read and written through result_scroll_locked.
    i64 result_scroll;
    u64 result_scroll_request;
    u64 result_scroll_edit;  // as selected_edit, for the scroll

    // The preview pane below the list.
    PreviewPane preview;

    // What the frame decided, done after it (UiCommand), and the note.
    DynArray commands;
    StrBuf note, note_short;  // the note and its shorter form
    // The last click (or Escape) whose opener still ran when it returned:
    // its note comes when the opener's word does (click_note_follow_up).
    ClickResult watched_click;
    u64 note_request;
    u64 note_ticks;            // when it was set (os_now_ticks)
    bool note_expiry_pending;  // its time has not run out yet (or was not yet acted on)
    bool note_from_click;      // the note tells a click's outcome: the next click replaces or clears it
    // The window's title (ui/window_title.h) and the path text it was made for.
    StrBuf title_text, title_path;
    bool title_made;
    // The window's size from before a DPI change cut it (core/fit.h).
    DpiSizeMemory dpi_size;

    // The tip of the toggle or label the pointer rests on, with its clock.
    TooltipState tooltip;

    // Where the interface reaches the world; tests put recorders here.
    InputEffects input_effects;
    ClipboardIo clipboard_io;
    u64 primary_mark;  // the selection last offered as PRIMARY (0: none since)
    UiCommandEffects command_effects;
};

// The interface state everything in ui/ works on. Before start-up sets its
// own it points at a fresh one, so tools and tests can draw without start-up.
extern UiState *ui;

// A fresh state on the heap: nothing scrolled, open or selected, the real
// services, the default metrics; its cursor list is made at start-up's turn
// for it (cursor_list_init). Null when the heap has no room.
UiState *ui_state_create(void);
// The three fields, empty, with their initial room (start-up, and tests once).
void fields_init(void);
// A field's place among the interface's own records of it (histories,
// field_scroll): 0 path, 1 query (and anything else), 2 file globs.
int field_index(const TextField *field);
// Back to a fresh state, releasing what the old one held, with an empty
// cursor list; the settings, the window, the metrics, the fields' texts,
// their focus, the toggles and the saved lists stay.
void ui_state_reset(void);

// The result list's scroll, back at 0 once the search thread has taken a
// new request since it was last set (the stores were emptied then, so the
// new results show from the top). The caller holds results_lock, under which
// requests are taken.
i64 *result_scroll_locked(void);

// Recomputes the text metrics from the settings for a DPI (start-up, DPI
// changes, resizes).
void compute_scaled_metrics(i32 dpi);
