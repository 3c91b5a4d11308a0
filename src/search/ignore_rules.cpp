#include "search/ignore_rules.h"

#include "core/path_text.h"
#include "core/text.h"
#include "platform/os.h"

// ---- Glob matching

namespace {
// Besides match and no match, the matcher can tell its callers that no later
// start can match either (ALL), or that only an enclosing "**" could still
// find one (TO_STARSTAR); both keep "*" from retrying hopeless starts.
enum GlobResult { GLOB_MATCH, GLOB_NO_MATCH, GLOB_ABORT_ALL, GLOB_ABORT_TO_STARSTAR };
}  // namespace

static bool is_upper(u8 c) { return c >= 'A' && c <= 'Z'; }
static bool is_lower(u8 c) { return c >= 'a' && c <= 'z'; }
static bool is_digit(u8 c) { return c >= '0' && c <= '9'; }
static bool is_alpha(u8 c) { return is_upper(c) || is_lower(c); }
static bool is_print(u8 c) { return c >= 0x20 && c < 0x7F; }

static bool name_is(const u8 *s, u64 len, const char *name) {
    return strlen(name) == len && memcmp(s, name, len) == 0;
}

// 1 or 0 for a known [:class:], -1 for an unknown name (the pattern is then
// malformed and matches nothing).
static int class_member(const u8 *s, u64 len, u8 c) {
    if (name_is(s, len, "alnum")) return is_alpha(c) || is_digit(c);
    if (name_is(s, len, "alpha")) return is_alpha(c);
    if (name_is(s, len, "blank")) return c == ' ' || c == '\t';
    if (name_is(s, len, "cntrl")) return c < 0x20 || c == 0x7F;
    if (name_is(s, len, "digit")) return is_digit(c);
    if (name_is(s, len, "graph")) return is_print(c) && c != ' ';
    if (name_is(s, len, "lower")) return is_lower(c);
    if (name_is(s, len, "print")) return is_print(c);
    if (name_is(s, len, "punct")) return is_print(c) && c != ' ' && !is_alpha(c) && !is_digit(c);
    if (name_is(s, len, "space")) return c == ' ' || (c >= '\t' && c <= '\r');
    if (name_is(s, len, "upper")) return is_upper(c);
    if (name_is(s, len, "xdigit")) return is_digit(c) || (ascii_fold(c) >= 'a' && ascii_fold(c) <= 'f');
    return -1;
}

// A bracket expression starting at *pp (just after "["), against c. On
// return *pp is at its closing "]". GLOB_ABORT_ALL when it never closes.
static GlobResult bracket(const u8 **pp, const u8 *pe, u8 c) {
    const u8 *p = *pp;
    if (p == pe) return GLOB_ABORT_ALL;
    bool negated = *p == '!' || *p == '^';
    if (negated && ++p == pe) return GLOB_ABORT_ALL;
    bool matched = false;
    u8 prev = 0;
    // The first byte is a member even when it is "]".
    for (bool first = true; first || *p != ']'; first = false) {
        u8 pc = *p;
        if (pc == '\\') {
            if (++p == pe) return GLOB_ABORT_ALL;
            pc = *p;
            if (c == pc) matched = true;
        } else if (pc == '-' && prev && p + 1 < pe && p[1] != ']') {
            pc = *++p;
            if (pc == '\\' && ++p == pe) return GLOB_ABORT_ALL;
            pc = *p;
            if (c >= prev && c <= pc) matched = true;
            pc = 0;  // a range cannot start another
        } else if (pc == '[' && p + 1 < pe && p[1] == ':') {
            const u8 *s = p + 2, *q = s;
            while (q < pe && *q != ']') q++;
            if (q == pe) return GLOB_ABORT_ALL;
            if (q - s < 1 || q[-1] != ':') {
                // No ":]": the "[" is an ordinary member.
                pc = '[';
                if (c == pc) matched = true;
            } else {
                int m = class_member(s, (u64)(q - s - 1), c);
                if (m < 0) return GLOB_ABORT_ALL;
                if (m) matched = true;
                p = q;
                pc = 0;
            }
        } else if (c == pc) {
            matched = true;
        }
        prev = pc;
        if (++p == pe) return GLOB_ABORT_ALL;
    }
    *pp = p;
    return matched == negated || c == '/' ? GLOB_NO_MATCH : GLOB_MATCH;
}

