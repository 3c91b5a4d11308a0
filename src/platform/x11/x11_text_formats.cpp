// Texts in the formats the X server and other clients hand over: the X
// resource database, text/uri-list and Latin-1 STRING; see x11_text_formats.h.
#include "platform/x11/x11_text_formats.h"

#include "core/utf8.h"

static bool is_space(char c) { return c == ' ' || c == '\t'; }

i32 parse_xft_dpi(const char *resources, u64 len) {
    static const char key[] = "Xft.dpi";
    const u64 key_len = sizeof(key) - 1;
    u64 at = 0;
    i32 found = 0;
    while (at < len) {
        u64 end = at;
        while (end < len && resources[end] != '\n') end++;
        u64 p = at;
        while (p < end && is_space(resources[p])) p++;
        if (end - p > key_len && memcmp(resources + p, key, key_len) == 0) {
            p += key_len;
            while (p < end && is_space(resources[p])) p++;
            if (p < end && resources[p] == ':') {
                p++;
                while (p < end && is_space(resources[p])) p++;
                // Whole and tenths part of a decimal number, rounded.
                i64 whole = 0, tenths = 0;
                bool digits = false;
                while (p < end && resources[p] >= '0' && resources[p] <= '9' && whole < 100000) {
                    whole = whole * 10 + (resources[p++] - '0');
                    digits = true;
                }
                if (p < end && resources[p] == '.' && p + 1 < end && resources[p + 1] >= '0' && resources[p + 1] <= '9') {
                    tenths = resources[p + 1] - '0';
                    digits = true;
                }
                i64 value = whole + (tenths >= 5 ? 1 : 0);
                if (digits && value > 0) found = (i32)value;  // the last entry wins, as in Xrm
            }
        }
        at = end + 1;
    }
    return found;
}

static i32 hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

u32 decode_uri_list(const char *list, u64 len, Str host_name, char *out) {
    u64 written = 0;
    u32 count = 0;
    u64 at = 0;
    while (at < len) {
        u64 end = at;
        while (end < len && list[end] != '\n' && list[end] != '\r') end++;
        u64 line = at, line_end = end;
        at = end;
        while (at < len && (list[at] == '\r' || list[at] == '\n')) at++;
        if (line_end == line || list[line] == '#') continue;
        if (line_end - line < 5 || memcmp(list + line, "file:", 5) != 0) continue;
        u64 p = line + 5;
        if (line_end - p >= 2 && list[p] == '/' && list[p + 1] == '/') {
            // file://host/path: the host must be this machine.
            u64 host = p + 2, host_end = host;
            while (host_end < line_end && list[host_end] != '/') host_end++;
            Str h = {host_end - host, list + host};
            bool local = h.len == 0 || str_equal(h, STR_LIT("localhost")) || (host_name.len && str_equal(h, host_name));
            if (!local || host_end == line_end) continue;
            p = host_end;
        }
        if (p >= line_end || list[p] != '/') continue;
        u64 start = written;
        bool bad = false;
        while (p < line_end) {
            char c = list[p];
            if (c == '%' && p + 2 < line_end) {
                i32 hi = hex_value(list[p + 1]);
                i32 lo = hex_value(list[p + 2]);
                if (hi >= 0 && lo >= 0) {
                    char d = (char)(hi * 16 + lo);
                    if (d == 0) bad = true;
                    out[written++] = d;
                    p += 3;
                    continue;
                }
            }
            out[written++] = c;
            p++;
        }
        if (bad) {  // a NUL inside a name cannot be a path
            written = start;
            continue;
        }
        out[written++] = 0;
        count++;
    }
    out[written] = 0;
    return count;
}

u64 utf8_to_latin1(const char *text, u64 len, char *out) {
    u64 at = 0, n = 0;
    while (at < len) {
        Utf8Char c = utf8_decode((const u8 *)text + at, len - at);
        at += c.len;
        out[n++] = c.code <= 0xFF ? (char)c.code : '?';
    }
    return n;
}

u64 latin1_to_utf8(const char *text, u64 len, char *out) {
    u64 n = 0;
    for (u64 i = 0; i < len; i++) {
        u8 c = (u8)text[i];
        if (c < 0x80) {
            out[n++] = (char)c;
        } else {
            out[n++] = (char)(0xC0 | (c >> 6));
            out[n++] = (char)(0x80 | (c & 0x3F));
        }
    }
    return n;
}
