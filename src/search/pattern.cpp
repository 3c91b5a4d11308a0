// Compiling a pattern with PCRE2 and matching it over a file's blocks, in
// this order: the compiled pattern and a worker's match state; compiling
// (options, the whole-word wrapping, whether every match starts beyond
// ASCII, the literals that pick candidate lines); the worker's file state
// (its cancel flag, the slices of the limit, giving a file up); matching a
// block (by candidate lines, lines beyond ASCII, line by line, or the whole
// block at once); a long line's pieces (partial matching). What the text
// says before it is compiled is pattern_text.cpp's.
#include "search/pattern.h"

#include "core/text.h"
#include "platform/os.h"
#include "search/fast_scan.h"
#include "search/non_ascii_lines.h"

#include <new>

#if TRAWLIX_HAVE_PCRE2

#define PCRE2_CODE_UNIT_WIDTH 8
#define PCRE2_STATIC
#include <pcre2.h>

struct Pattern {
    pcre2_code *code;
    // Lookaround and subject anchors see past a line when a whole block is
    // the subject: such a pattern is matched line by line.
    bool line_by_line;
    // The literals a match holds one of, for the byte scanner (folded when
    // case is ignored); none when literal_count is 0.
    Str literals[PATTERN_LITERALS_MAX];
    u32 literal_count;
    FastScanSet literal_set;  // the literals' plans when there are several
    bool case_sensitive;
    bool starts_beyond_ascii;  // every match starts with a byte at or above 0x80
    u64 lookbehind_bytes;  // at most four bytes a character
    u32 slice_limit;       // the match limit of one call (PATTERN_SLICE_LIMIT or its interpreted one)
    mutable std::atomic<u64> too_complex;
    mutable std::atomic<u64> files_given_up;
    char literal_bytes[1];  // the literals' bytes, allocated with the record
};

struct PatternWorker {
    pcre2_match_data *match;
    pcre2_match_context *context;  // one call's limits: a line's, or a block's slice
    u32 limit;                     // the match limit set in context
    pcre2_jit_stack *stack;
    // The file (or part) being searched, from pattern_worker_start_file.
    const std::atomic<bool> *cancel;
    u32 limit_lines;  // its lines that reached the limit
    PatternStop stop;
};

static_assert((u32)PATTERN_LITERALS_MAX <= (u32)FAST_SCAN_LITERALS_MAX, "the scanner takes every literal");

enum : u64 { JIT_STACK_MAX = 1 << 20 };

// ---- Compiling -------------------------------------------------------------

static void fill_error(PatternError *error, int code, u64 offset) {
    if (!error) return;
    PCRE2_UCHAR message[sizeof(error->message)];
    int n = pcre2_get_error_message(code, message, sizeof(message));
    if (n < 0) n = 0;
    memcpy(error->message, message, (u64)n);
    error->message[n] = 0;
    error->offset = offset;
}

static bool needs_line_by_line(Str t) {
    for (u64 i = 0; i + 1 < t.len; i++) {
        if (t.data[i] == '\\') {
            char d = t.data[i + 1];
            if (d == 'A' || d == 'z' || d == 'Z' || d == 'G') return true;
            i++;
        } else if (t.data[i] == '(' && (t.data[i + 1] == '?' || t.data[i + 1] == '*')) {
            // Lookaround, verbs that change what a newline is, and anything
            // else the block subject could change.
            return true;
        }
    }
    return false;
}

static pcre2_code *compile_code(Str text, bool case_sensitive, PatternError *error) {
    int code;
    PCRE2_SIZE offset;
    // UCP: \w, \d, \b and the POSIX classes follow Unicode, so \b agrees
    // with a whole-word search (search/word_chars.h) beyond ASCII.
    u32 options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_MULTILINE |
                  (case_sensitive ? 0 : PCRE2_CASELESS);
    pcre2_code *c = pcre2_compile((PCRE2_SPTR)text.data, text.len, options, &code, &offset, nullptr);
    if (!c) fill_error(error, code, offset);
    return c;
}

// Leading verbs such as (*UCP) or (*CR) must open the pattern: they stay in
// front of a wrapping. The length of that run.
static u64 leading_verbs(Str t) {
    u64 i = 0;
    while (i + 2 < t.len && t.data[i] == '(' && t.data[i + 1] == '*') {
        u64 j = i + 2;
        while (j < t.len && t.data[j] != ')') j++;
        if (j >= t.len) break;
        i = j + 1;
    }
    return i;
}