namespace {
// One match's fixed parts. Every "**" tries each place the rest of the path
// could start; a "**" inside another would try them again for each of the
// outer one's places, so below the outermost "**" each (pattern, text)
// position's result is kept in memo (made on first need): every pair is
// worked out once, whatever the nesting.
struct Glob {
    const u8 *start, *pe;  // the pattern
    const u8 *ts, *te;     // the text
    u8 *memo;              // (pattern offset) * (text length + 1) + text offset: result + 1, or 0
    bool memo_failed;
    u32 star_depth;        // "**" loops the current call is inside
    u64 steps;             // calls of glob_at, for the tests' bound
    u8 small[4096];        // the memo when it fits
};
}  // namespace

static GlobResult glob_at(Glob *g, const u8 *p, const u8 *t);

enum : u64 { GLOB_MEMO_MAX = 16 << 20 };

// The rest of the pattern from p against the text from t, asked from a "**"
// loop: nested loops look the answer up.
static GlobResult glob_from_star(Glob *g, const u8 *p, const u8 *t) {
    if (!g->star_depth) return glob_at(g, p, t);
    u64 cols = (u64)(g->te - g->ts) + 1;
    if (!g->memo && !g->memo_failed) {
        u64 cells = ((u64)(g->pe - g->start) + 1) * cols;
        // A pattern as long as a whole file's line could ask for gigabytes:
        // past a bound the matcher goes without.
        if (cells <= sizeof g->small) g->memo = g->small;
        else if (cells <= GLOB_MEMO_MAX) g->memo = (u8 *)os_alloc(cells);
        if (g->memo) memset(g->memo, 0, cells);
        else g->memo_failed = true;  // slower, never wrong
    }
    if (!g->memo) return glob_at(g, p, t);
    u8 *cell = &g->memo[(u64)(p - g->start) * cols + (u64)(t - g->ts)];
    if (!*cell) *cell = (u8)(glob_at(g, p, t) + 1);
    return (GlobResult)(*cell - 1);
}

// True when the pattern at p is a whole "**/" component.
static bool is_starstar_slash(const u8 *p, const u8 *pe) {
    return pe - p >= 3 && p[0] == '*' && p[1] == '*' && p[2] == '/';
}

static GlobResult glob_at(Glob *g, const u8 *p, const u8 *t) {
    const u8 *pe = g->pe, *start = g->start, *te = g->te;
    g->steps++;
    for (; p < pe; p++, t++) {
        u8 pc = *p;
        if (t == te && pc != '*') return GLOB_ABORT_ALL;
        switch (pc) {
        case '\\':
            // A pattern ending in a lone backslash matches nothing.
            if (++p == pe || *t != *p) return GLOB_NO_MATCH;
            break;
        case '?':
            if (*t == '/') return GLOB_NO_MATCH;
            break;
        case '[': {
            p++;
            GlobResult r = bracket(&p, pe, *t);
            if (r != GLOB_MATCH) return r;
            break;
        }
        case '*': {
            // "**/**/" matches what "**/" does: only the last one is tried.
            if (p == start || p[-1] == '/')
                while (is_starstar_slash(p, pe) && is_starstar_slash(p + 3, pe)) p += 3;
            bool any_depth = false;
            const u8 *first = p;
            while (p + 1 < pe && p[1] == '*') p++;
            const u8 *rest = p + 1;
            if (p > first) {
                // "**" is special only as a whole component.
                bool before = first == start || first[-1] == '/';
                bool after = rest == pe || *rest == '/' || (*rest == '\\' && rest + 1 < pe && rest[1] == '/');
                if (before && after) {
                    g->star_depth++;
                    GlobResult none = GLOB_NO_MATCH;
                    if (rest < pe && *rest == '/') none = glob_from_star(g, rest + 1, t);
                    g->star_depth--;
                    if (none == GLOB_MATCH) return GLOB_MATCH;
                    any_depth = true;
                }
            }
            if (rest == pe) {
                if (!any_depth && t < te && memchr(t, '/', (size_t)(te - t))) return GLOB_NO_MATCH;
                return GLOB_MATCH;
            }
            if (!any_depth && *rest == '/') {
                // "*/" takes the rest of the current component.
                const u8 *slash = t < te ? (const u8 *)memchr(t, '/', (size_t)(te - t)) : nullptr;
                if (!slash) return GLOB_NO_MATCH;
                p = rest;
                t = slash;
                break;
            }
            if (any_depth) g->star_depth++;
            GlobResult result = GLOB_ABORT_ALL;
            for (; t < te; t++) {
                GlobResult r = any_depth ? glob_from_star(g, rest, t) : glob_at(g, rest, t);
                if (r != GLOB_NO_MATCH) {
                    if (!any_depth || r != GLOB_ABORT_TO_STARSTAR) {
                        result = r;
                        break;
                    }
                } else if (!any_depth && *t == '/') {
                    result = GLOB_ABORT_TO_STARSTAR;
                    break;
                }
            }
            if (any_depth) g->star_depth--;
            return result;
        }
        default:
            if (*t != pc) return GLOB_NO_MATCH;
            break;
        }
    }
    return t == te ? GLOB_MATCH : GLOB_NO_MATCH;
}

