// Patterns compiled and matched over random lines, in both case modes: an
// invalid pattern gives a message, never a crash; the block scan (through
// the required literal or the JIT over the whole block) finds each line's
// first match exactly as matching every line alone does; every match lies
// inside its line; and a line with a match holds the required literal.
// Inputs are short and each line's match is bounded by the limits, so no
// input takes long.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "fuzz_support.h"
#include "search/file_scan.h"
#include "search/pattern.h"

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_program_init();
    if (size > 4096) return 0;
    FuzzedDataProvider in(data, size);
    bool case_sensitive = in.ConsumeBool();
    std::string text = in.ConsumeRandomLengthString(64);
    std::string bytes = in.ConsumeRemainingBytesAsString();
    Str pattern{text.size(), text.data()};
    PatternError error{};
    Pattern *p = pattern_compile(pattern, case_sensitive, &error);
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
    // the hits must be the same.
    if (!complex_in_scan && pattern_lines_too_complex(p) == 0 && !(got.hits == want)) {
        fprintf(stderr, "pattern (case %s) over %zu bytes:", case_sensitive ? "kept" : "ignored", bytes.size());
        for (char ch : text) fprintf(stderr, " %02x", (u8)ch);
        fprintf(stderr, "\nbytes:");
        for (char ch : bytes) fprintf(stderr, " %02x", (u8)ch);
        fprintf(stderr, "\n");
        for (const Hit &h : got.hits) fprintf(stderr, "  scan: line %llu at %llu, %llu bytes\n", (unsigned long long)h.line, (unsigned long long)h.position, (unsigned long long)h.length);
        for (const Hit &h : want) fprintf(stderr, "  alone: line %llu at %llu, %llu bytes\n", (unsigned long long)h.line, (unsigned long long)h.position, (unsigned long long)h.length);
        fuzz_check(false, "the block scan and the line-by-line match disagree");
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
    free(block);
    pattern_worker_free(w);
    pattern_free(p);
    return 0;
}