// Whole words: the pattern inside a group with a word character neither
// before nor after it. \E ends a \Q left open; a newline ends an extended
// mode's comment that would swallow the closing, tried when the plain
// wrapping fails. The class matches what is_word_char counts.
static pcre2_code *compile_word_code(Str text, bool case_sensitive, PatternError *error) {
    pcre2_code *plain = compile_code(text, case_sensitive, error);
    if (!plain) return nullptr;
    pcre2_code_free(plain);
    static const char open[] = "(?<![\\p{L}\\p{Nd}_])(?:", close[] = "\\E)(?![\\p{L}\\p{Nd}_])";
    u64 verbs = leading_verbs(text);
    u64 cap = text.len + sizeof(open) + sizeof(close) + 2;
    char *w = (char *)os_alloc(cap);
    if (!w) {
        if (error) *error = PatternError{"out of memory", 0};
        return nullptr;
    }
    pcre2_code *code = nullptr;
    for (int newline = 0; newline < 2 && !code; newline++) {
        u64 n = 0;
        memcpy(w + n, text.data, verbs), n += verbs;
        memcpy(w + n, open, sizeof(open) - 1), n += sizeof(open) - 1;
        memcpy(w + n, text.data + verbs, text.len - verbs), n += text.len - verbs;
        if (newline) w[n++] = '\n';
        memcpy(w + n, close, sizeof(close) - 1), n += sizeof(close) - 1;
        code = compile_code(Str{n, w}, case_sensitive, newline ? error : nullptr);
    }
    os_free(w);
    return code;
}

// True when text holds \b or \B, whose truth at a match's start depends on
// the character before it.
static bool has_word_boundary(Str t) {
    for (u64 i = 0; i + 1 < t.len; i++)
        if (t.data[i] == '\\') {
            if (t.data[i + 1] == 'b' || t.data[i + 1] == 'B') return true;
            i++;
        }
    return false;
}

// True when every match starts with a byte at or above 0x80 and no match is
// empty: then only lines holding such a byte need matching. PCRE2 tells it
// by its first code unit or its table of the bytes a match can start with;
// where it has neither (\p{Greek}), each ASCII character is tried as the
// start of a match with the end of the subject taken as more to come (hard
// partial matching), which is exact when nothing before the start can
// change the outcome: no lookaround, subject anchors or word boundaries in
// the text (a whole word's own lookbehind only refuses, so it is safe).
static bool starts_beyond_ascii(const pcre2_code *code, Str text) {
    u32 shortest = 0, type = 0;
    if (pcre2_pattern_info(code, PCRE2_INFO_MINLENGTH, &shortest) != 0 || shortest == 0) return false;
    if (pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODETYPE, &type) != 0) return false;
    if (type == 1) {
        // A fixed first unit at or above 0x80 opens a character of several
        // bytes, which PCRE2 gives as fixed only when its case does not vary.
        u32 unit = 0;
        return pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODEUNIT, &unit) == 0 && unit >= 0x80;
    }
    if (type != 0) return false;  // 2: only at a line's start
    const u8 *bits = nullptr;
    if (pcre2_pattern_info(code, PCRE2_INFO_FIRSTBITMAP, &bits) == 0 && bits) {
        for (u32 i = 0; i < 16; i++)  // the bits of bytes 0 to 127
            if (bits[i]) return false;
        return true;
    }
    if (needs_line_by_line(text) || has_word_boundary(text)) return false;
    pcre2_match_data *match = pcre2_match_data_create(1, nullptr);
    pcre2_match_context *context = pcre2_match_context_create(nullptr);
    bool beyond = match && context;
    if (beyond) {
        pcre2_set_match_limit(context, 10000);
        pcre2_set_depth_limit(context, 1000);
    }
    for (u32 c = 0; beyond && c < 0x80; c++) {
        u8 subject = (u8)c;
        int rc = pcre2_match(code, &subject, 1, 0, PCRE2_ANCHORED | PCRE2_PARTIAL_HARD | PCRE2_NO_JIT, match,
                             context);
        // A match, a partial one, or a limit: c may start a match.
        beyond = rc == PCRE2_ERROR_NOMATCH;
    }
    pcre2_match_context_free(context);
    pcre2_match_data_free(match);
    return beyond;
}

