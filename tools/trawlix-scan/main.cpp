// trawlix-scan: runs one content search through the engine and prints each
// hit as it is committed, for benchmarks and for comparing with other tools.
//   trawlix-scan [-i] [-j N] [--max-file-size N] [--max-hits N] [--respect-ignore]
//                [--binary-files summary|text|skip] PATH QUERY
//   trawlix-scan --files [-j N] [--respect-ignore] PATH   (the files a search reads, one path a line)
//   trawlix-scan --suggest PATH
//   trawlix-scan --version
// Each hit is one line, "path<TAB>line<TAB>column<TAB>byte<TAB>text"; a
// path holding a tab, line feed, carriage return or backslash has them
// written \t, \n, \r and \\, so a name never splits a line or a column.
#include <cstdio>
#include <string>

#include "core/arena.h"
#include "core/path_text.h"
#include "core/text.h"
#include "core/version.h"
#include "platform/os.h"
#include "search/engine.h"
#include "search/suggestions.h"

namespace {
// Output gathered in large blocks; written when full and at the end.
struct Output {
    char *data;
    u64 len;
    u64 cap;
};
// Written whenever this much is gathered, so the output streams while the
// search runs.
enum { OUTPUT_BLOCK = 64 << 10 };
// Output a worker renders for one file, or one part of a large file, at
// most: a part of a few MiB whose every line matches still fits.
enum : u64 { RENDER_MAX = 16 << 20 };
// A pipe's buffer, when the output is one: a 64 KiB pipe made a search with
// half a gigabyte of output wait on its reader after every block.
enum : u64 { PIPE_BYTES = 1 << 20 };
char output_block[OUTPUT_BLOCK];

void out_flush(Output *o) {
    os_write_stdout(o->data, o->len);
    o->len = 0;
}

void out_bytes(Output *o, const char *p, u64 n) {
    // Nearly every piece fits what is left of the block.
    if (o->cap - o->len >= n) {
        memcpy(o->data + o->len, p, n);
        o->len += n;
        return;
    }
    while (n) {
        if (o->len == o->cap) out_flush(o);
        u64 room = o->cap - o->len;
        u64 take = n < room ? n : room;
        memcpy(o->data + o->len, p, take);
        o->len += take;
        p += take;
        n -= take;
    }
}

void out_str(Output *o, Str s) {
    if (s.len) out_bytes(o, s.data, s.len);
}

void out_char(Output *o, char c) { out_bytes(o, &c, 1); }

const char usage_text[] =
    "usage: trawlix-scan [-i] [-e] [-w] [-j N] [-g GLOB]... [--max-file-size N] [--max-hits N]\n"
    "                    [--respect-ignore] [--binary-files summary|text|skip] [--profile]\n"
    "                    [--] PATH QUERY\n"
    "       trawlix-scan --files [-j N] [-g GLOB]... [--respect-ignore] [--] PATH\n"
    "       trawlix-scan --suggest [--] PATH\n"
    "       trawlix-scan --help | --version\n"
    "Prints each hit as path<TAB>line<TAB>column<TAB>byte<TAB>text, one a line; the\n"
    "summary goes to standard error. In paths a tab, line feed, carriage return and\n"
    "backslash are written \\t, \\n, \\r and \\\\. A PATH or QUERY that starts with \"-\"\n"
    "goes after \"--\"; the query may not be empty. With -e the query is a pattern\n"
    "(PCRE2); an invalid one exits with status 2 and PCRE2's message. With -w a\n"
    "match counts only between characters that are not letters, digits or \"_\".\n"
    "-i folds every letter's case (Unicode simple case folding). --profile adds\n"
    "to the summary where the workers' time went (idle, waiting for room or the lock,\n"
    "listing, reading) and the committer's time in the output and waiting. Each -g GLOB\n"
    "(ignore-file syntax, matched below PATH) takes the files it matches in; one\n"
    "starting with \"!\" leaves files or folders out. With any -g that takes files in,\n"
    "a file must match one of them; the last -g that matches decides.\n";

int usage(void) {
    fputs(usage_text, stderr);
    return 2;
}

// A wrong command line: what is wrong, then the usage.
int usage_error(const char *what, const char *arg) {
    fprintf(stderr, "trawlix-scan: %s%s%s%s\n", what, arg ? " \"" : "", arg ? arg : "", arg ? "\"" : "");
    return usage();
}

// A byte that a path cannot hold as it is in a line of tab-separated output.
inline bool needs_escape(char c) { return c == '\t' || c == '\n' || c == '\r' || c == '\\'; }

// Writes a path's bytes at p (twice its length free) with the bytes above
// escaped; returns the end.
char *put_escaped(char *p, Str s) {
    for (u64 i = 0; i < s.len; i++) {
        char c = s.data[i];
        if (!needs_escape(c)) {
            *p++ = c;
            continue;
        }
        *p++ = '\\';
        *p++ = c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : '\\';
    }
    return p;
}

bool any_escape(Str s) {
    for (u64 i = 0; i < s.len; i++)
        if (needs_escape(s.data[i])) return true;
    return false;
}

// folder then name, escaped; most paths need none and are copied whole.
char *put_path(char *p, Str folder, Str name) {
    if (any_escape(folder) || any_escape(name)) return put_escaped(put_escaped(p, folder), name);
    memcpy(p, folder.data, folder.len);
    p += folder.len;
    if (name.len) memcpy(p, name.data, name.len);
    return p + name.len;
}

bool parse_count(const char *s, i64 *out) {
    if (!*s) return false;
    i64 v = 0;
    for (; *s; s++) {
        if (*s < '0' || *s > '9' || v > (INT64_MAX - 9) / 10) return false;
        v = v * 10 + (*s - '0');
    }
    *out = v;
    return true;
}

// Writes v in decimal at p; returns the end.
char *put_u64(char *p, u64 v) {
    u32 n = 1;
    for (u64 t = v; t >= 10; t /= 10) n++;
    char *end = p + n;
    do {
        *--end = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    return p + n;
}

// The room one hit's output line needs at most.
// (the path counted twice, for its escapes).
u64 hit_line_room(Str folder, Str name, const FoundHit &h) {
    return 2 * (folder.len + name.len) + h.text.len + 3 * 20 + 5;
}

// Writes what follows the path and its tab in one hit's line,
// "line<TAB>column<TAB>byte<TAB>text"; returns its end.
char *put_hit_rest(char *p, const FoundHit &h) {
    p = put_u64(p, h.line);
    *p++ = '\t';
    p = put_u64(p, h.column);
    *p++ = '\t';
    p = put_u64(p, h.byte_offset);
    *p++ = '\t';
    if (h.text.len) memcpy(p, h.text.data, h.text.len);
    p += h.text.len;
    *p++ = '\n';
    return p;
}

// Writes one hit's line, "path<TAB>line<TAB>column<TAB>byte<TAB>text", at p
// (hit_line_room bytes free); returns its end.
char *put_hit_line(char *p, Str folder, Str name, const FoundHit &h) {
    p = put_path(p, folder, name);
    *p++ = '\t';
    return put_hit_rest(p, h);
}

// The sink's render, on the workers side by side: one file's lines, or one
// part's. Lines over RENDER_MAX are left to print_file, which writes them
// straight into the output: copied once instead of twice, with no large
// block to fault in.
bool render_file(void *context, Str folder, Str name, const FoundHit *hits, u64 hit_count, RenderedBytes *out) {
    (void)context;
    u64 need = 0;
    for (u64 i = 0; i < hit_count; i++) need += hit_line_room(folder, name, hits[i]);
    if (need > RENDER_MAX || !rendered_reserve(out, need)) return false;
    char *p = out->data + out->len;
    // The first line's path is copied for the others: one copy a line, not two.
    const char *path = p;
    u64 path_len = 0;
    if (hit_count) {
        p = put_path(p, folder, name);
        *p++ = '\t';
        path_len = (u64)(p - path);
        p = put_hit_rest(p, hits[0]);
    }
    for (u64 i = 1; i < hit_count; i++) {
        memcpy(p, path, path_len);
        p = put_hit_rest(p + path_len, hits[i]);
    }
    out->len = (u64)(p - out->data);
    return true;
}

// The scan tool's sink, on the committing thread: the lines the workers
// rendered, in order, as the engine commits each file. A file's lines longer
// than the block go out as they are, not copied through it.
bool print_rendered(void *context, Str bytes) {
    Output *o = (Output *)context;
    if (bytes.len < OUTPUT_BLOCK) {
        out_str(o, bytes);
        return true;
    }
    out_flush(o);
    os_write_stdout(bytes.data, bytes.len);
    return true;
}

// A file the workers did not render (a large one, or one the hit limit
// cut), put together in the output block line by line.
bool print_file(void *context, Str folder, Str name, const FoundHit *hits, u64 hit_count) {
    Output *o = (Output *)context;
    for (u64 i = 0; i < hit_count; i++) {
        u64 need = hit_line_room(folder, name, hits[i]);
        if (o->cap - o->len < need) out_flush(o);
        if (o->cap - o->len >= need) {
            o->len = (u64)(put_hit_line(o->data + o->len, folder, name, hits[i]) - o->data);
            continue;
        }
        // A line longer than the block.
        char *line = (char *)os_alloc(need);
        if (!line) continue;
        out_bytes(o, line, (u64)(put_hit_line(line, folder, name, hits[i]) - line));
        os_free(line);
    }
    return true;
}

// The file list's sink: one path a line.
bool print_path(void *context, Str folder, Str name, const FoundHit *hits, u64 hit_count) {
    (void)hits;
    (void)hit_count;
    Output *o = (Output *)context;
    u64 need = 2 * (folder.len + name.len) + 1;
    if (o->cap - o->len < need) out_flush(o);
    if (o->cap - o->len >= need) {
        char *end = put_path(o->data + o->len, folder, name);
        *end++ = '\n';
        o->len = (u64)(end - o->data);
        return true;
    }
    char *line = (char *)os_alloc(need);  // a path longer than the block
    if (!line) return true;
    char *end = put_path(line, folder, name);
    *end++ = '\n';
    out_bytes(o, line, (u64)(end - line));
    os_free(line);
    return true;
}

bool parse_binary_mode(const char *s, BinaryFiles *out) {
    if (!strcmp(s, "summary")) *out = BINARY_SUMMARY;
    else if (!strcmp(s, "text")) *out = BINARY_TEXT;
    else if (!strcmp(s, "skip")) *out = BINARY_SKIP;
    else return false;
    return true;
}

// The suggestions as they come, texts copied into the arena; each list
// ordered by name when the listing ends, as the window shows them.
struct SuggestionLists {
    Arena *arena;
    DynArray matching, other;  // Str
};

bool keep_suggestion(void *context, Str text, bool matching) {
    SuggestionLists *l = (SuggestionLists *)context;
    Str copy = arena_copy(l->arena, text);
    array_push(matching ? &l->matching : &l->other, sizeof(Str), &copy);
    return true;
}

void sort_suggestion_lists(void *context) {
    SuggestionLists *l = (SuggestionLists *)context;
    sort_suggestions((Str *)l->matching.items, (u64)l->matching.count);
    sort_suggestions((Str *)l->other.items, (u64)l->other.count);
}

void print_suggestions(Output *o, const DynArray *store, Str kind) {
    for (i64 i = 0; i < store->count; i++) {
        out_str(o, kind);
        out_char(o, '\t');
        Str text = *(Str *)array_at(store, sizeof(Str), i);
        char *escaped = (char *)os_alloc(2 * text.len + 1);
        if (!escaped) continue;
        out_bytes(o, escaped, (u64)(put_escaped(escaped, text) - escaped));
        os_free(escaped);
        out_char(o, '\n');
    }
}
// Lists the suggestions for a typed path, the matching ones first, each
// list by name; the count and time go to standard error.
int run_suggest(Output *o, const char *path, u64 start) {
    Arena arena{};
    arena_init(&arena, (u64)1 << 30, (u64)1 << 20);
    SuggestionLists lists{&arena, array_make(sizeof(Str), 128), array_make(sizeof(Str), 128)};
    SuggestRequest request{str_cstr(path), nullptr, &arena};
    suggest_run(&request, SuggestSink{&lists, keep_suggestion, sort_suggestion_lists});
    print_suggestions(o, &lists.matching, STR_LIT("match"));
    print_suggestions(o, &lists.other, STR_LIT("other"));
    out_flush(o);
    u64 ms = os_ticks_to_us(os_now_ticks() - start) / 1000;
    fprintf(stderr, "suggestions %lld, %llu ms\n", (long long)(lists.matching.count + lists.other.count),
            (unsigned long long)ms);
    os_free(lists.matching.items);
    os_free(lists.other.items);
    return 0;
}

// Runs the search, printing each committed file's hit lines (or, listing
// files, each path); the summary goes to standard error.
int run_search(Output *o, const SearchRequest *request, u64 start) {
    SearchSink sink{o, print_path, nullptr, nullptr, nullptr};
    if (!request->files_only) {
        sink = SearchSink{o, print_file, nullptr, render_file, print_rendered};
        sink.more = print_file;  // every line names its file
    }
    SearchSummary s = search_run(request, sink);
    out_flush(o);
    u64 ms = os_ticks_to_us(os_now_ticks() - start) / 1000;
    fprintf(stderr,
            "files %llu, hits %llu, skipped for size %llu, unreadable files %llu, folders reached again %llu, "
            "unreadable folders %llu, ignore files cut %llu%s, %llu ms\n",
            (unsigned long long)s.files_searched, (unsigned long long)s.hits, (unsigned long long)s.files_skipped_size,
            (unsigned long long)s.files_unreadable, (unsigned long long)s.folders_repeated,
            (unsigned long long)s.folders_unopened, (unsigned long long)s.rule_files_cut,
            s.stopped_at_limit ? ", stopped at the hit limit" : "", (unsigned long long)ms);
    if (s.lines_too_complex)
        fprintf(stderr, "%llu lines too complex for the pattern\n", (unsigned long long)s.lines_too_complex);
    if (s.files_given_up)
        fprintf(stderr, "%llu %s: pattern too complex\n", (unsigned long long)s.files_given_up,
                s.files_given_up == 1 ? "file given up" : "files given up");
    if (request->profile) {
        const SearchProfile &p = s.profile;
        fprintf(stderr,
                "profile: %llu claiming workers; summed over them, ms: idle %.1f, waiting for room %.1f, waiting "
                "for the lock %.1f (%llu rounds), listing %.1f, reading %.1f; committer, ms: sink %.1f, waiting "
                "for the head %.1f (%llu waits)\n",
                (unsigned long long)p.workers, p.idle_us / 1e3, p.room_us / 1e3, p.lock_us / 1e3,
                (unsigned long long)p.lock_rounds, p.list_us / 1e3, p.read_us / 1e3, p.sink_us / 1e3,
                p.commit_wait_us / 1e3, (unsigned long long)p.commit_waits);
        typedef unsigned long long ull;
        fprintf(stderr,
                "lock held, ms: claims %.1f, hand-ons %.1f (of which inserting %llu listed nodes %.1f), commits %.1f; "
                "%llu claims (%llu found nothing) took %llu nodes, batches of 1 / 2-3 / 4-7 / 8-15 / 16+: "
                "%llu / %llu / %llu / %llu / %llu; %llu commits of %llu nodes\n",
                p.hold_claim_us / 1e3, p.hold_hand_on_us / 1e3, (ull)p.inserted, p.hold_insert_us / 1e3,
                p.hold_commit_us / 1e3, (ull)p.claims, (ull)p.claims_empty, (ull)p.claimed, (ull)p.batch_sizes[0],
                (ull)p.batch_sizes[1], (ull)p.batch_sizes[2], (ull)p.batch_sizes[3], (ull)p.batch_sizes[4],
                (ull)p.commit_rounds, (ull)p.committed);
    }
    return 0;
}
}  // namespace

int main(int argc, char **argv) {
    bool ignore_case = false;
    bool pattern = false;  // -e: the query is a regular expression
    bool whole_word = false;  // -w
    bool suggest = false;
    bool list_files = false;
    bool ignore_rules = false;
    bool profile = false;  // where the workers' time went, in the summary
    BinaryFiles binary_mode = BINARY_SUMMARY;
    i64 size_limit = SEARCH_DEFAULT_MAX_FILE_SIZE;
    i64 hit_limit = 0;
    i64 threads = 0;
    // The -g globs, one field's text: a space, tab or comma inside a glob
    // quoted by "\".
    std::string globs;
    char *operands[2];
    int operand_count = 0;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (!strcmp(a, "--version")) {
            printf("trawlix-scan %s\n", trawlix_version);
            return 0;
        }
        if (!strcmp(a, "--help")) {
            fputs(usage_text, stdout);
            return 0;
        }
        if (!strcmp(a, "-i")) ignore_case = true;
        else if (!strcmp(a, "-e")) pattern = true;
        else if (!strcmp(a, "-w")) whole_word = true;
        else if (!strcmp(a, "--suggest")) suggest = true;
        else if (!strcmp(a, "--files")) list_files = true;
        else if (!strcmp(a, "--respect-ignore")) ignore_rules = true;
        else if (!strcmp(a, "--profile")) profile = true;
        else if (!strcmp(a, "-g")) {
            if (i + 1 >= argc) return usage();
            for (const char *c = argv[++i]; *c; c++) {
                if (*c == ' ' || *c == ',' || *c == '\t') globs += '\\';
                globs += *c;
            }
            globs += ' ';
        } else if (!strcmp(a, "--binary-files")) {
            if (i + 1 >= argc || !parse_binary_mode(argv[++i], &binary_mode)) return usage();
        } else if (!strcmp(a, "--max-file-size")) {
            if (i + 1 >= argc || !parse_count(argv[++i], &size_limit)) return usage();
        } else if (!strcmp(a, "--max-hits")) {
            if (i + 1 >= argc || !parse_count(argv[++i], &hit_limit)) return usage();
        } else if (!strncmp(a, "-j", 2)) {
            // "-j N" or "-jN"
            const char *n = a[2] ? a + 2 : (i + 1 < argc ? argv[++i] : "");
            if (!parse_count(n, &threads) || threads > SEARCH_THREADS_MAX) return usage();
        } else if (!strcmp(a, "--")) {
            for (i++; i < argc; i++) {
                if (operand_count == 2) return usage();
                operands[operand_count++] = argv[i];
            }
        } else if (a[0] == '-' && a[1]) {
            // Never taken for a folder or a query: "-x needle" searching a
            // folder named "-x" hid the mistake.
            return usage_error("unknown option", a);
        } else {
            if (operand_count == 2) return usage();
            operands[operand_count++] = argv[i];
        }
    }
    if (suggest && list_files) return usage();
    if (operand_count != (suggest || list_files ? 1 : 2)) return usage();
    if (!suggest && !list_files && !operands[1][0]) return usage_error("the query is empty", nullptr);

