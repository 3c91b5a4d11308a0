#include "core/typed_path.h"

#include "core/text.h"
#include "platform/os.h"

Str resolve_typed_path(Arena *arena, Str text, Str home, Str start, PathStyle style) {
    if (text.len == 0 || path_is_absolute(text, style)) return text;
    Str base = start;
    Str rest = text;
    if (text.data[0] == '~' && (text.len == 1 || text.data[1] == '/')) {
        base = home;
        rest = text.len == 1 ? Str{0, text.data + 1} : Str{text.len - 2, text.data + 2};
    }
    if (base.len == 0) return text;
    Str joined = path_join(arena, base, rest, style);
    if (!joined.data) return text;
    // A plain "~" keeps the home folder's slash, as "dir/" keeps its own.
    if (rest.len == 0 && (joined.len == 0 || joined.data[joined.len - 1] != '/')) {
        char *p = (char *)arena_push(arena, joined.len + 2);
        if (!p) return text;
        memcpy(p, joined.data, joined.len);
        joined.len = path_end_with_slash(p, joined.len, style);
        joined.data = p;
    }
    return joined;
}

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

static Str trim_blanks(Str s) {
    while (s.len && is_blank(s.data[0])) s.data++, s.len--;
    while (s.len && is_blank(s.data[s.len - 1])) s.len--;
    return s;
}

Str unquote_typed_path(Str text) {
    Str s = trim_blanks(text);
    if (s.len < 2 || (s.data[0] != '"' && s.data[0] != '\'') || s.data[s.len - 1] != s.data[0]) return text;
    return trim_blanks(Str{s.len - 2, s.data + 1});
}

static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static bool starts_with_nocase(Str s, const char *prefix) {
    u64 n = strlen(prefix);
    if (s.len < n) return false;
    for (u64 i = 0; i < n; i++) {
        char c = s.data[i];
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool path_from_file_uri(Arena *arena, Str text, Str *path, PathStyle style) {
    if (!starts_with_nocase(text, "file://")) return false;
    Str rest{text.len - 7, text.data + 7};
    u64 host_len = 0;
    while (host_len < rest.len && rest.data[host_len] != '/') host_len++;
    Str host{host_len, rest.data};
    Str local{rest.len - host_len, rest.data + host_len};
    bool this_machine = host_len == 0 || (host_len == 9 && starts_with_nocase(host, "localhost"));
    // Another machine's file: a share on Windows, nothing on POSIX.
    if (!this_machine && style != PATH_WINDOWS) return false;
    char *out = (char *)arena_push(arena, text.len + 3);
    if (!out) return false;
    u64 n = 0;
    if (!this_machine) {
        out[n++] = '/';
        out[n++] = '/';
        local = Str{rest.len, rest.data};
    }
    for (u64 i = 0; i < local.len; i++) {
        char c = local.data[i];
        if (c == '%') {
            int hi = i + 2 < local.len ? hex_value(local.data[i + 1]) : -1;
            int lo = hi >= 0 ? hex_value(local.data[i + 2]) : -1;
            if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
            c = (char)(hi * 16 + lo);
            i += 2;
        }
        out[n++] = c;
    }
    out[n] = 0;
    Str decoded{n, out};
    // "/C:/src" is the drive's path on Windows.
    if (style == PATH_WINDOWS && this_machine && n >= 3 && out[0] == '/' && out[2] == ':' &&
        ((out[1] >= 'A' && out[1] <= 'Z') || (out[1] >= 'a' && out[1] <= 'z')))
        decoded = Str{n - 1, out + 1};
    if (decoded.len == 0) return false;
    *path = decoded;
    return true;
}

Str tidy_absolute_path(Arena *arena, Str text, PathStyle style) {
    if (!path_is_absolute(text, style)) return text;
    u64 root = path_root_len(text, style);
    // The separator after a root that has none of its own ("C:" "/x",
    // "//server/share" "/x") is the first one kept.
    char *out = (char *)arena_push(arena, text.len + 1);
    if (!out) return text;
    memcpy(out, text.data, root);
    u64 n = root;
    bool root_ends_with_separator = root > 0 && is_path_separator(text.data[root - 1], style);
    u64 i = root;
    while (i < text.len) {
        if (is_path_separator(text.data[i], style)) {
            // One separator between parts; none right after a root's own.
            bool after_separator = n > 0 && is_path_separator(out[n - 1], style);
            if (!after_separator && !(n == root && root_ends_with_separator)) out[n++] = text.data[i];
            i++;
            continue;
        }
        u64 end = i;
        while (end < text.len && !is_path_separator(text.data[end], style)) end++;
        if (end - i == 1 && text.data[i] == '.') {
            i = end;
            // "/a/." is "/a": the separator before the "." goes with it
            // unless another part follows.
            if (i == text.len && n > root && is_path_separator(out[n - 1], style)) n--;
            continue;
        }
        memcpy(out + n, text.data + i, end - i);
        n += end - i;
        i = end;
    }
    if (n == text.len && memcmp(out, text.data, n) == 0) return text;
    out[n] = 0;
    return Str{n, out};
}

static bool is_name_start(char c) { return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
static bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

// Looks name up; true with its value in value when it is set.
static bool lookup(Arena *arena, EnvironmentLookup env, Str name, StrBuf *value) {
    char *z = (char *)arena_push(arena, name.len + 1);
    if (!z) return false;
    memcpy(z, name.data, name.len);
    z[name.len] = 0;
    return env.get(env.context, z, value);
}

Str expand_path_variables(Arena *arena, Str text, EnvironmentLookup env, PathStyle style) {
    StrBuf out{};
    StrBuf value{};
    bool any = false;
    u64 copied = 0;  // text before this is in out
    u64 i = 0;
    while (i < text.len) {
        char c = text.data[i];
        u64 name_at = 0, name_len = 0, end = 0;  // the name, and where the reference ends
        if (style == PATH_WINDOWS && c == '%') {
            u64 j = i + 1;
            while (j < text.len && text.data[j] != '%') j++;
            if (j < text.len && j > i + 1) name_at = i + 1, name_len = j - i - 1, end = j + 1;
        } else if (style == PATH_POSIX && c == '$' && i + 1 < text.len) {
            if (text.data[i + 1] == '{') {
                u64 j = i + 2;
                while (j < text.len && is_name_char(text.data[j])) j++;
                if (j < text.len && text.data[j] == '}' && j > i + 2 && is_name_start(text.data[i + 2]))
                    name_at = i + 2, name_len = j - i - 2, end = j + 1;
            } else if (is_name_start(text.data[i + 1])) {
                u64 j = i + 1;
                while (j < text.len && is_name_char(text.data[j])) j++;
                name_at = i + 1, name_len = j - i - 1, end = j;
            }
        }
        if (name_len == 0 || !lookup(arena, env, Str{name_len, text.data + name_at}, &value)) {
            // Not a reference, or one to a variable that is not set: the
            // closing '%' may still open the next one.
            i = name_len && style == PATH_WINDOWS ? end - 1 : i + 1;
            continue;
        }
        strbuf_append(&out, i - copied, text.data + copied);
        strbuf_append(&out, value.len, value.data);
        copied = i = end;
        any = true;
    }
    Str result = text;
    if (any) {
        strbuf_append(&out, text.len - copied, text.data + copied);
        Str copy = arena_copy(arena, strbuf_str(&out));
        if (copy.data || out.len == 0) result = copy;
    }
    os_free(out.data);
    os_free(value.data);
    return result;
}
