// The status text at the right of the query row (what the search is doing,
// or did: its totals, the hit limit, files skipped for their size, a folder
// that is not there, or the program's latest note) and the hint in an empty
// path field. The phase also decides the running-search border. Interface
// thread only; the search side's counts are read without the lock.
#pragma once

#include "search/pattern.h"
#include "search/shared.h"
#include "ui/frame.h"
#include "ui/style.h"

enum SearchPhase {
    PHASE_IDLE,
    PHASE_SEARCHING,
    PHASE_DONE,
    PHASE_FOLDER_MISSING,
    PHASE_PATTERN_INVALID,
    PHASE_GLOB_INVALID
};

// What the status is made from, read at once.
struct StatusInputs {
    bool requested;       // a request is raised and not yet taken
    u64 taken, served;    // requests taken, and the last one finished
    u64 status_request;   // the request the counts belong to
    bool running, done, folder_missing, stopped_at_limit;
    bool pattern_invalid;
    PatternError pattern_error;  // PCRE2's message and offset, when pattern_invalid
    bool glob_invalid;
    Str invalid_glob;     // the file glob that can match nothing, when glob_invalid
    u64 lines_too_complex, files_given_up;
    bool content_search;  // the query or the file globs have the focus, and the path and query hold text
    bool files_filtered;  // the file globs leave files out
    u64 files_searched, files_with_hits, hits, files_skipped_size, files_unreadable;
    u64 folders_unopened, rule_files_cut;
    u64 files_changed;     // files whose change the answer took in last
    bool follow_given_up;  // the tree's changes are not followed (too many folders to watch)
    u64 elapsed_ms;       // of the finished search
    Str note;             // the program's note, empty unless still current
    Str note_short;       // its shorter form, empty when it has none
};
StatusInputs status_inputs_now(void);

SearchPhase search_phase(const StatusInputs *in);
// True while a request waits or is being served: the frame then asks for the
// next frame, so the counts move and the end shows at once.
bool search_pending(const StatusInputs *in);

// The status as pieces in the order they read. Each has a rank (0 for the
// one that always shows; higher ones give way first when the row is narrow)
// and may have a shorter form. The texts point into text_buffer.
enum { STATUS_PIECES_MAX = 8, STATUS_TEXT_CAP = 512 };
struct StatusPiece {
    Str text;
    Str short_text;  // empty when there is none
    UiColour colour;
    i32 rank;
};
struct StatusText {
    StatusPiece pieces[STATUS_PIECES_MAX];
    i32 count;
    char text_buffer[STATUS_TEXT_CAP];
};
void status_text_make(StatusText *out, const StatusInputs *in);

// The pieces and forms that fit in avail pixels, trying in turn: all of
// them; without rank 3 and up; with the warnings short; everything short;
// without rank 2 and up, short; only rank 0; only rank 0 short. False when
// not even that fits. With keep_messages the last two are not tried: the
// counts, the warnings and the note all stay, if only in their short forms.
struct StatusFit {
    Str texts[STATUS_PIECES_MAX];
    UiColour colours[STATUS_PIECES_MAX];
    i32 count;
    i64 width;
};
bool status_fit(const StatusText *text, i64 avail, StatusFit *out, bool keep_messages = false);

// Where the status goes in the query row: right-aligned before the row's
// toggles, beside the query when there is room for both. A long query gives
// way to it rather than hide it: the counts and messages keep their room
// while the query's text keeps at least a few characters, and the field
// scrolls within what is left of the row, up to query_right.
struct StatusPlace {
    StatusText text;  // what fit's texts point into
    StatusFit fit;
    i64 x;            // the status's left edge
    i64 query_right;  // the query text's right edge (no bound without a status)
};
void status_place(const FrameLayout *layout, Rect query_row, const StatusInputs *in, StatusPlace *out);
// Draws the status where status_place put it.
void draw_status_at(FrameLayout *layout, Rect query_row, const StatusPlace *place);
// Both in one (query_row: that row's rectangle).
void draw_status_text(FrameLayout *layout, Rect query_row, const StatusInputs *in);
// The dim hint in the empty path field (path_row: that row's rectangle).
void draw_path_hint(FrameLayout *layout, Rect path_row);
extern const Str path_hint_text;
