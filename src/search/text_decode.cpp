#include "search/text_decode.h"

#include "platform/os.h"

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define TEXT_DECODE_SSE2 1
#endif

TextEncoding text_encoding_of(const u8 *data, u64 size) {
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) return TEXT_UTF8_BOM;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) return TEXT_UTF16_LE;
    if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) return TEXT_UTF16_BE;
    return TEXT_BYTES;
}

bool text_is_binary(const u8 *data, u64 size) {
    return size && memchr(data, 0, size < BINARY_CHECK_BYTES ? size : BINARY_CHECK_BYTES) != nullptr;
}

void decode_buffer_free(DecodeBuffer *buffer) {
    os_free(buffer->data);
    *buffer = DecodeBuffer{};
}

static u32 unit_at(const u8 *p, bool big_endian) {
    return big_endian ? ((u32)p[0] << 8 | p[1]) : ((u32)p[1] << 8 | p[0]);
}

// The code point starting at data[i] (i + 1 < size) and the bytes it takes.
static u32 code_point_at(const u8 *data, u64 size, u64 i, bool big_endian, u64 *taken) {
    u32 u = unit_at(data + i, big_endian);
    *taken = 2;
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < size) {
        u32 low = unit_at(data + i + 2, big_endian);
        if (low >= 0xDC00 && low < 0xE000) {
            *taken = 4;
            return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    if (u >= 0xD800 && u < 0xE000) return 0xFFFD;
    return u;
}

static u64 utf8_length(u32 cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

static u8 *put_utf8(u8 *o, u32 cp) {
    if (cp < 0x80) {
        *o++ = (u8)cp;
    } else if (cp < 0x800) {
        *o++ = (u8)(0xC0 | cp >> 6);
        *o++ = (u8)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *o++ = (u8)(0xE0 | cp >> 12);
        *o++ = (u8)(0x80 | ((cp >> 6) & 0x3F));
        *o++ = (u8)(0x80 | (cp & 0x3F));
    } else {
        *o++ = (u8)(0xF0 | cp >> 18);
        *o++ = (u8)(0x80 | ((cp >> 12) & 0x3F));
        *o++ = (u8)(0x80 | ((cp >> 6) & 0x3F));
        *o++ = (u8)(0x80 | (cp & 0x3F));
    }
    return o;
}

// Of the sixteen code units (32 bytes) at p, how many in a row from the
// first are below 0x80; their bytes are written at o (and up to sixteen
// more bytes after them, which the caller writes over).
static u64 ascii_units16(const u8 *p, bool big_endian, u8 *o) {
#if TEXT_DECODE_SSE2
    __m128i a = _mm_loadu_si128((const __m128i *)p);
    __m128i b = _mm_loadu_si128((const __m128i *)(p + 16));
    if (big_endian) {
        a = _mm_or_si128(_mm_slli_epi16(a, 8), _mm_srli_epi16(a, 8));
        b = _mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8));
    }
    const __m128i high = _mm_set1_epi16((short)0xFF80), zero = _mm_setzero_si128();
    __m128i ascii = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(a, high), zero),
                                    _mm_cmpeq_epi16(_mm_and_si128(b, high), zero));
    u32 mask = (u32)_mm_movemask_epi8(ascii);
    _mm_storeu_si128((__m128i *)o, _mm_packus_epi16(a, b));
    return (u64)__builtin_ctz(~mask);  // bit 16 is always clear
#else
    u64 w[4];
    memcpy(w, p, sizeof(w));
    // In either byte order an ASCII unit is a zero byte and one below 0x80.
    const u64 mask = big_endian ? 0x80FF80FF80FF80FFull : 0xFF80FF80FF80FF80ull;
    u64 k = 0;
    for (; k < 4 && !(w[k] & mask); k++) {
        u64 v = big_endian ? w[k] >> 8 : w[k];
        u32 four = (u32)((v & 0xFF) | (v >> 8 & 0xFF00) | (v >> 16 & 0xFF0000) | (v >> 24 & 0xFF000000));
        memcpy(o + 4 * k, &four, 4);
    }
    u64 n = 4 * k;
    if (k < 4)
        while (n < 16 && unit_at(p + 2 * n, big_endian) < 0x80) {
            o[n] = (u8)unit_at(p + 2 * n, big_endian);
            n++;
        }
    return n;
#endif
}

