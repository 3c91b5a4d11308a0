#include "search/file_filter.h"

#include "platform/os.h"

static bool is_glob_separator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n'; }

bool file_filter_make(Arena *arena, Str text, u64 root_len, FileFilter *out) {
    // One glob a line, as an ignore file holds them; the copy is never longer
    // than the text plus one line feed.
    char *lines = (char *)arena_push(arena, text.len + 1);
    if (!lines) return false;
    u64 len = 0, globs = 0;
    for (u64 i = 0; i < text.len;) {
        while (i < text.len && is_glob_separator(text.data[i])) i++;
        if (i == text.len) break;
        while (i < text.len && !is_glob_separator(text.data[i])) {
            if (text.data[i] == '\\' && i + 1 < text.len) lines[len++] = text.data[i++];
            lines[len++] = text.data[i++];
        }
        lines[len++] = '\n';
        globs++;
    }
    if (!globs) return false;
    FileFilter f{};
    f.rules = ignore_rules_parse(arena, Str{len, lines});
    if (!f.rules.count) return false;  // "!" or "#x" alone: nothing to match
    f.root_len = root_len;
    for (u32 i = 0; i < f.rules.count; i++)
        if (!(f.rules.rules[i].flags & IGNORE_RULE_NEGATED)) f.any_include = true;
    *out = f;
    return true;
}

bool file_globs_present(Str text) {
    for (u64 i = 0; i < text.len;) {
        while (i < text.len && is_glob_separator(text.data[i])) i++;
        u64 start = i;
        bool pattern = false;  // a byte besides "!" and "/", which alone match nothing
        while (i < text.len && !is_glob_separator(text.data[i])) {
            if (text.data[i] == '\\' && i + 1 < text.len) i++;
            if (text.data[i] != '!' && text.data[i] != '/') pattern = true;
            i++;
        }
        if (pattern && text.data[start] != '#') return true;
    }
    return false;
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
        memcpy(p, folder.data + at, folder.len - at);
        memcpy(p + folder.len - at, name.data, name.len);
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
