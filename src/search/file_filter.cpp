#include "search/file_filter.h"

#include "platform/os.h"

static bool is_glob_separator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n'; }

// The glob that starts at or after *at, escapes kept (so it is a piece of
// the text itself); empty when none is left. A "\" keeps a space, tab or
// comma in the glob, never a line break, which always separates.
static Str next_glob(Str text, u64 *at) {
    u64 i = *at;
    while (i < text.len && is_glob_separator(text.data[i])) i++;
    u64 start = i;
    while (i < text.len && !is_glob_separator(text.data[i])) {
        if (text.data[i] == '\\' && i + 1 < text.len && text.data[i + 1] != '\r' && text.data[i + 1] != '\n') i++;
        i++;
    }
    *at = i;
    return Str{i - start, text.data + start};
}

bool file_filter_make(Arena *arena, Str text, u64 root_len, FileFilter *out) {
    // One glob a line, as an ignore file holds them, after an empty first
    // line (so a glob is never taken for a byte-order mark); the copy is
    // never longer than the text plus two line feeds.
    char *lines = (char *)arena_push(arena, text.len + 2);
    if (!lines) return false;
    u64 len = 0;
    lines[len++] = '\n';
    for (u64 at = 0;;) {
        Str glob = next_glob(text, &at);
        if (!glob.len) break;
        memcpy(lines + len, glob.data, glob.len);
        len += glob.len;
        lines[len++] = '\n';
    }
    FileFilter f{};
    f.rules = ignore_rules_parse(arena, Str{len, lines});
    // No glob, or only ones that match nothing ("!", "#x"): every file.
    if (!f.rules.count) return false;
    f.root_len = root_len;
    for (u32 i = 0; i < f.rules.count; i++)
        if (!(f.rules.rules[i].flags & IGNORE_RULE_NEGATED)) f.any_include = true;
    *out = f;
    return true;
}

bool file_globs_present(Str text) {
    for (u64 at = 0;;) {
        Str glob = next_glob(text, &at);
        if (!glob.len) return false;
        if (ignore_line_is_rule(glob)) return true;
    }
}

Str file_globs_invalid(Str text) {
    for (u64 at = 0;;) {
        Str glob = next_glob(text, &at);
        if (!glob.len || !ignore_line_rule_valid(glob)) return glob;
    }
}

bool file_filter_skips(const FileFilter *f, Str folder, Str name, bool is_folder) {
    IgnoreMatch m;
    if (f->rules.any_path) {
        // The path below the root, on the stack unless it is long.
        u64 at = folder.len > f->root_len ? f->root_len : folder.len;
        u64 len = folder.len - at + name.len;
        char small[1024];
        char *p = len <= sizeof(small) ? small : (char *)os_alloc(len);
        if (!p) return false;
        if (folder.len > at) memcpy(p, folder.data + at, folder.len - at);
        if (name.len) memcpy(p + folder.len - at, name.data, name.len);
        m = ignore_rules_match(&f->rules, Str{len, p}, name, is_folder);
        if (p != small) os_free(p);
    } else {
        m = ignore_rules_match(&f->rules, name, name, is_folder);
    }
    // The rules are read the other way round: a plain glob's match
    // (IGNORE_EXCLUDED) takes the entry in, a "!" glob's leaves it out.
    if (m == IGNORE_INCLUDED) return true;
    if (is_folder) return false;
    return f->any_include && m != IGNORE_EXCLUDED;
}
