#include "search/text_decode.h"

#include "platform/os.h"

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

bool decode_utf16(const u8 *data, u64 size, bool big_endian, DecodeBuffer *out) {
    // Each two bytes give at most three, an odd last byte three.
    u64 need = size / 2 * 3 + 3 + FILE_PADDING;
    if (need > out->cap) {
        u8 *p = (u8 *)os_realloc(out->data, need);
        if (!p) return false;
        out->data = p;
        out->cap = need;
    }
    u8 *o = out->data;
    u64 i = 0;
    while (i + 1 < size) {
        u64 taken;
        o = put_utf8(o, code_point_at(data, size, i, big_endian, &taken));
        i += taken;
    }
    if (i < size) o = put_utf8(o, 0xFFFD);
    out->size = (u64)(o - out->data);
    memset(o, 0, FILE_PADDING);
    return true;
}

bool text_view_of(const u8 *file, u64 size, DecodeBuffer *buffer, TextView *out) {
    *out = TextView{file, size, text_encoding_of(file, size), file, size, 0, 0};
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
        return true;
    default:
        return true;
    }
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
        v->mapped_file = 2;
    }
    for (;;) {
        u64 i = v->mapped_file;
        if (i + 1 >= v->file_size) return i;  // the odd last byte, or past the end
        u64 taken;
        u64 len = utf8_length(code_point_at(v->file, v->file_size, i, big_endian, &taken));
        if (pos < v->mapped_text + len) return i;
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
