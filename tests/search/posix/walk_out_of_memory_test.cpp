// Out of memory, the walk loses no file without counting it: in a child
// process whose address space is capped a little above what it uses, a
// one-worker search of a folder of files (and one of folders of files) runs
// into failed allocations at every step (the listing's entries, the folder's
// record, the children's nodes, the read buffer), and every file is still
// either searched or counted unreadable, every folder listed or counted
// unopened.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "search/engine.h"
#include "search/file_scan.h"
#include "test_support.h"

namespace {
// Bytes of address space the process has mapped now.
u64 mapped_bytes(void) {
    FILE *f = fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long long pages = 0;
    if (fscanf(f, "%llu", &pages) != 1) pages = 0;
    fclose(f);
    return (u64)pages * (u64)sysconf(_SC_PAGESIZE);
}

struct Counts {
    u64 searched, unreadable, unopened, listed;
};

bool count_file(void *, Str, Str, const FoundHit *, u64) { return true; }

// Runs the search in a child whose address space may grow by headroom
// bytes; false when the child did not end by itself. (Not run under the
// sanitizers: their runtimes need the address space the cap takes.)
[[maybe_unused]] bool search_capped(const std::string &root, u64 headroom, Counts *out) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        struct rlimit cap;
        cap.rlim_cur = cap.rlim_max = (rlim_t)(mapped_bytes() + headroom);
        setrlimit(RLIMIT_AS, &cap);
        SearchRequest r{};
        r.root = Str{root.size(), root.data()};
        r.query = STR_LIT("zq-found-nowhere-qz");  // no hit: the sink allocates nothing
        r.case_sensitive = true;
        r.threads = 1;
        SearchSummary s = search_run(&r, SearchSink{nullptr, count_file, nullptr});
        Counts c{s.files_searched, s.files_unreadable, s.folders_unopened, s.folders_listed};
        ssize_t n = write(fds[1], &c, sizeof c);
        _exit(n == (ssize_t)sizeof c ? 0 : 3);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false;
    }
    ssize_t n = read(fds[0], out, sizeof *out);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return n == (ssize_t)sizeof *out && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
}  // namespace

TEST(WalkOutOfMemory, EveryFileIsSearchedOrCountedUnreadable) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime needs address space the cap takes away";
#else
    TempDir d;
    const u64 files = 6000, folders = 40, per_folder = 50;
    for (u64 i = 0; i < files; i++) d.write("flat/file-number-" + std::to_string(i), "text\n");
    for (u64 f = 0; f < folders; f++)
        for (u64 i = 0; i < per_folder; i++) d.write("deep/d" + std::to_string(f) + "/" + std::to_string(i), "text\n");
    struct Tree {
        std::string root;
        u64 files, folders;
    } trees[] = {{d.path() + "flat", files, 0}, {d.path() + "deep", folders * per_folder, folders}};
    for (const Tree &t : trees) {
        u64 partial = 0, whole = 0;
        // From a few pages up (the listing, the folder's record, the nodes),
        // then around the read buffer's reserve (READ_BUFFER_RESERVE).
        std::vector<u64> headrooms;
        for (u64 h = 16 << 10; h <= (64u << 20); h += h / 4) headrooms.push_back(h);
        for (u64 h : {0ull, 1ull << 20, 16ull << 20, 256ull << 20}) headrooms.push_back((u64)READ_BUFFER_RESERVE + h);
        for (u64 headroom : headrooms) {
            Counts c{};
            ASSERT_TRUE(search_capped(t.root, headroom, &c)) << t.root << ": the search died at " << headroom;
            if (!c.listed) continue;  // memory ran out before the walk began
            std::string what = t.root + " with " + std::to_string(headroom) + " bytes to spare";
            if (t.folders == 0) {
                EXPECT_EQ(c.searched + c.unreadable, t.files) << what;
            } else {
                // A folder counted unopened leaves its files uncounted.
                EXPECT_LE(c.searched + c.unreadable, t.files) << what;
                EXPECT_EQ(c.listed - 1 + c.unopened, t.folders) << what << ", " << c.unopened << " unopened";
                if (c.unopened == 0) {
                    EXPECT_EQ(c.searched + c.unreadable, t.files) << what;
                }
            }
            if (c.searched == t.files) whole++;
            else partial++;
        }
        // The caps reached both the failures and a search with room for all.
        EXPECT_GT(partial, 0u) << t.root;
        EXPECT_GT(whole, 0u) << t.root;
    }
#endif
}
