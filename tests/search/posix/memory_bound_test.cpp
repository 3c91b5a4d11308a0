// Repeated requests over the same tree reuse the memory of the first: the
// search arena's commit stays at its high-water mark and the process does
// not grow. Reads /proc/self/statm, so Linux only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "search/search_test_support.h"

namespace {
// Resident bytes of the process.
u64 resident_bytes(void) {
    std::ifstream statm("/proc/self/statm");
    u64 size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (u64)sysconf(_SC_PAGESIZE);
}
}  // namespace

TEST(SearchMemoryThreads, RepeatedRequestsStayAtTheFirstHighWaterMark) {
    TempDir d;
    std::string text;
    for (int l = 0; l < 20; l++) text += "a line with the word needle in it, number " + std::to_string(l) + "\n";
    for (int i = 0; i < 1000; i++) d.write("d" + std::to_string(i % 20) + "/" + std::to_string(i), text);
    RequestFields req{Focus::query, d.path(), "needle"};
    // Warm-up requests: the stores and the arena reach their size, and every
    // worker of the search has had its turn at the heap (each thread's
    // first allocations settle over the first few dozen searches).
    Results first = run_request(req);
    ASSERT_EQ(first.line_hits().size(), 1000u * 20u);
    for (int i = 0; i < 60; i++) run_request(req);
    u64 committed = search_arena.committed, used = search_arena.used;
    u64 rss = resident_bytes();
    u64 hit_cap = hit_store.cap, file_cap = file_store.cap;
    const int repeats = 20;
    for (int i = 0; i < repeats; i++) run_request(req);
    u64 rss_after = resident_bytes();
    printf("search arena: %llu bytes committed, %llu used per request; resident %llu -> %llu bytes after %d requests\n",
           (unsigned long long)committed, (unsigned long long)used, (unsigned long long)rss,
           (unsigned long long)rss_after, repeats);
    EXPECT_EQ(search_arena.committed, committed) << "the arena grew past its high-water mark";
    EXPECT_EQ(search_arena.used, used);
    EXPECT_EQ(hit_store.cap, hit_cap);
    EXPECT_EQ(file_store.cap, file_cap);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed blocks in quarantine, so the process
    // grows by design; the arena and stores above are the bound there.
    (void)rss_after;
#else
    // A generous structural bound: less than one request's arena use, which
    // any leak per request or per file would pass after 20 requests, plus
    // half a MiB per worker: on a loaded machine a worker may get its first
    // files only now and touch its own read buffer and heap for the first time.
    u64 workers_first_touch = (u64)os_cpu_count() << 19;
    EXPECT_LT(rss_after, rss + used + ((u64)4 << 20) + workers_first_touch)
        << "the process grew with repeated requests";
#endif
}
