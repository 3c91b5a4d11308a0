// The text of a file around one of its hits, as the preview pane shows it:
// only a bounded window of the file is read, decoded as the search decodes
// it (UTF-8, UTF-16 after its mark), cut into numbered lines, and checked
// against the hit (a changed or vanished file says so). Also the shown form
// of a line: tabs expanded to tab stops and a long line windowed by columns.
// Pure functions over a caller-owned PreviewText; any thread, one
// PreviewText per thread.
#pragma once

#include "core/buffers.h"
#include "search/text_decode.h"

enum PreviewStatus : u8 {
    PREVIEW_NONE,        // nothing read yet
    PREVIEW_TEXT,        // lines around the spot
    PREVIEW_BINARY,      // a binary file: where its match is, no text
    PREVIEW_GONE,        // the file is not there any more
    PREVIEW_UNREADABLE,  // there, but it cannot be read
};

// Where in the file the preview is anchored: a hit's match (its line, file
// offset and byte column), or the start of a line (column 1).
struct PreviewSpot {
    u64 line;    // 1-based; 0 when not known
    u64 offset;  // file offset of a byte of that line: the match, or the line's first byte
    u64 column;  // 1-based byte column of offset in its line's text; 0 when not known
};

// Whether a line's text holds the hit's match at byte at: the search's own
// rule, which the caller owns. Null asks nothing beyond the column.
typedef bool (*PreviewMatchFn)(void *context, Str line, u64 at);

struct PreviewOptions {
    u64 budget;  // bytes of the file read at most around the spot
    bool binary_as_text = false;  // a file with a NUL is shown as text (binary_files text)
    PreviewMatchFn holds_match = nullptr;
    void *context = nullptr;
};
enum : u64 {
    PREVIEW_BUDGET = 256 << 10,
    // A changed file's line is looked for from the file's start this far at
    // most; beyond, its text shows around the old offset without numbers.
    PREVIEW_RECOUNT_MAX = 64 << 20,
};

struct PreviewLine {
    u64 number;       // 1-based; 0 when not known
    u64 file_offset;  // where the line's first held byte is in the file
    u64 text_at;      // its bytes in PreviewText::text, without the line feed and a CR before it
    u64 text_len;
    bool cut_before;  // the window starts inside it: its start is not held
    bool cut_after;   // the window ends inside it
};

// The result and the buffers it reuses from read to read (raw only grows).
struct PreviewText {
    PreviewStatus status;
    TextEncoding encoding;
    bool changed;     // the anchor's line no longer holds the hit's match
    u64 file_size;
    DynArray lines;   // PreviewLine, in file order
    i64 anchor;       // index in lines of the spot's line; -1 none
    u64 anchor_at;    // the spot's byte in that line's text
    bool at_start;    // lines begin with the file's first line
    bool at_end;      // and end with its last
    u64 binary_offset;  // PREVIEW_BINARY: the match's offset, as the hit says
    const u8 *text;   // the decoded window the lines point into (raw or decoded below)
    u8 *raw;
    u64 raw_cap;
    DecodeBuffer decoded;
};
void preview_text_free(PreviewText *preview);
static inline const PreviewLine *preview_line(const PreviewText *p, i64 i) {
    return (const PreviewLine *)array_at(&p->lines, sizeof(PreviewLine), i);
}
static inline Str preview_line_text(const PreviewText *p, const PreviewLine *l) {
    return Str{l->text_len, (const char *)p->text + l->text_at};
}

// Reads the window around spot from the file at path into out (its lines
// replaced). False only when memory ran out (status UNREADABLE then); a
// missing, unreadable or binary file is a status, not a failure.
bool preview_read(Str path, PreviewSpot spot, const PreviewOptions &options, PreviewText *out);

// The display column (0-based) of byte at of text: code points count one,
// a tab moves to the next multiple of tab_width (at least 1).
u64 preview_column_of(Str text, u64 at, u32 tab_width);
// The byte of text whose character covers display column col (text.len when
// the line is shorter).
u64 preview_byte_at_column(Str text, u64 col, u32 tab_width);

// The shown form of a line: from display column skip on, at most max_cols
// columns, tabs expanded to spaces, into out (cap bytes); its length. For
// each of the n ascending byte offsets in marks (within text), shown_marks
// gets its offset in the shown text (0 before skip, the length past the end).
u64 preview_shown_text(Str text, u32 tab_width, u64 skip, u64 max_cols, char *out, u64 cap, const u64 *marks,
                       u64 *shown_marks, u64 n);
