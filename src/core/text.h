// Text operations on Str and StrBuf, path clean-up, decimal reading and the
// byte-level rules (whitespace set, ASCII folding, UTF-8 lead bytes).
// Safe on any thread; join_texts uses frame_arena.
#pragma once

#include "core/buffers.h"

// The program's whitespace set: space, tab, CR, LF.
static inline bool is_whitespace(u8 c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// A to Z become a to z; every other byte is kept.
static inline u8 ascii_fold(u8 c) { return (u8)(c - 'A') < 26 ? (u8)(c | 0x20) : c; }

void strbuf_set(StrBuf *b, Str text);
void strbuf_append(StrBuf *b, u64 len, const void *src);
void strbuf_insert(StrBuf *b, u64 pos, u64 len, const void *src);
void strbuf_insert_int(StrBuf *b, u64 pos, i64 value);
// New heap buffer: capacity 8 doubled up to the length.
StrBuf strbuf_from_str(Str text);

// Joins a list ended by an entry with null data into one NUL-terminated block
// of frame_arena. Empty Str with null data when the arena is exhausted.
Str join_texts(const Str *list);
// The same, in any arena.
Str arena_join_texts(struct Arena *arena, const Str *list);
// NUL-terminated copy in arena (empty with null data on failure).
Str arena_copy(struct Arena *arena, Str text);

// Rewrites the bytes in place (tab, CR, LF, quote to space; backslash to
// slash), drops leading spaces, then trailing spaces and trailing slashes
// unless the flags keep them. Returns a view into the same bytes. The other
// rules on a path's shape are in path_text.h.
Str clean_path_text(char *data, u64 len, bool keep_trailing_slash, bool keep_trailing_space);
static inline Str clean_path_text(StrBuf *b, bool keep_trailing_slash, bool keep_trailing_space) {
    return clean_path_text(b->data, b->len, keep_trailing_slash, keep_trailing_space);
}

// Decimal fraction without exponent; stops at the first foreign byte.
f64 parse_real(Str text);
// A size in bytes as the settings file and the scan tool take it: a sum of
// terms, each a decimal count with an optional "-" before it and an
// optional unit after it (K, M, G or T, powers of 1000, in any case, with an
// optional B), spaces between ("10M", "1G 500M", "64kb"). Saturates instead
// of overflowing. *exact, when given, is false unless the whole text is such
// a sum: an unknown unit byte, or text after the last term, is stepped over
// then (the settings file's lenience) but makes a command line's value wrong.
i64 parse_byte_size(Str text, bool *exact = nullptr);

// Length of the UTF-8 sequence a lead byte starts (1 for continuation bytes).
static inline u32 utf8_step(u8 b) {
    if (b < 0xC0) return 1;
    if (b < 0xE0) return 2;
    if (b < 0xF0) return 3;
    if (b < 0xF8) return 4;
    if (b < 0xFC) return 5;
    if (b < 0xFE) return 6;
    return b == 0xFE ? 7 : 8;
}

// UTF-16 bytes (little-endian unless big_endian; an odd last byte is
// dropped) as UTF-8 in a new heap buffer; an unpaired surrogate becomes
// U+FFFD. Null data when out of memory.
StrBuf utf16_to_utf8(const u8 *bytes, u64 len, bool big_endian);