bool ignore_glob_match(Str pattern, Str text, u64 *steps) {
    Glob g;
    g.start = (const u8 *)pattern.data;
    g.pe = g.start + pattern.len;
    g.ts = (const u8 *)text.data;
    g.te = g.ts + text.len;
    g.memo = nullptr;
    g.memo_failed = false;
    g.star_depth = 0;
    g.steps = 0;
    bool matched = glob_at(&g, g.start, g.ts) == GLOB_MATCH;
    if (g.memo && g.memo != g.small) os_free(g.memo);
    if (steps) *steps = g.steps;
    return matched;
}

bool ignore_glob_valid(Str pattern) {
    const u8 *p = (const u8 *)pattern.data, *pe = p + pattern.len;
    for (; p < pe; p++) {
        if (*p == '\\') {
            if (++p == pe) return false;
        } else if (*p == '[') {
            // Whether a bracket closes and names known classes does not
            // depend on the byte it is asked about.
            p++;
            if (bracket(&p, pe, 'a') == GLOB_ABORT_ALL) return false;
        }
    }
    return true;
}

// ---- Rule files

static bool has_glob_byte(Str s) {
    for (u64 i = 0; i < s.len; i++) {
        char c = s.data[i];
        if (c == '*' || c == '?' || c == '[' || c == '\\') return true;
    }
    return false;
}

// The line without trailing spaces, unless a backslash quotes the last one.
static Str trim_trailing_spaces(Str line) {
    u64 end = line.len;
    u64 space_from = end;  // start of the run of unquoted trailing spaces
    for (u64 i = 0; i < line.len; i++) {
        if (line.data[i] == ' ') {
            if (space_from == end) space_from = i;
        } else {
            if (line.data[i] == '\\') {
                // A trailing lone backslash keeps everything before it.
                if (++i == line.len) return line;
            }
            space_from = end;
        }
    }
    return Str{space_from, line.data};
}

static bool parse_rule(Str line, IgnoreRule *out) {
    if (line.len && line.data[line.len - 1] == '\r') line.len--;
    // The pattern is a C string to git: a NUL ends it.
    if (const char *nul = line.len ? (const char *)memchr(line.data, 0, line.len) : nullptr)
        line.len = (u64)(nul - line.data);
    if (!line.len || line.data[0] == '#') return false;
    line = trim_trailing_spaces(line);
    u8 flags = 0;
    if (line.len && line.data[0] == '!') {
        flags |= IGNORE_RULE_NEGATED;
        line = Str{line.len - 1, line.data + 1};
    }
    if (line.len && line.data[line.len - 1] == '/') {
        flags |= IGNORE_RULE_DIR_ONLY;
        line.len--;
    }
    if (line.len && memchr(line.data, '/', line.len)) {
        flags |= IGNORE_RULE_PATH;
        if (line.data[0] == '/') line = Str{line.len - 1, line.data + 1};
    }
    if (!line.len) return false;
    IgnoreRule r{line, line, flags, IGNORE_KIND_GLOB};
    if (!has_glob_byte(line)) {
        r.kind = IGNORE_KIND_LITERAL;
    } else if (!(flags & IGNORE_RULE_PATH) && line.len > 1 && line.data[0] == '*') {
        Str rest{line.len - 1, line.data + 1};
        if (!has_glob_byte(rest)) {
            r.kind = IGNORE_KIND_SUFFIX;
            r.literal = rest;
        }
    }
    *out = r;
    return true;
}

