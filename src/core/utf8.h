// Decoding UTF-8 for the places that need code points (text drawing) and
// cutting UTF-8 text without splitting a code point (hit texts).
// Header-only, pure functions; any thread.
#pragma once

#include "core/base.h"

enum : u32 { UTF8_REPLACEMENT = 0xFFFD };

struct Utf8Char {
    u32 code;  // UTF8_REPLACEMENT for a byte that starts no valid sequence
    u32 len;   // bytes taken: 1 to 4, always 1 for an invalid byte
    bool valid;
};

// The code point at data[0] of avail (> 0) bytes. Overlong forms,
// surrogates, codes past U+10FFFF and sequences cut short are invalid: the
// first byte alone is taken, so each bad byte stands for itself.
static inline Utf8Char utf8_decode(const u8 *data, u64 avail) {
    u32 b0 = data[0];
    if (b0 < 0x80) return Utf8Char{b0, 1, true};
    u32 len = 0, code = 0, min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) len = 2, code = b0 & 0x1F, min = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF) len = 3, code = b0 & 0x0F, min = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF4) len = 4, code = b0 & 0x07, min = 0x10000;
    if (len == 0 || avail < len) return Utf8Char{UTF8_REPLACEMENT, 1, false};
    for (u32 i = 1; i < len; i++) {
        u32 b = data[i];
        if ((b & 0xC0) != 0x80) return Utf8Char{UTF8_REPLACEMENT, 1, false};
        code = code << 6 | (b & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return Utf8Char{UTF8_REPLACEMENT, 1, false};
    return Utf8Char{code, len, true};
}

// The largest length up to max (max <= len) at which text of len bytes can
// be cut without ending inside a valid UTF-8 sequence. Invalid bytes are
// single characters of their own, so a cut beside them stays where it is.
static inline u64 utf8_cut(const u8 *data, u64 len, u64 max) {
    if (max >= len) return len;
    // A sequence the cut splits starts at most three bytes before it.
    for (u64 back = 1; back <= 3 && back <= max; back++) {
        u64 start = max - back;
        u8 b = data[start];
        if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        if (b < 0x80) return max;
        Utf8Char c = utf8_decode(data + start, len - start);
        return c.valid && start + c.len > max ? start : max;
    }
    return max;
}
