// The preview pane below the result list: the selected hit's file around
// the hit (read off the interface thread by a PreviewReader), its lines
// numbered, the hit's line marked, every match highlighted by the search's
// own rule; the divider that sizes it, F3 and the toggle that show and hide
// it, the keys and the wheel that scroll it, and a click on a line that
// opens the editor there. Its state lives in UiState (ui->preview);
// interface thread only.
#pragma once

#include "config/remembered_state.h"
#include "search/shared.h"
#include "ui/frame.h"
#include "ui/preview_reader.h"

enum {
    PREVIEW_SHARE_DEFAULT = 400,  // thousandths of the list area
    PREVIEW_SHARE_MIN = 50,
    PREVIEW_SHARE_MAX = 950,
    PREVIEW_MIN_LIST_ROWS = 4,    // the list keeps at least this many rows
    PREVIEW_MIN_TEXT_ROWS = 2,    // a pane with fewer text rows is not shown
    PREVIEW_REST_MS = 350,        // the pointer's rest on a hit that selects it
    PREVIEW_WAIT_MS = 8,          // a frame waits this long for a read it posted
    PREVIEW_MAX_COLS = 1024,      // columns of a line drawn at most
    PREVIEW_WHEEL_LINES = 3,
    PREVIEW_SHIFT_COLS = 8,       // columns Left and Right shift the lines by
};

struct PreviewPane {
    bool shown = true;                    // F3 and the toggle; remembered
    i32 share = PREVIEW_SHARE_DEFAULT;    // of the list area; remembered
    bool focused = false;                 // the keys scroll the file
    PreviewReader *reader = nullptr;      // made on the first read
    PreviewText text{};                   // the read shown
    u64 text_serial = 0;                  // and its serial
    u64 hit_serial = 0;                   // the read posted for the hit itself
    u64 posted_serial = 0;                // the last read posted
    bool just_posted = false;             // in this frame: it may wait a moment for the read
    bool hit_changed = false;             // the hit's read found the file changed
    // The hit shown: its record, the request it belongs to, a copy of it
    // (without its text) and its file's path (folder, then name at name_at).
    bool has_hit = false;
    i64 hit_index = -1;
    u64 hit_request = 0;
    SearchHit hit{};
    StrBuf path{};
    u64 name_at = 0;
    // The view: the line number at the top (the line's index + 1 where the
    // numbers are not known), and whether it keeps the hit in its place.
    bool follow = true;
    i64 top = 1;
    i64 shift = 0;  // columns Left and Right moved the lines by, from where the hit put them
    // What the last frame laid out: the pane's rectangle (the divider
    // included) and its text rows, for the wheel and the keys.
    Rect rect{};
    i64 rows = 0;
    i64 grab = 0;           // where on the divider a drag took hold
    bool dragging = false;  // the divider is being dragged
    // The pointer on a hit row: which record since when, and whether its
    // rest is still to select it.
    i64 hovered = -1;       // this frame's, set by the list
    i64 rest_index = -1;
    u64 rest_since = 0;
    bool rest_pending = false;
    bool rest_told = false;  // the main loop was told once that the rest is due
    i64 rest_selected = -1;  // the selection when the rest began: keys moving it end the rest
};

// Where the pane goes below the list: shown only with room for the list's
// PREVIEW_MIN_LIST_ROWS rows and its own header and PREVIEW_MIN_TEXT_ROWS.
struct PreviewGeometry {
    bool shown;
    i64 list_top;
    i64 list_bottom;  // where the list ends (the client height without the pane)
    Rect divider, header, text;
    i64 rows;         // text rows
};
PreviewGeometry preview_geometry(const UiLengths &px, i64 list_top, i64 client_width, i64 client_height,
                                 i32 line_height, bool shown, i32 share);
// The share that puts the divider's top at y (a drag), within its bounds.
i32 preview_share_for_divider(i64 y, i64 list_top, i64 client_height);

// Start-up, after remember.state is read: shown and share from it.
void preview_pane_init(void);
// What remember.state keeps of the pane now.
RememberedPane preview_remembered(void);

// The frame, before anything is drawn: a press outside the pane takes the
// keys from it.
void preview_frame_start(FrameLayout *layout);
// Under results_lock, after the list: the rest of the pointer on a hit
// selects it; the selected hit (or the first) becomes the pane's, whose
// read is posted when it changed.
void preview_follow_locked(void);
// Draws the pane (and its divider) laid out by geometry; takes a finished
// read first. Without results_lock.
void draw_preview_pane(FrameLayout *layout, const PreviewGeometry *geometry);
// The toggle in the "Files:" row (its rectangle left of the star) and the
// text's right end it leaves.
Rect preview_toggle_rect(const FrameLayout *layout, Rect row, Rect star);
void draw_preview_toggle(FrameLayout *layout, Rect row, Rect star);

// F3 anywhere; with the pane focused its scrolling keys, Escape (back to
// the hit) and Tab (back to the list); Tab from the list focuses it. True
// when the pane took the key.
bool preview_key_event(InputEvent *event);
// The wheel over the pane scrolls its file; false when the pointer (window
// pixels) is not over it.
bool preview_wheel(Point mouse, i32 wheel);
// Shows or hides the pane and remembers it (F3, the toggle).
void preview_toggle(Window *window);
// The main loop, each pass: true once when the pointer's rest on a hit is
// long enough to select it.
bool preview_rest_due(u64 now_ticks);
// Scrolls the view by lines (negative: up).
void preview_scroll(i64 lines);
// A hit whose file offset did not fit the store's 32 bits (past 2 GiB):
// the pane cannot find its place.
bool preview_hit_place_unknown(const SearchHit *hit);
// Tests: waits up to ms for the read last posted and takes it.
bool preview_settle(u32 ms);