bool ignore_line_is_rule(Str line) {
    IgnoreRule r;
    return parse_rule(line, &r);
}

bool ignore_line_rule_valid(Str line) {
    IgnoreRule r;
    return !parse_rule(line, &r) || ignore_glob_valid(r.pattern);
}

IgnoreRuleSet ignore_rules_parse(Arena *arena, Str text) {
    IgnoreRuleSet set{nullptr, 0, false, false};
    if (text.len >= 3 && memcmp(text.data, "\xEF\xBB\xBF", 3) == 0) text = Str{text.len - 3, text.data + 3};
    if (!text.len) return set;
    u64 lines = 1;
    for (u64 i = 0; i < text.len; i++) lines += text.data[i] == '\n';
    // The rules point into the copied text, which lives as long as they do.
    Str copy = arena_copy(arena, text);
    IgnoreRule *rules = (IgnoreRule *)arena_push(arena, lines * sizeof(IgnoreRule));
    if (!copy.data || !rules) {
        set.cut = true;
        return set;
    }
    u64 at = 0;
    while (at <= copy.len) {
        const char *lf = (const char *)memchr(copy.data + at, '\n', copy.len - at);
        u64 end = lf ? (u64)(lf - copy.data) : copy.len;
        IgnoreRule r;
        if (parse_rule(Str{end - at, copy.data + at}, &r)) {
            rules[set.count++] = r;
            if (r.flags & IGNORE_RULE_PATH) set.any_path = true;
        }
        at = end + 1;
    }
    set.rules = rules;
    return set;
}

static bool rule_matches(const IgnoreRule *r, Str text) {
    switch (r->kind) {
    case IGNORE_KIND_LITERAL:
        return str_equal(r->literal, text);
    case IGNORE_KIND_SUFFIX:
        return text.len >= r->literal.len &&
               memcmp(text.data + text.len - r->literal.len, r->literal.data, r->literal.len) == 0;
    default:
        return ignore_glob_match(r->pattern, text);
    }
}

IgnoreMatch ignore_rules_match(const IgnoreRuleSet *set, Str path, Str name, bool is_folder) {
    for (u32 i = set->count; i-- > 0;) {
        const IgnoreRule *r = &set->rules[i];
        if ((r->flags & IGNORE_RULE_DIR_ONLY) && !is_folder) continue;
        if (rule_matches(r, (r->flags & IGNORE_RULE_PATH) ? path : name))
            return (r->flags & IGNORE_RULE_NEGATED) ? IGNORE_INCLUDED : IGNORE_EXCLUDED;
    }
    return IGNORE_NONE;
}

// ---- The folders of a walk

namespace {
// A path built on the stack, or on the heap when it is longer than that
// (the platform opens paths of any length).
enum { PATH_SCRATCH = 4096 };
struct PathScratch {
    char small[PATH_SCRATCH];
    char *data = nullptr;
    u64 len = 0;
    PathScratch() = default;
    PathScratch(const PathScratch &) = delete;
    PathScratch &operator=(const PathScratch &) = delete;
    ~PathScratch() {
        if (data != small) os_free(data);
    }
};
}  // namespace

static bool scratch_join(PathScratch *s, Str a, Str b, Str c = Str{0, nullptr}) {
    u64 len = a.len + b.len + c.len;
    if (s->data != s->small) os_free(s->data);
    s->data = len < PATH_SCRATCH ? s->small : (char *)os_alloc(len + 1);
    if (!s->data) return false;
    if (a.len) memcpy(s->data, a.data, a.len);
    if (b.len) memcpy(s->data + a.len, b.data, b.len);
    if (c.len) memcpy(s->data + a.len + b.len, c.data, c.len);
    s->len = len;
    s->data[s->len] = 0;
    return true;
}

