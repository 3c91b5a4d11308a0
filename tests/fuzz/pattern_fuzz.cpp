// Patterns compiled and matched over random lines, in both case modes: an
// invalid pattern gives a message, never a crash; the block scan (through
// the required literal or the JIT over the whole block) finds each line's
// first match exactly as matching every line alone does; every match lies
// inside its line; and a line with a match holds the required literal, and
// one of the set of literals an alternation's branches need.
// With whole words every match has no word character beside it. The same
// text as a literal: the byte scanner's whole-word hits equal a plain
// reference's, and under Unicode folding a line where the literal occurs
// with ASCII folding has a match no later than that occurrence.
// Inputs are short and each line's match is bounded by the limits, so no
// input takes long.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "core/utf8.h"
#include "fuzz_support.h"
#include "search/file_scan.h"
#include "search/pattern.h"
#include "search/word_chars.h"

namespace {
struct Hit {
    u64 line, position, length;
    bool operator==(const Hit &o) const { return line == o.line && position == o.position && length == o.length; }
};
struct Collect {
    std::vector<Hit> hits;
    u64 size;
};
}  // namespace

static void collect(void *context, const u8 *, LineMatch m) {
    Collect *c = (Collect *)context;
    fuzz_check(m.line_start <= m.position && m.position + m.length <= m.line_end && m.line_end <= c->size,
               "a match outside its line");
    c->hits.push_back(Hit{m.line, m.position, m.length});
}

static bool contains_folded(const u8 *p, u64 n, Str literal, bool case_sensitive) {
    for (u64 i = 0; i + literal.len <= n; i++) {
        u64 k = 0;
        while (k < literal.len && (case_sensitive ? p[i + k] : ascii_fold(p[i + k])) == (u8)literal.data[k]) k++;
        if (k == literal.len) return true;
    }
    return false;
}

static u64 line_end_of(const u8 *block, u64 size, u64 from) {
    const u8 *lf = (const u8 *)memchr(block + from, '\n', size - from);
    return lf ? (u64)(lf - block) : size;
}

