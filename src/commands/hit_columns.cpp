#include "commands/hit_columns.h"

#include "core/utf8.h"
#include "search/text_decode.h"

void utf8_text_units(Str text, i64 *code_points, i64 *utf16_units) {
    i64 cp = 0, units = 0;
    const u8 *p = (const u8 *)text.data;
    for (u64 i = 0; i < text.len;) {
        Utf8Char c = utf8_decode(p + i, text.len - i);
        cp++;
        units += c.code >= 0x10000 ? 2 : 1;
        i += c.len;
    }
    *code_points = cp;
    *utf16_units = units;
}

HitColumns hit_columns_from_text(Str text, i64 match_in_text, i32 byte_column) {
    HitColumns c{false, byte_column, byte_column, byte_column};
    // A line's first byte (a header click) is the first of every unit.
    if (byte_column == 1) return HitColumns{true, 1, 1, 1};
    i64 trimmed = (i64)byte_column - 1 - match_in_text;
    if (match_in_text < 0 || (u64)match_in_text > text.len || trimmed < 0) return c;
    i64 cp, units;
    utf8_text_units(Str{(u64)match_in_text, text.data}, &cp, &units);
    c.known = true;
    c.chars = (i32)(trimmed + cp + 1);
    c.utf16 = (i32)(trimmed + units + 1);
    return c;
}

static u32 unit_at(const u8 *p, bool big_endian) { return big_endian ? (u32)p[0] << 8 | p[1] : (u32)p[1] << 8 | p[0]; }

HitColumns hit_columns_from_file(const u8 *data, u64 size, const SearchHit *hit) {
    HitColumns c{false, hit->column, hit->column, hit->column};
    if (hit->byte_offset < 0 || hit->column < 1 || (u64)hit->byte_offset > size) return c;
    u64 match = (u64)hit->byte_offset;
    TextEncoding enc = text_encoding_of(data, size);
    if (enc == TEXT_UTF16_LE || enc == TEXT_UTF16_BE) {
        bool be = enc == TEXT_UTF16_BE;
        if (match < 2 || (match & 1)) return c;
        // Back from the match to the unit after the line feed (or the mark).
        u64 start = match;
        while (start > 2 && unit_at(data + start - 2, be) != 0x000A) start -= 2;
        i64 cp = 0, units = 0;
        for (u64 i = start; i < match; i += 2) {
            u32 u = unit_at(data + i, be);
            units++;
            // A pair is one code point; a lone surrogate is one of its own.
            bool pair = u >= 0xD800 && u <= 0xDBFF && i + 2 < match &&
                        (unit_at(data + i + 2, be) & 0xFC00) == 0xDC00;
            if (pair) {
                units++;
                i += 2;
            }
            cp++;
        }
        c.known = true;
        c.chars = (i32)(cp + 1);
        c.utf16 = (i32)(units + 1);
        return c;
    }
    // Bytes (a UTF-8 mark is not part of the first line): the column says
    // where the line starts; no line feed may lie between.
    u64 before = (u64)hit->column - 1;
    if (before > match) return c;
    Str prefix{before, (const char *)data + (match - before)};
    if (before && memchr(prefix.data, '\n', before)) return c;
    i64 cp, units;
    utf8_text_units(prefix, &cp, &units);
    c.known = true;
    c.chars = (i32)(cp + 1);
    c.utf16 = (i32)(units + 1);
    return c;
}
