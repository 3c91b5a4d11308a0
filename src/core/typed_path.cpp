#include "core/typed_path.h"

#include <string.h>

bool path_is_absolute(Str t) {
    if (t.len >= 1 && t.data[0] == '/') return true;
    bool letter = t.len >= 2 && ((t.data[0] >= 'A' && t.data[0] <= 'Z') || (t.data[0] >= 'a' && t.data[0] <= 'z'));
    return letter && t.data[1] == ':' && (t.len == 2 || t.data[2] == '/');
}

// Appends one segment to out (len bytes used), folding "." and "..": ".."
// removes the last segment but never the root's slash.
static u64 push_segment(char *out, u64 len, u64 root_len, const char *seg, u64 n) {
    if (n == 0 || (n == 1 && seg[0] == '.')) return len;
    if (n == 2 && seg[0] == '.' && seg[1] == '.') {
        if (len > root_len && out[len - 1] == '/') len--;
        while (len > root_len && out[len - 1] != '/') len--;
        return len;
    }
    if (len > 0 && out[len - 1] != '/') out[len++] = '/';
    memcpy(out + len, seg, n);
    return len + n;
}

Str resolve_typed_path(Arena *arena, Str text, Str home, Str start) {
    if (text.len == 0 || path_is_absolute(text)) return text;
    Str base = start;
    Str rest = text;
    if (text.data[0] == '~' && (text.len == 1 || text.data[1] == '/')) {
        base = home;
        rest = Str{text.len - 1, text.data + 1};
    }
    if (base.len == 0) return text;
    char *out = (char *)arena_push(arena, base.len + rest.len + 2);
    if (!out) return text;
    memcpy(out, base.data, base.len);
    u64 len = base.len;
    // The root ("/" or "C:/") stays whatever ".." asks.
    u64 root_len = (len >= 3 && out[1] == ':') ? 3 : 1;
    bool trailing = rest.len > 0 && rest.data[rest.len - 1] == '/';
    u64 at = 0;
    while (at < rest.len) {
        u64 end = at;
        while (end < rest.len && rest.data[end] != '/') end++;
        len = push_segment(out, len, root_len, rest.data + at, end - at);
        at = end + 1;
    }
    // A plain "~" or "dir/" keeps its slash; "dir" stays without one.
    if (trailing || rest.len == 0) {
        if (len == 0 || out[len - 1] != '/') out[len++] = '/';
    } else if (len > root_len && out[len - 1] == '/') {
        len--;
    }
    out[len] = 0;
    return Str{len, out};
}
