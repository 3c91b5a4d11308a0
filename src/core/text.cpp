#include "core/text.h"

#include "core/arena.h"
#include "core/path_text.h"
#include "platform/os.h"

void strbuf_set(StrBuf *b, Str text) {
    if (!strbuf_grow(b, text.len)) return;
    if (text.len) memmove(b->data, text.data, text.len);
    b->len = text.len;
    b->data[b->len] = 0;
}

void strbuf_append(StrBuf *b, u64 len, const void *src) {
    if (len == 0) return;
    if (!strbuf_grow(b, b->len + len)) return;
    memmove(b->data + b->len, src, len);
    b->len += len;
    b->data[b->len] = 0;
}

void strbuf_insert(StrBuf *b, u64 pos, u64 len, const void *src) {
    if (len == 0) return;
    if (pos >= b->len) {
        strbuf_append(b, len, src);
        return;
    }
    // The source may live inside the buffer, which the growth can move.
    const char *old = b->data;
    bool inside = src >= (const void *)old && src < (const void *)(old + b->cap + 1);
    u64 src_off = inside ? (u64)((const char *)src - old) : 0;
    if (!strbuf_grow(b, b->len + len)) return;
    if (inside) src = b->data + src_off;
    memmove(b->data + pos + len, b->data + pos, b->len - pos);
    if (inside && src_off >= pos) src = b->data + src_off + len;
    memmove(b->data + pos, src, len);
    b->len += len;
    b->data[b->len] = 0;
}

