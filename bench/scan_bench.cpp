// Scanner throughput, bytes per second: the reference word loop against the
// fast scanner (the form this processor gets, and its SSE2 and portable
// forms), per query class (a rare literal, a common identifier, a query
// whose first byte is very common) and case mode, over 8 MiB of generated
// source-like text (fixed seed).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/os.h"
#include "search/fast_scan.h"
#include "search/scan.h"

namespace {

const std::vector<u8> &text(void) {
    static std::vector<u8> data = [] {
        const char *words[] = {"int", "char", "void", "static", "const", "return", "if", "else", "for",
                               "while", "struct", "extern", "uint32_t", "size_t", "the", "value", "count",
                               "index", "buffer", "length", "error", "state", "entry", "element", "every",
                               "EXTERN", "Return", "Uint32_t", "x", "y", "(", ")", ";", "{", "}", "=", "->"};
        std::mt19937_64 rng(42);
        std::string s;
        while (s.size() < (8u << 20)) {
            int n = 1 + (int)(rng() % 10);
            s += rng() % 4 ? "    " : "";
            for (int i = 0; i < n; i++) {
                s += words[rng() % (sizeof(words) / sizeof(words[0]))];
                s += ' ';
            }
            s += '\n';
            if (rng() % 20000 == 0) s += "    attr = PTHREAD_CREATE_DETACHED;\n";
        }
        std::vector<u8> v(s.begin(), s.end());
        v.resize(s.size() + FILE_PADDING, 0);
        return v;
    }();
    return data;
}

u64 size_of_text(void) { return text().size() - FILE_PADDING; }

void count_hit(void *context, const u8 *, LineMatch) { ++*(u64 *)context; }

typedef void (*ScanFn)(const u8 *, u64, Str, bool, MatchReport);

void run(benchmark::State &state, ScanFn scan, const char *raw_query, bool case_sensitive) {
    std::string query = raw_query;
    if (!case_sensitive)
        for (char &c : query) c = (char)ascii_fold((u8)c);
    const std::vector<u8> &data = text();
    u64 hits = 0;
    for (auto _ : state) {
        hits = 0;
        scan(data.data(), size_of_text(), Str{query.size(), query.data()}, case_sensitive, MatchReport{count_hit, &hits});
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)size_of_text());
    state.counters["lines"] = (double)hits;
}

}  // namespace

#define SCAN_BENCH(name, query)                                                               \
    BENCHMARK_CAPTURE(run, word_loop/name/exact, scan_word_loop, query, true);                \
    BENCHMARK_CAPTURE(run, word_loop/name/ignore_case, scan_word_loop, query, false);         \
    BENCHMARK_CAPTURE(run, fast/name/exact, fast_scan, query, true);                          \
    BENCHMARK_CAPTURE(run, fast/name/ignore_case, fast_scan, query, false);                   \
    BENCHMARK_CAPTURE(run, sse2/name/exact, fast_scan_sse2, query, true);                     \
    BENCHMARK_CAPTURE(run, sse2/name/ignore_case, fast_scan_sse2, query, false);              \
    BENCHMARK_CAPTURE(run, portable/name/exact, fast_scan_portable, query, true);             \
    BENCHMARK_CAPTURE(run, portable/name/ignore_case, fast_scan_portable, query, false);

SCAN_BENCH(rare_literal, "PTHREAD_CREATE_DETACHED")
SCAN_BENCH(common_identifier, "uint32_t")
SCAN_BENCH(common_first_byte, "extern")

BENCHMARK_MAIN();
