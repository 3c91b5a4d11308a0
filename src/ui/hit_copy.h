// Copying from the result list: Ctrl+C on a hit puts its place on the
// clipboard ("path:line:column", the path as the system writes it, the
// column in characters), Ctrl+Shift+C the hit's whole line as the file
// holds it now, and Ctrl+C on a file header the file's path; the status
// says what was copied. The texts come from pure functions (both path forms
// tested on either system); hit_copy_run reads the file and sets the
// clipboard, outside results_lock, on the interface thread.
#pragma once

#include "commands/hit_columns.h"
#include "core/buffers.h"
#include "core/path_text.h"
#include "search/shared.h"

// A hit's line is copied at most this long, windowed at the match when it
// lies further in.
enum : u64 { HIT_COPY_LINE_MAX = 64 << 10 };

// The file's path in style's form, in a new StrBuf.
StrBuf copied_path_text(Str folder, Str name, PathStyle style);
// "path:line:column" in a new StrBuf.
StrBuf copied_place_text(Str folder, Str name, i64 line, i64 char_column, PathStyle style);

enum CopiedLine : u8 {
    COPIED_LINE,         // the line whole
    COPIED_LINE_WINDOW,  // HIT_COPY_LINE_MAX bytes of a longer line
    COPIED_LINE_BINARY,  // a binary file: nothing
    COPIED_LINE_GONE,    // the file cannot be read, or no longer has the line
};
// The hit's line read again from the file at path (decoded as the search
// decodes it, without its line end), into *out.
CopiedLine copied_line_text(Str path, const SearchHit *hit, StrBuf *out);
// The hit's column in characters: from columns when known, else counted in
// the file's line (the byte column when that fails).
i64 copied_char_column(Str path, const SearchHit *hit, const HitColumns *columns);

// What a Ctrl+C or Ctrl+Shift+C on a record copies: header (its path),
// place or whole_line (a hit). folder and name are copies.
void hit_copy_run(Str folder, Str name, const SearchHit *hit, const HitColumns *columns, bool whole_line);
