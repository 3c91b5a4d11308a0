// trawlix-scan: runs one content search through the engine and prints each
// hit as it is committed, for benchmarks and for comparing with other tools.
//   trawlix-scan [-i] [-j N] [--max-file-size N] [--max-hits N] [--respect-ignore]
//                [--binary-files summary|text|skip] [-A N] [-B N] [-C N] PATH QUERY
//   trawlix-scan --files [-j N] [--respect-ignore] PATH   (the files a search reads, one path a line)
//   trawlix-scan --suggest PATH
//   trawlix-scan --as-typed [options] PATH QUERY   (the searches typing QUERY runs)
//   trawlix-scan --version
// Each hit is one line, "path<TAB>line<TAB>column<TAB>byte<TAB>text"; a
// path holding a tab, line feed, carriage return or backslash has them
// written \t, \n, \r and \\, so a name never splits a line or a column.
// With context, a context line is "path<TAB>line<TAB>-<TAB>-<TAB>text" and
// "--" stands between ranges of lines.
#include <cstdio>
#include <string>

#include "core/arena.h"
#include "core/buffers.h"
#include "core/path_text.h"
#include "core/text.h"
#include "core/utf8.h"
#include "core/version.h"
#include "platform/os.h"
#include "search/answer_cache.h"
#include "search/engine.h"
#include "search/file_filter.h"
#include "search/file_lines.h"
#include "search/scan.h"
#include "search/suggestions.h"