Pattern *pattern_compile(Str text, bool case_sensitive, PatternError *error, bool whole_word) {
    pcre2_code *code = whole_word ? compile_word_code(text, case_sensitive, error) : compile_code(text, case_sensitive, error);
    if (!code) return nullptr;
    // Without the JIT it is interpreted; partial matching follows a long
    // line's match from one piece into the next.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD);
    Pattern *p = (Pattern *)os_alloc_zeroed(sizeof(Pattern) + PATTERN_LITERALS_MAX * text.len);
    if (!p) {
        pcre2_code_free(code);
        if (error) *error = PatternError{"out of memory", 0};
        return nullptr;
    }
    new (&p->too_complex) std::atomic<u64>(0);
    new (&p->files_given_up) std::atomic<u64>(0);
    // The interpreter does about a tenth of the JIT's work per unit of the
    // limit: its slice is smaller, so that one call takes about as long.
    size_t jit_size = 0;
    bool jit = pcre2_pattern_info(code, PCRE2_INFO_JITSIZE, &jit_size) == 0 && jit_size > 0;
    p->slice_limit = jit ? (u32)PATTERN_SLICE_LIMIT : (u32)PATTERN_SLICE_LIMIT_INTERPRETED;
    p->code = code;
    p->case_sensitive = case_sensitive;
    p->line_by_line = needs_line_by_line(text);
    p->starts_beyond_ascii = starts_beyond_ascii(code, text);
    u32 lookbehind = 0;
    if (pcre2_pattern_info(code, PCRE2_INFO_MAXLOOKBEHIND, &lookbehind) == 0) p->lookbehind_bytes = 4 * (u64)lookbehind;
    p->literal_count = pattern_required_literals(text, case_sensitive, p->literal_bytes, p->literals);
    // A check of the reading above: a match is never shorter (in
    // characters) than the shortest of the literals it holds one of.
    u32 shortest = 0;
    u64 fewest = ~0ull;
    for (u32 k = 0; k < p->literal_count; k++) {
        u64 chars = 0;
        for (u64 i = 0; i < p->literals[k].len; i++) chars += ((u8)p->literals[k].data[i] & 0xC0) != 0x80;
        if (chars < fewest) fewest = chars;
    }
    if (p->literal_count && (pcre2_pattern_info(code, PCRE2_INFO_MINLENGTH, &shortest) != 0 || fewest > shortest))
        p->literal_count = 0;
    p->literal_set = fast_scan_set_prepare(p->literals, p->literal_count, case_sensitive);
    return p;
}

void pattern_free(Pattern *p) {
    if (!p) return;
    pcre2_code_free(p->code);
    os_free(p);
}

bool pattern_check(Str text, bool case_sensitive, PatternError *error, bool whole_word) {
    pcre2_code *code = whole_word ? compile_word_code(text, case_sensitive, error) : compile_code(text, case_sensitive, error);
    if (!code) return false;
    pcre2_code_free(code);
    return true;
}

u64 pattern_lines_too_complex(const Pattern *p) { return p ? p->too_complex.load(std::memory_order_relaxed) : 0; }

u64 pattern_files_given_up(const Pattern *p) { return p ? p->files_given_up.load(std::memory_order_relaxed) : 0; }

u32 pattern_literal_count(const Pattern *p) { return p ? p->literal_count : 0; }

// ---- A worker's matching in a file -----------------------------------------

PatternWorker *pattern_worker_new() {
    PatternWorker *w = (PatternWorker *)os_alloc_zeroed(sizeof(PatternWorker));
    if (!w) return nullptr;
    w->match = pcre2_match_data_create(1, nullptr);
    w->context = pcre2_match_context_create(nullptr);
    w->stack = pcre2_jit_stack_create(32 << 10, JIT_STACK_MAX, nullptr);
    if (!w->match || !w->context) {
        pattern_worker_free(w);
        return nullptr;
    }
    w->limit = PATTERN_SLICE_LIMIT;
    pcre2_set_match_limit(w->context, w->limit);
    pcre2_set_depth_limit(w->context, PATTERN_DEPTH_LIMIT);
    pcre2_set_heap_limit(w->context, PATTERN_HEAP_LIMIT_KIB);
    if (w->stack) pcre2_jit_stack_assign(w->context, nullptr, w->stack);
    return w;
}

void pattern_worker_free(PatternWorker *w) {
    if (!w) return;
    pcre2_match_data_free(w->match);
    pcre2_match_context_free(w->context);
    pcre2_jit_stack_free(w->stack);
    os_free(w);
}

void pattern_worker_start_file(PatternWorker *w, const std::atomic<bool> *cancel) {
    w->cancel = cancel;
    w->limit_lines = 0;
    w->stop = PATTERN_GOING;
}

PatternStop pattern_worker_stop(const PatternWorker *w) { return w ? w->stop : PATTERN_GOING; }

// One call's limit is the pattern's slice.
static pcre2_match_context *slice_context(const Pattern *p, PatternWorker *w) {
    if (w->limit != p->slice_limit) pcre2_set_match_limit(w->context, w->limit = p->slice_limit);
    return w->context;
}