// The text as a literal query over the bytes: whole words on the byte
// scanner, and Unicode folding through a pattern of the exact text.
static void check_literal(const std::string &text, const std::string &bytes, bool case_sensitive, bool whole_word) {
    if (text.empty() || text.find('\n') != std::string::npos) return;
    std::string query = text;
    if (!case_sensitive)
        for (char &c : query) c = (char)ascii_fold((u8)c);
    Str q{query.size(), query.data()};
    u64 size = bytes.size();
    std::vector<u8> block(size + FILE_PADDING, 0);
    memcpy(block.data(), bytes.data(), size);
    const u8 *b = block.data();
    HitList hits{};
    FileScan scan{q, case_sensitive, 0, 0, 1, &hits};
    scan.whole_word = whole_word;
    scan_file_block(&scan, block.data(), size);
    std::vector<Hit> got, want;
    for (u64 i = 0; i < hits.count; i++) got.push_back(Hit{hits.items[i].line, hits.items[i].byte_offset, 0});
    hit_list_free(&hits);
    // Without folding beyond ASCII: the first occurrence of each line that
    // is a whole word when asked.
    std::vector<u64> first_ascii;  // per line, ~0 when none
    u64 line = 1;
    for (u64 from = 0; from <= size && !(from == size && size); line++) {
        u64 end = line_end_of(b, size, from);
        u64 at = ~(u64)0, p = from;
        while (next_literal(b, end, p, q, case_sensitive, &p)) {
            if (!whole_word || word_bounded(b, from, end, p, q.len)) {
                at = p;
                break;
            }
            p++;
        }
        if (at != ~(u64)0) want.push_back(Hit{line, at, 0});
        first_ascii.push_back(at);
        from = end + 1;
        if (end == size) break;
    }
    fuzz_check(got == want, "the whole-word literal scan and its reference disagree");
    bool non_ascii = false;
    for (char c : text) non_ascii |= (u8)c >= 0x80;
    if (case_sensitive || !non_ascii) return;
    std::string escaped(2 * text.size(), '\0');
    Str folded{literal_as_pattern(Str{text.size(), text.data()}, escaped.data()), escaped.data()};
    Pattern *p = pattern_compile(folded, false, nullptr, whole_word);
    if (!p) return;  // bytes that are not UTF-8: searched by their bytes
    PatternWorker *w = pattern_worker_new();
    u64 index = 0;
    for (u64 from = 0; index < first_ascii.size(); index++) {
        u64 end = line_end_of(b, size, from);
        u64 position, length;
        bool found = pattern_first_match(p, w, b + from, end - from, &position, &length);
        if (first_ascii[index] != ~(u64)0)
            fuzz_check(found && from + position <= first_ascii[index], "folding missed an ASCII-folded occurrence");
        from = end + 1;
    }
    pattern_worker_free(w);
    pattern_free(p);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_program_init();
    if (size > 4096) return 0;
    FuzzedDataProvider in(data, size);
    bool case_sensitive = in.ConsumeBool();
    bool whole_word = in.ConsumeBool();
    std::string text = in.ConsumeRandomLengthString(64);
    std::string bytes = in.ConsumeRemainingBytesAsString();
    Str pattern{text.size(), text.data()};
    PatternError error{};
    Pattern *p = pattern_compile(pattern, case_sensitive, &error, whole_word);
    if (p) check_literal(text, bytes, case_sensitive, whole_word);
    fuzz_check(pattern_check(pattern, case_sensitive, nullptr) == (p != nullptr), "check and compile disagree");
    if (!p) {
        fuzz_check(error.message[0] != 0 && error.offset <= text.size(), "an invalid pattern without its message");
        return 0;
    }
    PatternWorker *w = pattern_worker_new();
    u8 *block = (u8 *)malloc(bytes.size() + FILE_PADDING);
    memcpy(block, bytes.data(), bytes.size());
    memset(block + bytes.size(), 0, FILE_PADDING);

    Collect got{{}, bytes.size()};
    pattern_scan(p, w, block, bytes.size(), MatchReport{collect, &got});
    u64 complex_in_scan = pattern_lines_too_complex(p);
    // Every line alone, as a line longer than the read buffer is matched.
    std::vector<Hit> want;
    u64 line = 1;
    for (u64 from = 0; from < bytes.size(); line++) {
        const u8 *lf = (const u8 *)memchr(block + from, '\n', bytes.size() - from);
        u64 end = lf ? (u64)(lf - block) : bytes.size();
        u64 position, length;
        if (pattern_first_match(p, w, block + from, end - from, &position, &length))
            want.push_back(Hit{line, from + position, length});
        from = end + 1;
    }
    // Lines that reached a limit may differ between the two; without any,
    // the hits must be the same. An empty match beside an invalid byte
    // (\B before a stray continuation byte, or a whole word's) may be
    // placed a byte apart by PCRE2's start-up optimisation in the block (it
    // skips the invalid byte): such inputs are not compared, nor any whole
    // word's empty match.
    std::vector<bool> invalid(bytes.size() + 1, false);
    for (u64 at = 0; at < bytes.size();) {
        Utf8Char c = utf8_decode(block + at, bytes.size() - at);
        invalid[at] = !c.valid;
        at += c.len;
    }
    auto beside_invalid = [&](u64 at) { return invalid[at] || (at > 0 && invalid[at - 1]); };
    bool empty_word_match = false;
    for (const Hit &h : got.hits) empty_word_match |= h.length == 0 && (whole_word || beside_invalid(h.position));
    for (const Hit &h : want) empty_word_match |= h.length == 0 && (whole_word || beside_invalid(h.position));
    if (!complex_in_scan && pattern_lines_too_complex(p) == 0 && !empty_word_match && !(got.hits == want)) {
        fprintf(stderr, "pattern (case %s) over %zu bytes:", case_sensitive ? "kept" : "ignored", bytes.size());
        for (char ch : text) fprintf(stderr, " %02x", (u8)ch);
        fprintf(stderr, "\nbytes:");
        for (char ch : bytes) fprintf(stderr, " %02x", (u8)ch);
        fprintf(stderr, "\n");
        for (const Hit &h : got.hits) fprintf(stderr, "  scan: line %llu at %llu, %llu bytes\n", (unsigned long long)h.line, (unsigned long long)h.position, (unsigned long long)h.length);
        for (const Hit &h : want) fprintf(stderr, "  alone: line %llu at %llu, %llu bytes\n", (unsigned long long)h.line, (unsigned long long)h.position, (unsigned long long)h.length);
        fuzz_check(false, "the block scan and the line-by-line match disagree");
    }

    // The wrapping keeps every match to whole words (\K moves a match's
    // start past what the wrapping saw).
    if (whole_word && text.find("\\K") == std::string::npos)
        for (const Hit &h : want) {
            u64 start = h.position, end = h.position;
            while (start > 0 && block[start - 1] != '\n') start--;
            while (end < bytes.size() && block[end] != '\n') end++;
            fuzz_check(word_bounded(block, start, end, h.position, h.length), "a whole-word match beside a word character");
        }

    std::string literal_bytes(text.size() + 1, '\0');
    Str literal = pattern_required_literal(pattern, case_sensitive, literal_bytes.data());
    if (literal.len)
        for (const Hit &h : want) {
            u64 start = h.position, end = h.position;
            while (start > 0 && block[start - 1] != '\n') start--;
            while (end < bytes.size() && block[end] != '\n') end++;
            fuzz_check(contains_folded(block + start, end - start, literal, case_sensitive),
                       "a matching line without the required literal");
        }
    std::string set_bytes(PATTERN_LITERALS_MAX * text.size() + 1, '\0');
    Str set[PATTERN_LITERALS_MAX];
    u32 set_count = pattern_required_literals(pattern, case_sensitive, set_bytes.data(), set);
    for (const Hit &h : want) {
        u64 start = h.position, end = h.position;
        while (start > 0 && block[start - 1] != '\n') start--;
        while (end < bytes.size() && block[end] != '\n') end++;
        bool held = set_count == 0;
        for (u32 k = 0; k < set_count && !held; k++)
            held = contains_folded(block + start, end - start, set[k], case_sensitive);
        fuzz_check(held, "a matching line without any literal of the set");
    }
    free(block);
    pattern_worker_free(w);
    pattern_free(p);
    return 0;
}
