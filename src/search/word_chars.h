// Whole words: which characters are word characters (Unicode letters,
// decimal digits and the underscore) and whether a match stands between
// characters that are not. Pure functions over bytes, safe on any thread;
// the scanners and the result list's highlight use them.
#pragma once

#include "core/base.h"

bool is_word_char(u32 code);

// Whether the match [pos, pos + len) inside the line [start, end) of data
// has no word character right before it or right after it. The characters
// around it are decoded as UTF-8; a byte that starts or ends no valid
// sequence is no word character.
bool word_bounded(const u8 *data, u64 start, u64 end, u64 pos, u64 len);

// The first occurrence of query (lower-cased, ASCII A to Z only, when
// case_sensitive is false) that starts at or after from and ends by end:
// its offset in *pos.
bool next_literal(const u8 *data, u64 end, u64 from, Str query, bool case_sensitive, u64 *pos);

// The first occurrence of query (lower-cased, ASCII A to Z only, when
// case_sensitive is false) that starts at or after from, ends by end and is
// word_bounded in the line [start, end): its offset in *pos.
bool next_word_literal(const u8 *data, u64 start, u64 end, u64 from, Str query, bool case_sensitive, u64 *pos);