// After each slice: a raised cancel flag stops the worker's matching.
static bool keep_matching(PatternWorker *w) {
    if (w->stop != PATTERN_GOING) return false;
    if (w->cancel && w->cancel->load(std::memory_order_relaxed)) w->stop = PATTERN_CANCELLED;
    return w->stop == PATTERN_GOING;
}

static bool is_limit(int rc) {
    return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
           rc == PCRE2_ERROR_JIT_STACKLIMIT || rc == PCRE2_ERROR_NOMEMORY;
}

// A line (or a long line's piece) reached the limit: counted, and the
// file given up at its PATTERN_GIVE_UP_LINES-th.
static void note_limit(const Pattern *p, PatternWorker *w) {
    p->too_complex.fetch_add(1, std::memory_order_relaxed);
    if (++w->limit_lines == PATTERN_GIVE_UP_LINES && w->stop == PATTERN_GOING) {
        w->stop = PATTERN_GAVE_UP;
        p->files_given_up.fetch_add(1, std::memory_order_relaxed);
    }
}

enum MatchResult { MATCH_NONE, MATCH_FOUND, MATCH_LIMIT };

static MatchResult match_at(const Pattern *p, PatternWorker *w, const u8 *data, u64 size, u64 start, u64 *position,
                            u64 *length) {
    int rc = pcre2_match(p->code, data, size, start, 0, w->match, slice_context(p, w));
    if (rc >= 0) {
        PCRE2_SIZE *v = pcre2_get_ovector_pointer(w->match);
        *position = v[0];
        // \K may put the start after the end.
        *length = v[1] > v[0] ? v[1] - v[0] : 0;
        return MATCH_FOUND;
    }
    return is_limit(rc) ? MATCH_LIMIT : MATCH_NONE;
}

// ---- Matching a block ------------------------------------------------------

// One line [start, end) of data matched alone; reports its first match.
static void match_line(const Pattern *p, PatternWorker *w, const u8 *data, LineMatch m, MatchReport report) {
    if (!keep_matching(w)) return;
    u64 position, length;
    switch (match_at(p, w, data + m.line_start, m.line_end - m.line_start, 0, &position, &length)) {
    case MATCH_NONE: return;
    case MATCH_LIMIT: note_limit(p, w); return;
    case MATCH_FOUND: break;
    }
    m.position = m.line_start + position;
    m.length = length;
    report.fn(report.context, data, m);
}

namespace {
struct CandidateScan {
    const Pattern *pattern;
    PatternWorker *worker;
    MatchReport report;
};
}  // namespace

static void on_candidate(void *context, const u8 *data, LineMatch m) {
    CandidateScan *c = (CandidateScan *)context;
    match_line(c->pattern, c->worker, data, m, c->report);
}

static u64 line_end_after(const u8 *data, u64 size, u64 at) {
    const u8 *lf = at < size ? (const u8 *)memchr(data + at, '\n', size - at) : nullptr;
    return lf ? (u64)(lf - data) : size;
}

// Each line from offset from (a line start, the block's line number line)
// matched alone.
static void scan_lines(const Pattern *p, PatternWorker *w, const u8 *data, u64 size, u64 from, u64 line,
                       MatchReport report) {
    while (from < size && keep_matching(w)) {
        u64 end = line_end_after(data, size, from);
        match_line(p, w, data, LineMatch{from, line, from, end}, report);
        from = end + 1;
        line++;
    }
}

void pattern_scan(const Pattern *p, PatternWorker *w, const u8 *data, u64 size, MatchReport report) {
    if (!keep_matching(w)) return;
    if (p->literal_count) {
        CandidateScan c{p, w, report};
        if (p->literal_count == 1) fast_scan(data, size, p->literals[0], p->case_sensitive, MatchReport{on_candidate, &c});
        else fast_scan_set(data, size, p->literal_set, MatchReport{on_candidate, &c});
        return;
    }
    if (p->starts_beyond_ascii) {
        // Source text is mostly ASCII: its lines are passed over at the
        // speed of the vector compare.
        CandidateScan c{p, w, report};
        scan_non_ascii_lines(data, size, MatchReport{on_candidate, &c});
        return;
    }
    if (p->line_by_line) return scan_lines(p, w, data, size, 0, 1, report);
    // The whole block is the subject (^ and $ at each line, by the multiline
    // option), so the JIT runs through lines without a match in one call; a
    // match that runs over a line feed is looked for again in its line alone.
    // One call is one slice of the limit: reaching it only means the rest
    // of the block goes line by line, each line a slice of its own.
    u64 from = 0, line = 1, counted = 0;
    while (from < size && keep_matching(w)) {
        u64 position, length;
        MatchResult r = match_at(p, w, data, size, from, &position, &length);
        if (r == MATCH_NONE) return;
        if (r == MATCH_LIMIT) return scan_lines(p, w, data, size, from, line, report);
        // An empty match after the final line feed (\B, or a whole word's
        // empty pattern) lies on no line.
        if (position == size && data[size - 1] == '\n') return;
        u64 start = position;
        while (start > from && data[start - 1] != '\n') start--;
        line += count_line_feeds(data + counted, start - counted);
        counted = start;
        u64 end = line_end_after(data, size, position);
        LineMatch m{position, line, start, end, length};
        if (position + length <= end) report.fn(report.context, data, m);
        else match_line(p, w, data, m, report);
        from = end + 1;
        line++;
        counted = from;
    }
}