// A rule file's rules from its first IGNORE_FILE_MAX bytes: a larger file
// (a mistake, or a hostile tree) keeps its whole lines within them, and the
// set is marked cut.
static IgnoreRuleSet read_rule_file(Arena *arena, Str folder, Str name) {
    IgnoreRuleSet none{nullptr, 0, false, false};
    PathScratch path;
    if (!scratch_join(&path, folder, name)) return none;
    OsFile file;
    if (!os_file_open_read(Str{path.len, path.data}, &file)) return none;
    u64 size = 0;
    if (!os_file_size(&file, &size)) {
        os_file_close(&file);
        return none;
    }
    bool longer = size > IGNORE_FILE_MAX;
    u64 want = longer ? IGNORE_FILE_MAX : size;
    char *text = (char *)os_alloc(want + 1);
    i64 got = text ? os_file_read(&file, text, want) : -1;
    os_file_close(&file);
    if (got < 0) {
        os_free(text);
        none.cut = !text;
        return none;
    }
    Str kept{(u64)got, text};
    if (longer) {
        // The line the cap splits is left out with the rest.
        while (kept.len && kept.data[kept.len - 1] != '\n') kept.len--;
    }
    IgnoreRuleSet set = ignore_rules_parse(arena, kept);
    set.cut = set.cut || longer;
    os_free(text);
    return set;
}

static Str trim_text(Str s) {
    while (s.len && is_whitespace((u8)s.data[s.len - 1])) s.len--;
    while (s.len && is_whitespace((u8)s.data[0])) s = Str{s.len - 1, s.data + 1};
    return s;
}

// The info/exclude of the repository whose .git is in folder. A .git file
// (a linked worktree or a submodule) names the real git folder; a linked
// worktree's git folder names the shared one in its commondir file.
static IgnoreRuleSet read_git_exclude(Arena *arena, Str folder) {
    static const Str exclude = STR_LIT("info/exclude");
    PathScratch path;
    if (!scratch_join(&path, folder, STR_LIT(".git"))) return IgnoreRuleSet{nullptr, 0, false, false};
    FileContents dot_git = os_read_entire_file(Str{path.len, path.data});
    if (!dot_git.data) return read_rule_file(arena, folder, STR_LIT(".git/info/exclude"));
    Str text = trim_text(Str{dot_git.size, (const char *)dot_git.data});
    IgnoreRuleSet set{nullptr, 0, false, false};
    static const Str tag = STR_LIT("gitdir:");
    if (text.len > tag.len && memcmp(text.data, tag.data, tag.len) == 0) {
        Str dir = trim_text(Str{text.len - tag.len, text.data + tag.len});
        PathScratch git_dir;
        bool ok = path_is_absolute(dir) ? scratch_join(&git_dir, dir, STR_LIT("/"))
                                        : scratch_join(&git_dir, folder, dir, STR_LIT("/"));
        if (ok) {
            Str gd{git_dir.len, git_dir.data};
            PathScratch common_file;
            FileContents common{};
            if (scratch_join(&common_file, gd, STR_LIT("commondir")))
                common = os_read_entire_file(Str{common_file.len, common_file.data});
            Str common_dir = trim_text(Str{common.size, (const char *)common.data});
            PathScratch base;
            if (!common_dir.len) ok = scratch_join(&base, gd, Str{0, nullptr});
            else if (path_is_absolute(common_dir)) ok = scratch_join(&base, common_dir, STR_LIT("/"));
            else ok = scratch_join(&base, gd, common_dir, STR_LIT("/"));
            os_free_file_contents(&common);
            if (ok) set = read_rule_file(arena, Str{base.len, base.data}, exclude);
        }
    }
    os_free_file_contents(&dot_git);
    return set;
}

