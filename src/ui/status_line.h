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

enum SearchPhase { PHASE_IDLE, PHASE_SEARCHING, PHASE_DONE, PHASE_FOLDER_MISSING, PHASE_PATTERN_INVALID };

// What the status is made from, read at once.
struct StatusInputs {
    bool requested;       // a request is raised and not yet taken
    u64 taken, served;    // requests taken, and the last one finished
    u64 status_request;   // the request the counts belong to
    bool running, done, folder_missing, stopped_at_limit;
    bool pattern_invalid;
    PatternError pattern_error;  // PCRE2's message and offset, when pattern_invalid
    u64 lines_too_complex, files_given_up;
    bool content_search;  // the query or the file globs have the focus, and the path and query hold text
    bool files_filtered;  // the file globs leave files out
    u64 files_searched, files_with_hits, hits, files_skipped_size, files_unreadable;
    u64 folders_unopened, rule_files_cut;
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
// only rank 0; only rank 0 short. False when not even that fits.
struct StatusFit {
    Str texts[STATUS_PIECES_MAX];
    UiColour colours[STATUS_PIECES_MAX];
    i32 count;
    i64 width;
};
bool status_fit(const StatusText *text, i64 avail, StatusFit *out);

// Draws the status in the query row (query_row: that row's rectangle),
// right-aligned before the case toggle and never over the query's text.
void draw_status_text(FrameLayout *layout, Rect query_row, const StatusInputs *in);
// The dim hint in the empty path field (path_row: that row's rectangle).
void draw_path_hint(FrameLayout *layout, Rect path_row);
extern const Str path_hint_text;