    // Paths inside the engine use slashes: a Windows root typed with
    // backslashes would otherwise print them, escaped, before every name.
    for (char *c = operands[0]; *c; c++)
        if (is_path_separator(*c)) *c = '/';

    Output o{output_block, 0, OUTPUT_BLOCK};
    os_stdout_widen_pipe(PIPE_BYTES);  // a pipe that keeps its size is only slower
    u64 start = os_now_ticks();
    if (suggest) return run_suggest(&o, operands[0], start);
    std::string query = list_files ? std::string() : operands[1];
    SearchRequest request{};
    request.root = str_cstr(operands[0]);
    request.query = Str{query.size(), query.data()};
    request.case_sensitive = !ignore_case;
    request.max_file_size = (u64)size_limit;
    request.max_hits = (u64)hit_limit;
    request.threads = (u32)threads;
    request.cancel = nullptr;
    request.respect_ignore = ignore_rules;
    request.binary_files = binary_mode;
    request.files_only = list_files;
    request.profile = profile;
    request.file_globs = Str{globs.size(), globs.data()};
    request.query_kind = pattern ? QUERY_PATTERN : QUERY_LITERAL;
    request.whole_word = whole_word;
    PatternError error;
    // Without pattern characters the query is searched as the literal it is
    // (the engine's rule), never compiled: a long one is no pattern too large.
    if (pattern && !list_files && text_has_pattern_chars(request.query) &&
        !pattern_check(request.query, request.case_sensitive, &error, whole_word)) {
        fprintf(stderr, "trawlix-scan: invalid pattern: %s at %llu\n", error.message, (unsigned long long)error.offset);
        return 2;
    }
    return run_search(&o, &request, start);
}