// ---- Matching within a line, and a long line's pieces ----------------------

bool pattern_find(const Pattern *p, PatternWorker *w, const u8 *data, u64 size, u64 start, u64 *position,
                  u64 *length) {
    return match_at(p, w, data, size, start, position, length) == MATCH_FOUND;
}

u64 pattern_lookbehind_bytes(const Pattern *p) { return p->lookbehind_bytes; }

PieceMatch pattern_piece_match(const Pattern *p, PatternWorker *w, const u8 *data, u64 size, u64 start,
                               bool more_follows, u64 *position, u64 *length) {
    if (!keep_matching(w)) return PIECE_NONE;
    if (!more_follows) {
        MatchResult r = match_at(p, w, data, size, start, position, length);
        if (r == MATCH_LIMIT) note_limit(p, w);
        return r == MATCH_FOUND ? PIECE_FOUND : PIECE_NONE;
    }
    int rc = pcre2_match(p->code, data, size, start, PCRE2_PARTIAL_HARD, w->match, slice_context(p, w));
    PCRE2_SIZE *v = pcre2_get_ovector_pointer(w->match);
    if (rc >= 0) {
        *position = v[0];
        *length = v[1] > v[0] ? v[1] - v[0] : 0;
        return PIECE_FOUND;
    }
    if (rc != PCRE2_ERROR_PARTIAL) {
        if (is_limit(rc)) note_limit(p, w);
        return PIECE_NONE;
    }
    // No complete match was found before the piece's end was reached, so
    // what follows decides: an end assertion, a lookahead or \b there (X$,
    // foo\b) holds at the piece's end but may fail once the line goes on,
    // and a complete match seen without the rest is no hit yet.
    *position = v[0];
    return PIECE_PARTIAL;
}

bool pattern_first_match(const Pattern *p, PatternWorker *w, const u8 *data, u64 size, u64 *position, u64 *length) {
    MatchResult r = match_at(p, w, data, size, 0, position, length);
    if (r == MATCH_LIMIT) p->too_complex.fetch_add(1, std::memory_order_relaxed);
    return r == MATCH_FOUND;
}

#else  // built without PCRE2: every pattern is refused with this message

static void no_pcre2(PatternError *error) {
    if (error) *error = PatternError{"patterns need PCRE2", 0};
}
Pattern *pattern_compile(Str, bool, PatternError *error, bool) {
    no_pcre2(error);
    return nullptr;
}
void pattern_free(Pattern *) {}
bool pattern_check(Str, bool, PatternError *error, bool) {
    no_pcre2(error);
    return false;
}
u64 pattern_lines_too_complex(const Pattern *) { return 0; }
u64 pattern_files_given_up(const Pattern *) { return 0; }
u32 pattern_literal_count(const Pattern *) { return 0; }
PatternWorker *pattern_worker_new() { return nullptr; }
void pattern_worker_start_file(PatternWorker *, const std::atomic<bool> *) {}
PatternStop pattern_worker_stop(const PatternWorker *) { return PATTERN_GOING; }
void pattern_worker_free(PatternWorker *) {}
void pattern_scan(const Pattern *, PatternWorker *, const u8 *, u64, MatchReport) {}
bool pattern_first_match(const Pattern *, PatternWorker *, const u8 *, u64, u64 *, u64 *) { return false; }
bool pattern_find(const Pattern *, PatternWorker *, const u8 *, u64, u64, u64 *, u64 *) { return false; }
PieceMatch pattern_piece_match(const Pattern *, PatternWorker *, const u8 *, u64, u64, bool, u64 *, u64 *) {
    return PIECE_NONE;
}
u64 pattern_lookbehind_bytes(const Pattern *) { return 0; }

#endif
