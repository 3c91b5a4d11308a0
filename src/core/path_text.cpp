#include "core/path_text.h"

#include "core/text.h"

static bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "C:" and "C:/..." in either style; "C:x" and "C:\x" on Windows only.
static bool starts_with_drive(Str p, PathStyle style) {
    if (p.len < 2 || !is_drive_letter(p.data[0]) || p.data[1] != ':') return false;
    return style == PATH_WINDOWS || p.len == 2 || p.data[2] == '/';
}

bool path_is_absolute(Str p, PathStyle style) {
    if (p.len == 0) return false;
    return is_path_separator(p.data[0], style) || starts_with_drive(p, style);
}

u64 path_root_len(Str p, PathStyle style) {
    const char *s = p.data;
    u64 n = p.len;
    if (n == 0) return 0;
    if (starts_with_drive(p, style)) return n >= 3 && is_path_separator(s[2], style) ? 3 : 2;
    if (!is_path_separator(s[0], style)) return 0;
    if (n < 2 || !is_path_separator(s[1], style)) return 1;
    // Two slashes: POSIX leaves their meaning to the system (three or more
    // are one); on Windows they start a share, when a server name follows.
    if (style == PATH_POSIX) return n == 2 || s[2] != '/' ? 2 : 1;
    if (n == 2 || is_path_separator(s[2], style)) return 2;
    // A share: "//server/share", as much of it as there is.
    u64 i = 2;
    while (i < n && !is_path_separator(s[i], style)) i++;
    if (i == n) return i;
    i++;
    while (i < n && !is_path_separator(s[i], style)) i++;
    return i;
}

Str path_trim_slashes(Str p, PathStyle style) {
    while (p.len && is_path_separator(p.data[p.len - 1], style)) p.len--;
    return p;
}

Str path_trim_slashes_keep_one(Str p, PathStyle style) {
    Str t = path_trim_slashes(p, style);
    if (t.len == 0 && p.len) t.len = 1;
    return t;
}

Str path_trim_slashes_to_root(Str p, PathStyle style) {
    Str t = path_trim_slashes(p, style);
    u64 root = path_root_len(p, style);
    if (t.len < root) t.len = root;
    return t;
}

u64 path_end_with_slash(char *data, u64 len, PathStyle style) {
    len = path_trim_slashes(Str{len, data}, style).len;
    data[len++] = '/';
    data[len] = 0;
    return len;
}

void strbuf_end_with_slash(StrBuf *b, PathStyle style) {
    u64 len = path_trim_slashes(strbuf_str(b), style).len;
    if (!strbuf_grow(b, len + 1)) return;
    b->len = path_end_with_slash(b->data, len, style);
}

u64 cut_to_folder(char *data, u64 len) {
    u64 last = len;
    for (u64 i = len; i > 0; i--) {
        if (data[i - 1] == '/') {
            last = i - 1;
            break;
        }
    }
    // No slash: the name is all there is, and it stands for the folder.
    if (last == len) return path_end_with_slash(data, len, PATH_POSIX);
    // Slashes right before the last one go too; only slashes leave "/".
    return path_end_with_slash(data, last, PATH_POSIX);
}

Str path_file_name(Str path) {
    u64 start = 0;
    for (u64 i = 0; i < path.len; i++)
        if (path.data[i] == '/') start = i + 1;
    return Str{path.len - start, path.data + start};
}

Str path_join(Arena *arena, Str folder, Str path, PathStyle style) {
    if (path_is_absolute(path, style)) return arena_copy(arena, path);
    Str parts[] = {folder, path, Str{0, nullptr}};
    Str whole = arena_join_texts(arena, parts);
    if (!whole.data) return whole;
    char *s = (char *)whole.data;
    u64 n = whole.len;
    u64 root_len = path_root_len(whole, style);
    // Parts are written from base on: after the root, and after the slash
    // that follows a root without one of its own ("//server/share/").
    u64 base = root_len;
    if (base > 0 && base < n && s[base] == '/' && !is_path_separator(s[base - 1], style)) base++;
    bool trailing_slash = path.len && path.data[path.len - 1] == '/';
    // Rewrites in place; out never passes in. Every kept part is followed
    // by a slash, and the last one loses it below unless the path had it.
    u64 out = base, in = base;
    while (in < n) {
        u64 end = in;
        while (end < n && s[end] != '/') end++;
        u64 seg = end - in;
        if (seg == 2 && s[in] == '.' && s[in + 1] == '.') {
            if (out > base) {
                out--;
                while (out > base && s[out - 1] != '/') out--;
            }
        } else if (seg > 0 && !(seg == 1 && s[in] == '.')) {
            memmove(s + out, s + in, seg);
            out += seg;
            s[out++] = '/';
        }
        in = end + 1;
    }
    if (!trailing_slash && out > root_len && s[out - 1] == '/') out--;
    s[out] = 0;
    return Str{out, s};
}

void path_show_in_place(char *data, u64 len, PathStyle style) {
    if (style != PATH_WINDOWS) return;
    for (u64 i = 0; i < len; i++)
        if (data[i] == '/') data[i] = '\\';
}

Str path_shown(Arena *arena, Str path, PathStyle style) {
    if (style != PATH_WINDOWS || !memchr(path.data ? path.data : "", '/', path.len)) return path;
    Str copy = arena_copy(arena, path);
    if (!copy.data) return path;
    path_show_in_place((char *)copy.data, copy.len, style);
    return copy;
}
