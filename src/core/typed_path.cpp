#include "core/typed_path.h"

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
