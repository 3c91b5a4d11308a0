#include "search/file_filter.h"

#include "core/text.h"
#include "platform/os.h"

static bool is_glob_separator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n'; }

// The glob that starts at or after *at, as typed (so it is a piece of the
// text itself); empty when none is left. POSIX: a "\" keeps a space, tab or
// comma in the glob. Windows: a double-quoted run does ("odd name.c"). A
// line break always separates.
static Str next_glob(Str text, u64 *at, PathStyle style) {
    u64 i = *at;
    while (i < text.len && is_glob_separator(text.data[i])) i++;
    u64 start = i;
    bool quoted = false;
    while (i < text.len && (!is_glob_separator(text.data[i]) || quoted)) {
        char c = text.data[i];
        if (c == '\r' || c == '\n') break;
        if (style == PATH_WINDOWS && c == '"') quoted = !quoted;
        if (style == PATH_POSIX && c == '\\' && i + 1 < text.len && text.data[i + 1] != '\r' &&
            text.data[i + 1] != '\n')
            i++;
        i++;
    }
    *at = i;
    return Str{i - start, text.data + start};
}

// The glob as a rule of an ignore file, into out (room for glob.len bytes):
// as typed on POSIX; on Windows without its quotes, with "\" read as the
// separator it is there, and in lower case, as the names it is matched
// against will be (Windows finds a name in any case). Returns the length.
static u64 glob_as_rule(Str glob, PathStyle style, char *out) {
    if (style == PATH_POSIX) {
        if (glob.len) memcpy(out, glob.data, glob.len);
        return glob.len;
    }
    u64 n = 0;
    for (u64 i = 0; i < glob.len; i++) {
        char c = glob.data[i];
        if (c == '"') continue;
        out[n++] = c == '\\' ? '/' : (char)ascii_fold((u8)c);
    }
    return n;
}

// Calls check with each glob of text as a rule; stops at the first for
// which it returns true and returns that glob as typed (empty when none).
template <typename Check>
static Str find_glob(Str text, PathStyle style, Check check) {
    char small[512];
    for (u64 at = 0;;) {
        Str glob = next_glob(text, &at, style);
        if (!glob.len) return glob;
        char *rule = glob.len <= sizeof(small) ? small : (char *)os_alloc(glob.len);
        if (!rule) return glob;  // out of memory: taken as a glob that stops the caller
        bool found = check(Str{glob_as_rule(glob, style, rule), rule});
        if (rule != small) os_free(rule);
        if (found) return glob;
    }
}

bool file_filter_make(Arena *arena, Str text, u64 root_len, FileFilter *out, PathStyle style) {
    // One glob a line, as an ignore file holds them, after an empty first
    // line (so a glob is never taken for a byte-order mark); the copy is
    // never longer than the text plus two line feeds.
    char *lines = (char *)arena_push(arena, text.len + 2);
    if (!lines) return false;
    u64 len = 0;
    lines[len++] = '\n';
    for (u64 at = 0;;) {
        Str glob = next_glob(text, &at, style);
        if (!glob.len) break;
        len += glob_as_rule(glob, style, lines + len);
        lines[len++] = '\n';
    }
    FileFilter f{};
    f.rules = ignore_rules_parse(arena, Str{len, lines});
    // No glob, or only ones that match nothing ("!", "#x"): every file.
    if (!f.rules.count) return false;
    f.root_len = root_len;
    f.fold_case = style == PATH_WINDOWS;
    for (u32 i = 0; i < f.rules.count; i++)
        if (!(f.rules.rules[i].flags & IGNORE_RULE_NEGATED)) f.any_include = true;
    *out = f;
    return true;
}

bool file_globs_present(Str text, PathStyle style) {
    return find_glob(text, style, [](Str rule) { return ignore_line_is_rule(rule); }).len > 0;
}

Str file_globs_invalid(Str text, PathStyle style) {
    return find_glob(text, style, [](Str rule) { return !ignore_line_rule_valid(rule); });
}

bool file_filter_skips(const FileFilter *f, Str folder, Str name, bool is_folder) {
    IgnoreMatch m;
    if (f->rules.any_path || f->fold_case) {
        // The path below the root (or the name alone when no glob has a
        // path), on the stack unless it is long; in lower case as the globs
        // are when they match without regard to case.
        u64 at = folder.len > f->root_len ? f->root_len : folder.len;
        if (!f->rules.any_path) at = folder.len;
        u64 len = folder.len - at + name.len;
        char small[1024];
        char *p = len <= sizeof(small) ? small : (char *)os_alloc(len);
        if (!p) return false;
        if (folder.len > at) memcpy(p, folder.data + at, folder.len - at);
        if (name.len) memcpy(p + folder.len - at, name.data, name.len);
        if (f->fold_case)
            for (u64 i = 0; i < len; i++) p[i] = (char)ascii_fold((u8)p[i]);
        Str path{len, p};
        m = ignore_rules_match(&f->rules, path, Str{name.len, p + len - name.len}, is_folder);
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