static const IgnoreFolder *enter(Arena *arena, const IgnoreFolder *parent, Str folder, u32 *cut) {
    PathScratch git;
    bool repo_top = scratch_join(&git, folder, STR_LIT(".git")) && os_path_exists(Str{git.len, git.data});
    bool in_repo = repo_top || (parent && parent->in_repo);
    IgnoreFolder f{};
    f.parent = parent;
    f.folder_len = folder.len;
    f.dot_ignore = read_rule_file(arena, folder, STR_LIT(".ignore"));
    // Outside a repository .gitignore files mean nothing.
    if (in_repo) f.gitignore = read_rule_file(arena, folder, STR_LIT(".gitignore"));
    if (repo_top) f.git_exclude = read_git_exclude(arena, folder);
    f.repo_top = repo_top;
    f.in_repo = in_repo;
    if (cut) *cut += (u32)f.dot_ignore.cut + (u32)f.gitignore.cut + (u32)f.git_exclude.cut;
    if (!repo_top && !f.dot_ignore.count && !f.gitignore.count) return parent;
    // A full arena loses this folder's rules, never the walk.
    IgnoreFolder *made = (IgnoreFolder *)arena_push(arena, sizeof(IgnoreFolder));
    if (!made) {
        if (cut) *cut += (u32)(f.dot_ignore.count > 0) + (u32)(f.gitignore.count > 0) + (u32)(f.git_exclude.count > 0);
        return parent;
    }
    *made = f;
    return made;
}

const IgnoreFolder *ignore_enter_folder(Arena *arena, const IgnoreFolder *parent, Str folder, u32 *cut) {
    return enter(arena, parent, folder, cut);
}

const IgnoreFolder *ignore_walk_root(Arena *arena, Str root, u32 *cut) {
    const IgnoreFolder *chain = nullptr;
    // Every folder above the root, outermost first, then the root. A share's
    // "//server/" part is no folder to look into.
    u64 from = 0;
    if (root.len >= 2 && (root.data[0] == '/' || root.data[0] == '\\') && (root.data[1] == '/' || root.data[1] == '\\')) {
        u64 parts = 0;
        for (from = 2; from < root.len && parts < 2; from++)
            if (root.data[from] == '/' || root.data[from] == '\\') parts++;
        if (parts < 2) return nullptr;
        from--;
    }
    for (u64 i = from; i < root.len; i++) {
        if (root.data[i] != '/' && root.data[i] != '\\') continue;
        chain = enter(arena, chain, Str{i + 1, root.data}, cut);
    }
    if (!root.len || (root.data[root.len - 1] != '/' && root.data[root.len - 1] != '\\'))
        chain = enter(arena, chain, root, cut);
    return chain;
}

bool ignore_skip_entry(const IgnoreFolder *rules, Str folder, Str name, bool is_folder) {
    static const Str git = STR_LIT(".git");
    if (str_equal(name, git)) return true;
    IgnoreMatch by_ignore = IGNORE_NONE, by_gitignore = IGNORE_NONE, by_exclude = IGNORE_NONE;
    bool any_git = rules && rules->in_repo, saw_git = false;
    PathScratch full;
    bool full_built = false, full_ok = false;
    for (const IgnoreFolder *f = rules; f; f = f->parent) {
        bool want_git = any_git && !saw_git;
        const IgnoreRuleSet *sets[3] = {
            by_ignore == IGNORE_NONE ? &f->dot_ignore : nullptr,
            want_git && by_gitignore == IGNORE_NONE ? &f->gitignore : nullptr,
            want_git && by_exclude == IGNORE_NONE ? &f->git_exclude : nullptr,
        };
        IgnoreMatch *results[3] = {&by_ignore, &by_gitignore, &by_exclude};
        for (int k = 0; k < 3; k++) {
            const IgnoreRuleSet *s = sets[k];
            if (!s || !s->count) continue;
            // The path below the rule file's folder: the name alone when the
            // entry lies right in it.
            Str path = name;
            if (folder.len > f->folder_len) {
                if (!s->any_path) {
                    path = Str{0, nullptr};
                } else {
                    if (!full_built) {
                        full_built = true;
                        full_ok = scratch_join(&full, folder, name);
                    }
                    if (!full_ok) continue;
                    path = Str{full.len - f->folder_len, full.data + f->folder_len};
                }
            }
            *results[k] = ignore_rules_match(s, path, name, is_folder);
        }
        saw_git = saw_git || f->repo_top;
    }
    IgnoreMatch m = by_ignore != IGNORE_NONE ? by_ignore : by_gitignore != IGNORE_NONE ? by_gitignore : by_exclude;
    if (m != IGNORE_NONE) return m == IGNORE_EXCLUDED;
    return name.len && name.data[0] == '.';
}
