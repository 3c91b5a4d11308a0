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
    if (s.len < 2 || s.data[0] != '"' || s.data[s.len - 1] != '"') return text;
    return trim_blanks(Str{s.len - 2, s.data + 1});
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
