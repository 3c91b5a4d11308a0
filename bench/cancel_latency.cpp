// A new request against a running search: the time from raising the cancel
// flag to every worker of the old search idle (search_run returned), and to
// the first committed hit of the new search, as the search thread runs them
// one after the other. Also the resident memory of the program's stores for
// one search that hits almost every line, with the default hit limit.
//   build/cancel-latency [TREE] [QUERY] [ROUNDS]     (default /usr, e, 7)
// With --patterns, the old search is a pattern that backtracks without end
// on many lines ((\w+\s?)*$, (x+x+)+y, ^(x+x+)+[^x]) and the new one a
// plain word, over each TREE (default /usr/include and the tree
// bench/gen_tree --backtracking writes into build/bench-backtracking):
//   build/cancel-latency --patterns [ROUNDS [TREE...]]
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/search_thread.h"
#include "config/settings.h"
#include "core/arena.h"
#include "search/engine.h"
#include "search/shared.h"

namespace {
struct Clock {
    std::atomic<u64> first_hit{0};
    std::atomic<bool> *stop_after_first;
};

bool ignore_file(void *, Str, Str, const FoundHit *, u64) { return true; }

bool note_first(void *context, Str, Str, const FoundHit *, u64 count) {
    Clock *c = (Clock *)context;
    if (count && !c->first_hit.load()) {
        c->first_hit.store(os_now_ticks());
        c->stop_after_first->store(true);
    }
    return true;
}

u64 resident_kb(void) {
    FILE *f = fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    u64 kb = 0;
    while (fgets(line, sizeof line, f))
        if (!strncmp(line, "VmHWM:", 6)) kb = strtoull(line + 6, nullptr, 10);
    fclose(f);
    return kb;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The old search (old_query, a pattern when old_pattern) cancelled after
// wait_ms by the new one (query, a literal), rounds times: the times from
// the request to the old search's workers idle and to the new search's
// first committed hit. False when the old search ended first or the new
// one found nothing.
bool measure(const std::string &tree, const std::string &old_query, bool old_pattern, const std::string &query,
             int rounds, u32 wait_ms, std::vector<double> *idle_ms, std::vector<double> *first_ms) {
    for (int round = 0; round < rounds; round++) {
        std::atomic<bool> old_cancel{false}, new_cancel{false};
        std::atomic<u64> idle_at{0};
        Clock clock{{0}, &new_cancel};
        SearchRequest a{}, b{};
        a.root = b.root = Str{tree.size(), tree.data()};
        a.query = Str{old_query.size(), old_query.data()};
        a.query_kind = old_pattern ? QUERY_PATTERN : QUERY_LITERAL;
        b.query = Str{query.size(), query.data()};
        a.case_sensitive = b.case_sensitive = true;
        a.cancel = &old_cancel;
        b.cancel = &new_cancel;
        std::thread search([&] {
            // As the interface's sink does, a large file's later parts come
            // as more hits (see SearchSink::more).
            SearchSink old_sink{nullptr, ignore_file, nullptr};
            old_sink.more = ignore_file;
            search_run(&a, old_sink);
            idle_at.store(os_now_ticks());
            SearchSink new_sink{&clock, note_first, nullptr};
            new_sink.more = note_first;
            search_run(&b, new_sink);
        });
        usleep(wait_ms * 1000);  // the old search is well under way
        u64 raised = os_now_ticks();
        old_cancel.store(true);
        search.join();
        // A search that ended on its own, or a new one without a hit, gives no figure.
        if (idle_at.load() < raised || !clock.first_hit.load()) {
            fprintf(stderr, "cancel-latency: the search of %s for %s ended before the request or found no hit: "
                            "no figure (a larger tree or a more common query)\n", tree.c_str(), old_query.c_str());
            return false;
        }
        idle_ms->push_back(os_ticks_to_us(idle_at.load() - raised) / 1000.0);
        first_ms->push_back(os_ticks_to_us(clock.first_hit.load() - raised) / 1000.0);
    }
    return true;
}

int pattern_rows(int argc, char **argv) {
    int rounds = argc > 2 ? atoi(argv[2]) : 7;
    std::vector<std::string> trees;
    for (int i = 3; i < argc; i++) trees.push_back(argv[i]);
    // The generated tree lies beside the program, in the build folder.
    Str exe = os_exe_folder();
    if (trees.empty()) trees = {"/usr/include", std::string(exe.data, exe.len) + "bench-backtracking"};
    const char *patterns[] = {"(\\w+\\s?)*$", "(x+x+)+y", "^(x+x+)+[^x]"};
    printf("%u workers, %d rounds; the old search is the pattern, the new one the word e, raised after 150 ms\n",
           search_worker_count(0), rounds);
    printf("%-40s %-16s %26s %26s\n", "tree", "pattern", "-> workers idle, ms", "-> first new hit, ms");
    for (const std::string &tree : trees)
        for (const char *pattern : patterns) {
            std::vector<double> idle, first;
            if (!measure(tree, pattern, true, "e", rounds, 150, &idle, &first)) {
                printf("%-40s %-16s %26s\n", tree.c_str(), pattern, "ended before the request");
                continue;
            }
            printf("%-40s %-16s %12.2f (max %8.2f) %12.2f (max %8.2f)\n", tree.c_str(), pattern, median(idle),
                   *std::max_element(idle.begin(), idle.end()), median(first),
                   *std::max_element(first.begin(), first.end()));
        }
    return 0;
}
}  // namespace

int main(int argc, char **argv) {
    if (argc > 1 && !strcmp(argv[1], "--patterns")) return pattern_rows(argc, argv);
    if (argc > 4 || (argc > 1 && argv[1][0] == '-')) {
        fprintf(stderr, "usage: cancel-latency [TREE] [QUERY] [ROUNDS]     (default /usr, e, 7)\n"
                        "       cancel-latency --patterns [ROUNDS [TREE...]]\n");
        return 2;
    }
    std::string tree = argc > 1 ? argv[1] : "/usr";
    std::string query = argc > 2 ? argv[2] : "e";
    int rounds = argc > 3 ? atoi(argv[3]) : 7;
    std::vector<double> idle_ms, first_ms;
    if (!measure(tree, query, false, query, rounds, 400, &idle_ms, &first_ms)) return 1;
    printf("tree %s, query %s, %d rounds, %u workers\n", tree.c_str(), query.c_str(), rounds, search_worker_count(0));
    printf("request -> all workers idle: median %.2f ms (max %.2f)\n", median(idle_ms),
           *std::max_element(idle_ms.begin(), idle_ms.end()));
    printf("request -> first committed hit of the new search: median %.2f ms (max %.2f)\n", median(first_ms),
           *std::max_element(first_ms.begin(), first_ms.end()));

    // The stores of the program for one whole search, the default limit.
    stores_init();
    arena_init(&search_arena, os_physical_memory() / 2, 16 << 20);
    search_requested.store(false);
    SearchRequest all{};
    all.root = Str{tree.size(), tree.data()};
    all.query = Str{query.size(), query.data()};
    all.case_sensitive = true;
    all.max_hits = (u64)DEFAULT_MAX_HITS;
    all.cancel = &search_requested;
    u64 start = os_now_ticks();
    SearchSummary s = search_into_stores(&all);
    printf("into the stores: %llu hits in %llu files%s, %.0f ms, peak resident %llu MB\n",
           (unsigned long long)s.hits, (unsigned long long)s.files_with_hits,
           s.stopped_at_limit ? " (stopped at the hit limit)" : "", os_ticks_to_us(os_now_ticks() - start) / 1000.0,
           (unsigned long long)resident_kb() / 1024);
    return 0;
}