namespace {
// Output gathered in large blocks; written when full and at the end.
struct Output {
    char *data;
    u64 len;
    u64 cap;
    Answer *answer = nullptr;  // --as-typed: the answer whose files the search notes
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
    "                    [-A N] [-B N] [-C N] [--] PATH QUERY\n"
    "       trawlix-scan --files [-j N] [-g GLOB]... [--respect-ignore] [--] PATH\n"
    "       trawlix-scan --suggest [--] PATH\n"
    "       trawlix-scan --as-typed [--fresh] [search options] [--] PATH QUERY\n"
    "       trawlix-scan --help | --version\n"
    "Prints each hit as path<TAB>line<TAB>column<TAB>byte<TAB>text, one a line; the\n"
    "summary goes to standard error. In paths a tab, line feed, carriage return and\n"
    "backslash are written \\t, \\n, \\r and \\\\. A PATH or QUERY that starts with \"-\"\n"
    "goes after \"--\"; the query may not be empty. With -e the query is a pattern\n"
    "(PCRE2); an invalid one exits with status 2 and PCRE2's message. With -w a\n"
    "match counts only between characters that are not letters, digits or \"_\".\n"
    "-i folds every letter's case (Unicode simple case folding). --profile adds\n"
    "to the summary where the workers' time went (idle, waiting for room or the lock,\n"
    "listing, reading), the committer's time in the output and waiting, and the waits\n"
    "that timed out to find their work there (a lost wake-up; 0 expected). Each -g GLOB\n"
    "(ignore-file syntax, matched below PATH) takes the files it matches in; one\n"
    "starting with \"!\" leaves files or folders out. With any -g that takes files in,\n"
    "a file must match one of them; the last -g that matches decides; \"\\\" keeps the\n"
    "byte after it (-g 'odd\\ name.c'), and a glob that can match nothing (\"[\") exits\n"
    "with status 2. --max-file-size takes K, M, G and T (powers of 1000): 10M.\n"
    "--as-typed runs the searches the window runs while QUERY is typed one character\n"
    "at a time, each narrowing the last complete answer it can, and prints the last\n"
    "one's hits as a plain search does; per prefix, prefix<TAB>lines<TAB>files\n"
    "read<TAB>ms goes to standard error. With --fresh every prefix is searched whole,\n"
    "as if nothing were kept: the same searches, sinks and output, for comparison.\n"
    "-A N, -B N and -C N print N lines after, before or around each hit, as\n"
    "path<TAB>line<TAB>-<TAB>-<TAB>text (the \"-\" for column and byte tells them\n"
    "from hits; the text as a hit's: trimmed, tabs as spaces, at most 512 bytes);\n"
    "ranges that overlap or touch are merged, and a line \"--\" stands between\n"
    "ranges. -C sets both sides, a later -A or -B its own. A binary file's one row\n"
    "has no context.\n"
    "The byte column is the match's offset in the file, from 0.\n"
    "Exit status: 0 when something was found (hits, files listed, suggestions),\n"
    "1 when nothing was, 2 on an error: a wrong argument, an invalid pattern or glob,\n"
    "a folder that does not exist.\n";

int usage(void) {
    fputs(usage_text, stderr);
    return 2;
}

// A wrong command line: what is wrong, then the usage.
int usage_error(const char *what, const char *arg) {
    fprintf(stderr, "trawlix-scan: %s%s%s%s\n", what, arg ? " \"" : "", arg ? arg : "", arg ? "\"" : "");
    return usage();
}

// An option's value it cannot use: the option, what it takes and the value.
int value_error(const char *option, const char *takes, const char *value) {
    fprintf(stderr, "trawlix-scan: %s takes %s, not \"%s\"\n", option, takes, value);
    return usage();
}

// An option given last, without its value.
int missing_value(const char *option) {
    fprintf(stderr, "trawlix-scan: %s needs a value\n", option);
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

// ---- Context lines (-A, -B, -C) ----------------------------------------
// With context, a worker reads the file it searched again for the lines
// around its hits (search/file_lines.h) and renders hits and context lines
// as records that carry their line numbers. The committer prints them in
// order and merges what pieces of one file rendered apart: a later piece's
// leading context may repeat lines an earlier one printed, and an earlier
// piece's trailing context may run into a later piece's hits, so each
// piece's context after its last hit waits for the next piece.

struct ContextOptions {
    u64 before, after;
    u8 binary_files;
};

// The committer's side: the file it prints, the last line printed of it,
// and the records that wait.
struct ContextPrinter {
    Output *out;
    ContextOptions options;  // read by the workers too: constant during the search
    char *path;
    u64 path_len, path_cap;
    bool printed;    // some line has been printed
    u64 last_line;   // of the file at path; 0: none yet
    RenderedBytes waiting;  // records after the file's last hit so far
    RenderedBytes scratch;  // a file the workers did not render
};

// A line's bytes kept to make its text: the text shows at most
// HIT_TEXT_MAX of them, after the line's leading whitespace.
enum : u64 { CONTEXT_WINDOW = 64 << 10 };
// A first hit at least this far into its file has the read start near it.
enum : u64 { CONTEXT_SEEK_MIN = 1 << 20 };
// Context asked for beyond this many lines takes every line of any file.
enum : u64 { CONTEXT_MAX = (u64)1 << 40 };

enum RecordKind : u8 { RECORD_HIT, RECORD_CONTEXT };
// A record: its line number, the length of its output line, its kind, then
// the output line.
enum : u64 { RECORD_HEAD = 17 };

struct RenderWork {
    RenderedBytes *out;
    Str folder, name;
    const FoundHit *hits;
    u64 hit_count, next_hit;
    bool failed;
};

char *put_record_head(char *p, u64 line, u64 len, RecordKind kind) {
    memcpy(p, &line, 8);
    memcpy(p + 8, &len, 8);
    p[16] = (char)kind;
    return p + RECORD_HEAD;
}

void render_hit_record(RenderWork *w, const FoundHit &h) {
    u64 room = hit_line_room(w->folder, w->name, h);
    if (!rendered_reserve(w->out, RECORD_HEAD + room)) {
        w->failed = true;
        return;
    }
    char *head = w->out->data + w->out->len;
    char *end = put_hit_line(head + RECORD_HEAD, w->folder, w->name, h);
    put_record_head(head, h.line, (u64)(end - head) - RECORD_HEAD, RECORD_HIT);
    w->out->len = (u64)(end - w->out->data);
}

// A context line's record: "path<TAB>line<TAB>-<TAB>-<TAB>text", its text
// made as a hit's is (trimmed, at most HIT_TEXT_MAX bytes, tabs as spaces).
void render_context_record(RenderWork *w, u64 line, Str text) {
    HitTextSpan span = hit_text_span((const u8 *)text.data, 0, text.len, 0, 0);
    u64 room = 2 * (w->folder.len + w->name.len) + span.len + 20 + 7;
    if (!rendered_reserve(w->out, RECORD_HEAD + room)) {
        w->failed = true;
        return;
    }
    char *head = w->out->data + w->out->len;
    char *p = put_path(head + RECORD_HEAD, w->folder, w->name);
    *p++ = '\t';
    p = put_u64(p, line);
    memcpy(p, "\t-\t-\t", 5);
    p += 5;
    if (span.len) memcpy(p, text.data + span.from, span.len);
    for (u64 i = 0; i < span.len; i++)
        if (p[i] == '\t') p[i] = ' ';
    p += span.len;
    *p++ = '\n';
    put_record_head(head, line, (u64)(p - head) - RECORD_HEAD, RECORD_CONTEXT);
    w->out->len = (u64)(p - w->out->data);
}

// Each line read again: the hits before it that the file no longer holds,
// then the line, as its hit or as context.
bool render_read_line(void *context, const FileLine *l) {
    RenderWork *w = (RenderWork *)context;
    while (w->next_hit < w->hit_count && w->hits[w->next_hit].line < l->line) render_hit_record(w, w->hits[w->next_hit++]);
    if (w->next_hit < w->hit_count && w->hits[w->next_hit].line == l->line) render_hit_record(w, w->hits[w->next_hit++]);
    else render_context_record(w, l->line, l->text);
    return !w->failed;
}

// The sink's render with context: the path, then the records of the hits
// and the lines around them (a binary file's summary row has none).
bool render_with_context(void *context, Str folder, Str name, const FoundHit *hits, u64 hit_count, RenderedBytes *out) {
    const ContextOptions &o = ((const ContextPrinter *)context)->options;
    u64 path_len = folder.len + name.len;
    LineRange *ranges = (LineRange *)os_alloc(hit_count * sizeof(LineRange) + path_len + 1);
    if (!ranges || !rendered_reserve(out, 8 + path_len)) {
        os_free(ranges);
        return false;
    }
    u64 range_count = 0;
    for (u64 i = 0; i < hit_count; i++) {
        u64 line = hits[i].line;
        LineRange r{line > o.before ? line - o.before : 1, line + o.after};
        if (range_count && r.first <= ranges[range_count - 1].last + 1) ranges[range_count - 1].last = r.last;
        else ranges[range_count++] = r;
    }
    char *path = (char *)(ranges + hit_count);
    memcpy(path, folder.data, folder.len);
    if (name.len) memcpy(path + folder.len, name.data, name.len);
    path[path_len] = 0;
    memcpy(out->data + out->len, &path_len, 8);
    memcpy(out->data + out->len + 8, path, path_len);
    out->len += 8 + path_len;
    RenderWork w{out, folder, name, hits, hit_count, 0, false};
    FileLinesRequest request{Str{path_len, path}, ranges, range_count, o.binary_files, CONTEXT_WINDOW};
    // A piece of a large file, or a later part, starts its read near its
    // first range, found back from its first hit (a file read as bytes;
    // a UTF-16 one is read from its start): otherwise every piece would
    // read the file again from the start. Nearer the start, one read from
    // there costs less than the second open.
    const FoundHit &h = hits[0];
    u64 start_line, start;
    if (ranges[0].first > 1 && h.byte_offset >= CONTEXT_SEEK_MIN && h.column >= 1 && h.byte_offset >= h.column - 1 &&
        file_line_start_before(request.path, h.byte_offset - (h.column - 1), h.line, h.line - ranges[0].first,
                               &start_line, &start) &&
        start_line == ranges[0].first) {
        request.start_line = start_line;
        request.start_offset = start;
    }
    file_lines_read(&request, render_read_line, &w);
    while (!w.failed && w.next_hit < w.hit_count) render_hit_record(&w, hits[w.next_hit++]);
    os_free(ranges);
    return !w.failed;
}

void context_print_record(ContextPrinter *c, u64 line, Str bytes) {
    if (c->last_line && line <= c->last_line) return;
    // Without context lines every hit would be a range of its own: none
    // stands apart, as with rg -C 0.
    bool apart = c->options.before || c->options.after;
    if (apart && c->printed && (!c->last_line || line != c->last_line + 1)) out_str(c->out, STR_LIT("--\n"));
    if (bytes.len < OUTPUT_BLOCK) {
        out_str(c->out, bytes);
    } else {
        out_flush(c->out);
        os_write_stdout(bytes.data, bytes.len);
    }
    c->printed = true;
    c->last_line = line;
}

struct Record {
    u64 line, len;
    RecordKind kind;
    const char *bytes;
};

// The record at *at of data[0, end); false past the last.
bool next_record(const char *data, u64 end, u64 *at, Record *r) {
    if (*at + RECORD_HEAD > end) return false;
    memcpy(&r->line, data + *at, 8);
    memcpy(&r->len, data + *at + 8, 8);
    r->kind = (RecordKind)data[*at + 16];
    r->bytes = data + *at + RECORD_HEAD;
    *at += RECORD_HEAD + r->len;
    return true;
}

// Prints the waiting records that come before line (all of them for ~0).
void context_print_waiting(ContextPrinter *c, u64 before_line) {
    u64 at = 0;
    Record r;
    while (next_record(c->waiting.data, c->waiting.len, &at, &r))
        if (r.line < before_line) context_print_record(c, r.line, Str{r.len, r.bytes});
    c->waiting.len = 0;
}

// A piece's rendered bytes, in the walk's order.
bool print_with_context(void *context, Str bytes) {
    ContextPrinter *c = (ContextPrinter *)context;
    u64 path_len;
    memcpy(&path_len, bytes.data, 8);
    Str path{path_len, bytes.data + 8};
    u64 start = 8 + path_len, at = start, last_hit_end = start;
    Record r;
    u64 first_line = ~(u64)0;
    while (next_record(bytes.data, bytes.len, &at, &r)) {
        if (first_line == ~(u64)0) first_line = r.line;
        if (r.kind == RECORD_HIT) last_hit_end = at;
    }
    if (c->printed && str_equal(path, Str{c->path_len, c->path})) {
        context_print_waiting(c, first_line);
    } else {
        context_print_waiting(c, ~(u64)0);
        if (!heap_grow((void **)&c->path, &c->path_cap, path_len + 1, 1, 256)) return false;
        memcpy(c->path, path.data, path_len);
        c->path_len = path_len;
        c->last_line = 0;
    }
    for (at = start; at < last_hit_end && next_record(bytes.data, last_hit_end, &at, &r);)
        context_print_record(c, r.line, Str{r.len, r.bytes});
    u64 rest = bytes.len - last_hit_end;
    if (rest) {
        if (!rendered_reserve(&c->waiting, rest)) return false;
        memcpy(c->waiting.data + c->waiting.len, bytes.data + last_hit_end, rest);
        c->waiting.len += rest;
    }
    return true;
}

// A file (or piece) the workers did not render: rendered here.
bool print_file_with_context(void *context, Str folder, Str name, const FoundHit *hits, u64 hit_count) {
    ContextPrinter *c = (ContextPrinter *)context;
    if (!hit_count) return true;
    c->scratch.len = 0;
    if (!render_with_context(context, folder, name, hits, hit_count, &c->scratch)) return false;
    return print_with_context(context, Str{c->scratch.len, c->scratch.data});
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
    i64 found = lists.matching.count + lists.other.count;
    os_free(lists.matching.items);
    os_free(lists.other.items);
    return found > 0 ? 0 : 1;
}

// Runs the search, printing each committed file's hit lines (or, listing
// files, each path); the summary goes to standard error. 0 when it found
// something, 1 when not, as grep does.
int run_search(Output *o, const SearchRequest *request, const ContextOptions *context, u64 start) {
    SearchSink sink{o, print_path, nullptr, nullptr, nullptr};
    ContextPrinter printer{};
    if (context && !request->files_only) {
        printer.out = o;
        printer.options = *context;
        sink = SearchSink{&printer, print_file_with_context, nullptr, render_with_context, print_with_context};
        sink.more = print_file_with_context;
    } else if (!request->files_only) {
        sink = SearchSink{o, print_file, nullptr, render_file, print_rendered};
        sink.more = print_file;  // every line names its file
    }
    SearchSummary s = search_run(request, sink);
    if (context) {
        context_print_waiting(&printer, ~(u64)0);
        os_free(printer.path);
        os_free(printer.waiting.data);
        os_free(printer.scratch.data);
    }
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
        fprintf(stderr,
                "waits timed out, and of them found their work there: committer %llu, %llu; workers %llu, %llu\n",
                (ull)p.commit_waits_timed_out, (ull)p.commit_waits_late, (ull)p.worker_waits_timed_out,
                (ull)p.worker_waits_late);
        fprintf(stderr, "memory: %llu nodes made, at most %llu finished ones waiting, at most %llu bytes of hits waiting\n",
                (ull)s.nodes_made, (ull)s.waiting_nodes_peak, (ull)s.waiting_bytes_peak);
    }
    u64 found = request->files_only ? s.files_searched : s.hits;
    return found > 0 ? 0 : 1;
}
void note_answer_file(void *context, Str folder, Str name) {
    Output *o = (Output *)context;
    if (o->answer) answer_add_file(o->answer, folder, name);
}

// The sink of a prefix that is not the last: hits counted, nothing printed.
bool count_file(void *context, Str folder, Str name, const FoundHit *hits, u64 hit_count) {
    (void)context;
    (void)folder;
    (void)name;
    (void)hits;
    (void)hit_count;
    return true;
}

// The searches typing the query runs: each prefix (whole UTF-8 characters)
// in turn, searching only the files of the last complete answer it narrows
// (search/narrowing.h), and keeping its own answer's files when complete.
// The last prefix's hits are printed; per prefix, its line to stderr.
// With fresh, nothing narrows: each prefix walks the whole tree.
int run_as_typed(Output *o, const SearchRequest *base, bool fresh, u64 start) {
    AnswerCache cache{};
    Str query = base->query;
    u64 at = 0, last_hits = 0;
    while (at < query.len) {
        at += utf8_decode((const u8 *)query.data + at, query.len - at).len;
        SearchRequest request = *base;
        request.query = Str{at, query.data};
        bool last = at == query.len;
        u64 t = os_now_ticks();
        Answer *source = fresh ? nullptr : answer_cache_narrowing(&cache, &request);
        const SearchFileName *files = source ? answer_file_names(source) : nullptr;
        if (files) {
            request.files = files;
            request.file_count = source->file_count;
        }
        Answer *answer = answer_new(&request, false, ANSWER_CACHE_BYTES);
        SearchSink sink{o, count_file, nullptr};
        if (last) {
            sink = SearchSink{o, print_file, nullptr, render_file, print_rendered};
            sink.more = print_file;
        } else {
            sink.more = count_file;
        }
        sink.file_with_hits = note_answer_file;
        o->answer = answer;
        SearchSummary s = search_run(&request, sink);
        o->answer = nullptr;
        if (last) out_flush(o);
        u64 us = os_ticks_to_us(os_now_ticks() - t);
        if (answer) {
            answer->summary = s;
            answer_cache_put(&cache, answer, answer_cache_mark(&cache));
        }
        fprintf(stderr, "%.*s\t%llu\t%llu\t%.1f\n", (int)at, query.data, (unsigned long long)s.hits,
                (unsigned long long)s.files_searched, us / 1e3);
        if (last) last_hits = s.hits;
    }
    answer_cache_clear(&cache);
    fprintf(stderr, "typed %llu bytes, %.1f ms in all\n", (unsigned long long)query.len,
            os_ticks_to_us(os_now_ticks() - start) / 1e3);
    // As a plain search of the whole query: 1 when it found nothing.
    return last_hits > 0 ? 0 : 1;
}
}  // namespace

int main(int argc, char **argv) {
    bool ignore_case = false;
    bool pattern = false;  // -e: the query is a regular expression
    bool whole_word = false;  // -w
    bool suggest = false;
    bool list_files = false;
    bool as_typed = false;  // --as-typed
    bool fresh = false;  // --fresh: --as-typed narrowing nothing
    bool ignore_rules = false;
    bool profile = false;  // where the workers' time went, in the summary
    BinaryFiles binary_mode = BINARY_SUMMARY;
    i64 size_limit = SEARCH_DEFAULT_MAX_FILE_SIZE;
    i64 hit_limit = 0;
    i64 threads = 0;
    // -A, -B, -C: lines after and before each hit; -1 until given.
    i64 after = -1, before = -1;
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
        else if (!strcmp(a, "--as-typed")) as_typed = true;
        else if (!strcmp(a, "--fresh")) fresh = true;
        else if (!strcmp(a, "--respect-ignore")) ignore_rules = true;
        else if (!strcmp(a, "--profile")) profile = true;
        else if (!strcmp(a, "-g")) {
            if (i + 1 >= argc) return missing_value(a);
            // One glob, as the Files row takes it: its own "\" escapes stay
            // (-g 'odd\ name.c'), and a bare space, tab or comma is escaped
            // so that it does not split the glob.
            std::string glob;
            for (const char *c = argv[++i]; *c; c++) {
                if (*c == '\\' && c[1] && c[1] != '\n' && c[1] != '\r') {
                    glob += *c++;
                } else if (*c == ' ' || *c == ',' || *c == '\t') {
                    glob += '\\';
                }
                glob += *c;
            }
            if (file_globs_invalid(Str{glob.size(), glob.data()}).len) {
                fprintf(stderr, "trawlix-scan: invalid glob: %s\n", argv[i]);
                return 2;
            }
            globs += glob;
            globs += ' ';
        } else if (!strcmp(a, "--binary-files")) {
            if (i + 1 >= argc) return missing_value(a);
            if (!parse_binary_mode(argv[++i], &binary_mode)) return value_error(a, "summary, text or skip", argv[i]);
        } else if (!strcmp(a, "--max-file-size")) {
            if (i + 1 >= argc) return missing_value(a);
            // As the settings file's max_file_size: "10M", "1G 500M".
            bool exact = false;
            size_limit = parse_byte_size(str_cstr(argv[++i]), &exact);
            if (!exact || size_limit < 0) return value_error(a, "a size in bytes (10000, 10M, 1G)", argv[i]);
        } else if (!strcmp(a, "--max-hits")) {
            if (i + 1 >= argc) return missing_value(a);
            if (!parse_count(argv[++i], &hit_limit)) return value_error(a, "a count of hits (0: no limit)", argv[i]);
        } else if (!strncmp(a, "-j", 2)) {
            // "-j N" or "-jN"
            if (!a[2] && i + 1 >= argc) return missing_value(a);
            const char *n = a[2] ? a + 2 : argv[++i];
            if (!parse_count(n, &threads) || threads > SEARCH_THREADS_MAX) {
                char takes[64];
                snprintf(takes, sizeof takes, "a number of workers from 0 to %d", (int)SEARCH_THREADS_MAX);
                return value_error("-j", takes, n);
            }
        } else if ((a[1] == 'A' || a[1] == 'B' || a[1] == 'C') && a[0] == '-') {
            // "-C N" or "-CN"; -C sets both sides, a later -A or -B its own.
            if (!a[2] && i + 1 >= argc) return missing_value(a);
            const char *n = a[2] ? a + 2 : argv[++i];
            char option[3] = {'-', a[1], 0};
            i64 lines;
            if (!parse_count(n, &lines)) return value_error(option, "a count of lines", n);
            if (a[1] != 'B') after = lines;
            if (a[1] != 'A') before = lines;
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
    if ((suggest && list_files) || (as_typed && (suggest || list_files))) return usage();
    if (fresh && !as_typed) return usage_error("--fresh goes with --as-typed", nullptr);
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
    // A root that is not there is a mistake, not a search that found nothing.
    if (!os_path_exists(request.root)) {
        fprintf(stderr, "trawlix-scan: folder not found: %s\n", operands[0]);
        return 2;
    }
    ContextOptions context{before > 0 ? (u64)before : 0, after > 0 ? (u64)after : 0, (u8)binary_mode};
    if (context.before > CONTEXT_MAX) context.before = CONTEXT_MAX;
    if (context.after > CONTEXT_MAX) context.after = CONTEXT_MAX;
    // Each prefix's answer is its hits alone: context lines are a plain search's.
    if (as_typed && (after >= 0 || before >= 0)) return usage_error("--as-typed takes no -A, -B or -C", nullptr);
    if (as_typed) return run_as_typed(&o, &request, fresh, start);
    return run_search(&o, &request, after >= 0 || before >= 0 ? &context : nullptr, start);
}