void strbuf_insert_int(StrBuf *b, u64 pos, i64 value) {
    char digits[24];
    int n = 0;
    u64 v = value < 0 ? (u64)0 - (u64)value : (u64)value;
    do {
        digits[sizeof(digits) - 1 - n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    if (value < 0) digits[sizeof(digits) - 1 - n++] = '-';
    strbuf_insert(b, pos, (u64)n, digits + sizeof(digits) - n);
}

StrBuf strbuf_from_str(Str text) {
    StrBuf b{};
    u64 cap = 8;
    while (cap < text.len) cap *= 2;
    b.data = (char *)os_alloc(cap + 1);
    if (!b.data) return StrBuf{};
    b.cap = cap;
    if (text.len) memcpy(b.data, text.data, text.len);
    b.len = text.len;
    b.data[b.len] = 0;
    return b;
}

Str arena_join_texts(Arena *arena, const Str *list) {
    u64 total = 0;
    for (const Str *s = list; s->data; s++) total += s->len;
    char *p = (char *)arena_push(arena, total + 1);
    if (!p) return Str{0, nullptr};
    u64 at = 0;
    for (const Str *s = list; s->data; s++) {
        memcpy(p + at, s->data, s->len);
        at += s->len;
    }
    p[at] = 0;
    return Str{at, p};
}

Str join_texts(const Str *list) { return arena_join_texts(&frame_arena, list); }

Str arena_copy(Arena *arena, Str text) {
    char *p = (char *)arena_push(arena, text.len + 1);
    if (!p) return Str{0, nullptr};
    if (text.len) memcpy(p, text.data, text.len);
    p[text.len] = 0;
    return Str{text.len, p};
}

Str clean_path_text(char *data, u64 len, bool keep_trailing_slash, bool keep_trailing_space) {
    for (u64 i = 0; i < len; i++) {
        char c = data[i];
        if (c == '\t' || c == '\n' || c == '\r' || c == '"') data[i] = ' ';
        else if (c == '\\') data[i] = '/';
    }
    u64 start = 0;
    while (start < len && data[start] == ' ') start++;
    if (start == len) return Str{0, data ? data + len : nullptr};
    u64 end = len;
    if (!keep_trailing_space)
        while (end > start && data[end - 1] == ' ') end--;
    Str out{end - start, data + start};
    return keep_trailing_slash ? out : path_trim_slashes(out, PATH_POSIX);
}

static i64 saturating_add(i64 a, i64 b) {
    i64 r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

static i64 saturating_mul(i64 a, i64 b) {
    i64 r;
    if (__builtin_mul_overflow(a, b, &r)) return INT64_MAX;  // both are never negative here
    return r;
}

static bool is_digit_byte(u8 c) { return c >= '0' && c <= '9'; }

i64 parse_byte_size(Str text, bool *exact) {
    const u8 *s = (const u8 *)text.data;
    u64 len = text.len, p = 0;
    i64 total = 0;
    bool whole = true;
    for (;;) {
        bool negative = false;
        if (p < len && s[p] == '-') {
            negative = true;
            p++;
            while (p < len && is_whitespace(s[p])) p++;
        }
        // Reached with nothing read yet, or with bytes left that start no term.
        if (p >= len || !is_digit_byte(s[p])) {
            whole = false;
            break;
        }
        i64 n = 0;
        while (p < len && is_digit_byte(s[p])) n = saturating_add(saturating_mul(n, 10), s[p++] - '0');
        while (p < len && is_whitespace(s[p])) p++;
        if (p < len) {
            switch (ascii_fold(s[p])) {
            case 'k': n = saturating_mul(n, 1000); break;
            case 'm': n = saturating_mul(n, 1000000); break;
            case 'g': n = saturating_mul(n, 1000000000); break;
            case 't': n = saturating_mul(n, 1000000000000); break;
            default: whole = false; break;  // any other unit byte is stepped over
            }
            p++;
            if (p < len && ascii_fold(s[p]) == 'b') p++;
            while (p < len && is_whitespace(s[p])) p++;
        }
        total = saturating_add(total, negative ? -n : n);
        if (p >= len) break;
    }
    if (exact) *exact = whole;
    return total;
}

f64 parse_real(Str text) {
    const char *s = text.data;
    u64 n = text.len, i = 0;
    if (n == 0) return 0;
    bool negative = false;
    if (s[0] == '-') {
        negative = true;
        i = 1;
    }
    f64 value = 0;
    bool fraction = false;
    for (; i < n; i++) {
        char c = s[i];
        if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
        else if (c == '_') continue;
        else if (c == '.') {
            fraction = true;
            i++;
            break;
        } else break;
    }
    if (fraction) {
        // Read only up to the last digit 1 to 9, so trailing zeros never count.
        u64 last = 0;
        for (u64 j = n; j > i; j--) {
            if (s[j - 1] >= '1' && s[j - 1] <= '9') {
                last = j;
                break;
            }
        }
        if (last) {
            f64 frac = 0, scale = 1;
            for (u64 j = i; j < last; j++) {
                char c = s[j];
                if (c >= '0' && c <= '9') {
                    frac = frac * 10 + (c - '0');
                    scale *= 10;
                } else if (c == '_') continue;
                else break;
            }
            value += frac / scale;
        }
    }
    return negative ? -value : value;
}

StrBuf utf16_to_utf8(const u8 *bytes, u64 len, bool big_endian) {
    StrBuf out{};
    strbuf_grow(&out, len + len / 2 + 8);
    if (!out.data) return out;
    u64 units = len / 2;
    auto unit_at = [&](u64 i) -> u32 {
        const u8 *p = bytes + 2 * i;
        return big_endian ? (u32)p[0] << 8 | p[1] : (u32)p[1] << 8 | p[0];
    };
    for (u64 i = 0; i < units; i++) {
        u32 c = unit_at(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && unit_at(i + 1) >= 0xDC00 && unit_at(i + 1) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit_at(i + 1) - 0xDC00);
            i++;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        char e[4];
        u64 n;
        if (c < 0x80) {
            e[0] = (char)c;
            n = 1;
        } else if (c < 0x800) {
            e[0] = (char)(0xC0 | c >> 6);
            e[1] = (char)(0x80 | (c & 0x3F));
            n = 2;
        } else if (c < 0x10000) {
            e[0] = (char)(0xE0 | c >> 12);
            e[1] = (char)(0x80 | ((c >> 6) & 0x3F));
            e[2] = (char)(0x80 | (c & 0x3F));
            n = 3;
        } else {
            e[0] = (char)(0xF0 | c >> 18);
            e[1] = (char)(0x80 | ((c >> 12) & 0x3F));
            e[2] = (char)(0x80 | ((c >> 6) & 0x3F));
            e[3] = (char)(0x80 | (c & 0x3F));
            n = 4;
        }
        strbuf_append(&out, n, e);
    }
    return out;
}
