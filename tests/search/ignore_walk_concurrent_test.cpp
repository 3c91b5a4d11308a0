// Ignore records made by one worker and read by others: a walk over many
// folders with rule files gives the same files, in the same order, with one
// worker and with many.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/engine.h"
#include "test_support.h"

namespace {
bool collect(void *context, Str folder, Str name, const FoundHit *hits, u64 hit_count) {
    (void)hits;
    (void)hit_count;
    ((std::vector<std::string> *)context)->push_back(from_str(folder) + from_str(name));
    return true;
}

std::vector<std::string> walk(const std::string &root, u32 threads) {
    std::vector<std::string> files;
    SearchRequest r{};
    r.root = to_str(root);
    r.threads = threads;
    r.respect_ignore = true;
    r.files_only = true;
    search_run(&r, SearchSink{&files, collect, nullptr});
    return files;
}
}  // namespace

TEST(IgnoreWalkConcurrent, ManyWorkersKeepTheFilesOfOne) {
    TempDir d;
    d.mkdir(".git");
    d.write(".gitignore", "*.o\n/skip*/\n");
    for (int a = 0; a < 12; a++) {
        std::string fa = "f" + std::to_string(a) + "/";
        d.write(fa + ".gitignore", a % 2 ? "*.log\n!keep.log\n" : "deep/\n");
        for (int b = 0; b < 8; b++) {
            std::string fb = fa + (b % 3 ? "sub" : "deep") + std::to_string(b) + "/";
            if (b == 5) d.write(fb + ".ignore", "*.txt\n");
            for (const char *name : {"a.txt", "b.o", "c.log", "keep.log", ".hidden"}) d.write(fb + name, "x");
            d.write(fb + "deep/x.c", "x");
        }
    }
    d.write("skip1/a.txt", "x");
    std::vector<std::string> one = walk(d.path(), 1);
    EXPECT_GT(one.size(), 100u);
    for (int round = 0; round < 4; round++) EXPECT_EQ(walk(d.path(), 8), one) << round;
}
