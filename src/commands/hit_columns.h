// A hit's column in the units editors count: bytes (the search's own
// column), code points, UTF-16 code units; each 1-based. Pure functions;
// any thread. The click runner fills {trwx_char_column} and
// {trwx_utf16_column} from them.
#pragma once

#include "core/base.h"
#include "search/shared.h"

struct HitColumns {
    bool known;  // false: the char and UTF-16 columns fall back to the byte column
    i32 byte, chars, utf16;
};

// Code points and UTF-16 units of UTF-8 text; each byte that starts no
// valid sequence counts as one of each (it shows as one replacement mark).
void utf8_text_units(Str text, i64 *code_points, i64 *utf16_units);

// From the hit's own text, when it is its whole line trimmed (not a window
// of it) and the match begins at byte match_in_text of it: the bytes trimmed
// off the front are spaces and tabs, one unit each.
HitColumns hit_columns_from_text(Str text, i64 match_in_text, i32 byte_column);

// From the file's bytes as they are now (a windowed long line, whose start
// the hit text does not hold): the line's start is found back from the
// match's file offset; a UTF-16 file is counted in its own units. Not known
// when the bytes no longer fit the hit (the file changed).
HitColumns hit_columns_from_file(const u8 *data, u64 size, const SearchHit *hit);