// The decoding loop for one byte order, the order fixed at compile time so
// the unit by unit path has no test of it. Returns the end of the output.
template <bool BIG_ORDER>
static u8 *decode_units(const u8 *data, u64 size, u8 *o) {
    u64 i = 0;
    while (i + 1 < size) {
        u64 run = 16;  // bytes of units to take one by one
        if (i + 32 <= size) {
            u64 k = ascii_units16(data + i, BIG_ORDER, o);
            i += 2 * k;
            o += k;
            if (k == 16) continue;
            // Text without ASCII goes unit by unit for longer.
            if (k == 0) run = 64;
        }
        // Pairs and lone surrogates take the general way.
        for (u64 until = i + run; i + 1 < size && i < until;) {
            u32 u = BIG_ORDER ? (u32)data[i] << 8 | data[i + 1] : (u32)data[i + 1] << 8 | data[i];
            if (u < 0x80) {
                *o++ = (u8)u;
            } else if (u < 0x800) {
                o[0] = (u8)(0xC0 | u >> 6);
                o[1] = (u8)(0x80 | (u & 0x3F));
                o += 2;
            } else if (u < 0xD800 || u >= 0xE000) {
                o[0] = (u8)(0xE0 | u >> 12);
                o[1] = (u8)(0x80 | ((u >> 6) & 0x3F));
                o[2] = (u8)(0x80 | (u & 0x3F));
                o += 3;
            } else {
                u64 taken;
                o = put_utf8(o, code_point_at(data, size, i, BIG_ORDER, &taken));
                i += taken;
                continue;
            }
            i += 2;
        }
    }
    if (i < size) o = put_utf8(o, 0xFFFD);
    return o;
}

bool decode_utf16(const u8 *data, u64 size, bool big_endian, DecodeBuffer *out) {
    // Each two bytes give at most three, an odd last byte three.
    u64 need = size / 2 * 3 + 3 + FILE_PADDING;
    if (need > out->cap) {
        u8 *p = (u8 *)os_realloc(out->data, need);
        if (!p) return false;
        out->data = p;
        out->cap = need;
    }
    u8 *o = big_endian ? decode_units<true>(data, size, out->data) : decode_units<false>(data, size, out->data);
    out->size = (u64)(o - out->data);
    memset(o, 0, FILE_PADDING);
    return true;
}

u64 utf16_whole_lines(const u8 *data, u64 size, bool big_endian) {
    u64 lo = big_endian ? 1 : 0;
    for (u64 i = size & ~(u64)1; i >= 2; i -= 2)
        if (data[i - 2 + lo] == '\n' && data[i - 1 - lo] == 0) return i;
    return 0;
}
u64 utf16_whole_code_points(const u8 *data, u64 size, bool big_endian) {
    u64 n = size & ~(u64)1;
    if (n >= 2) {
        u32 u = unit_at(data + n - 2, big_endian);
        if (u >= 0xD800 && u < 0xDC00) n -= 2;
    }
    return n;
}
u64 utf16_decoded_length(const u8 *data, u64 size, bool big_endian) {
    u64 len = 0, i = 0;
    while (i + 1 < size) {
        u64 taken;
        len += utf8_length(code_point_at(data, size, i, big_endian, &taken));
        i += taken;
    }
    return i < size ? len + 3 : len;
}

bool text_view_of(const u8 *file, u64 size, DecodeBuffer *buffer, TextView *out) {
    *out = TextView{file, size, text_encoding_of(file, size), file, size, 0, 0, 0, 0};
    switch (out->encoding) {
    case TEXT_UTF8_BOM:
        out->data = file + 3;
        out->size = size - 3;
        return true;
    case TEXT_UTF16_LE:
    case TEXT_UTF16_BE:
        if (!decode_utf16(file + 2, size - 2, out->encoding == TEXT_UTF16_BE, buffer)) {
            out->encoding = TEXT_BYTES;
            return false;
        }
        out->data = buffer->data;
        out->size = buffer->size;
        out->mapped_file = 2;
        out->text_start = 2;
        return true;
    default:
        return true;
    }
}

bool text_view_of_utf16_block(const u8 *block, u64 size, bool big_endian, u64 file_base, DecodeBuffer *buffer,
                              TextView *out) {
    TextEncoding encoding = big_endian ? TEXT_UTF16_BE : TEXT_UTF16_LE;
    *out = TextView{block, size, encoding, block, size, 0, 0, 0, file_base};
    if (!decode_utf16(block, size, big_endian, buffer)) return false;
    out->data = buffer->data;
    out->size = buffer->size;
    return true;
}

u64 text_view_file_offset(TextView *v, u64 pos) {
    switch (v->encoding) {
    case TEXT_BYTES:
        return pos;
    case TEXT_UTF8_BOM:
        return pos + 3;
    default:
        break;
    }
    bool big_endian = v->encoding == TEXT_UTF16_BE;
    if (pos < v->mapped_text) {
        v->mapped_text = 0;
        v->mapped_file = v->text_start;
    }
    for (;;) {
        u64 i = v->mapped_file;
        if (i + 1 >= v->file_size) return v->file_base + i;  // the odd last byte, or past the end
        u64 taken;
        u64 len = utf8_length(code_point_at(v->file, v->file_size, i, big_endian, &taken));
        if (pos < v->mapped_text + len) return v->file_base + i;
        v->mapped_text += len;
        v->mapped_file += taken;
    }
}

Str binary_match_text(char out[BINARY_MATCH_TEXT_MAX], u64 byte_offset) {
    static const char head[] = "binary file matches at byte ";
    u64 n = sizeof(head) - 1;
    memcpy(out, head, n);
    char digits[24];
    u64 k = 0;
    do {
        digits[k++] = (char)('0' + byte_offset % 10);
        byte_offset /= 10;
    } while (byte_offset);
    while (k) out[n++] = digits[--k];
    out[n] = 0;
    return Str{n, out};
}
