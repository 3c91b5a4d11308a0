// The search thread's stack holds a descent as deep as the longest path the
// system lists, and paths longer than one system call takes are listed and
// read all the same.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "search/ignore_rules.h"
#include "search/search_test_support.h"

TEST(SearchThreadDepth, ReachesAFileNestedCloseToThePathLimit) {
    TempDir d;
    const size_t path_max = 4096;  // bytes with the NUL, as Linux counts
    size_t levels = (path_max - 1 - 1 - d.path().size()) / 2;
    std::string folder = d.path();
    for (size_t i = 0; i < levels; i++) {
        folder += "d/";
        ASSERT_TRUE(std::filesystem::create_directory(folder.substr(0, folder.size() - 1))) << i;
    }
    std::ofstream(folder + "f") << "deep\n";
    ASSERT_GE((folder + "f").size(), path_max - 3);
    ASSERT_LE((folder + "f").size(), path_max - 1);
    d.write("top", "deep");
    Results r = run_request({Focus::query, d.path(), "deep"});
    ASSERT_EQ(r.files.size(), 2u);
    EXPECT_EQ(r.files[1].folder, folder);
    EXPECT_EQ(r.line_hits().size(), 2u);
}

// Removes everything below the open folder dir by names relative to it, as
// a path-based removal cannot reach past the path limit; closes dir.
static void remove_below(int dir) {
    DIR *d = fdopendir(dir);
    if (!d) return;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        int sub = openat(dirfd(d), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (sub >= 0) {
            remove_below(sub);
            unlinkat(dirfd(d), name.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(dirfd(d), name.c_str(), 0);
        }
    }
    closedir(d);
}

TEST(SearchThreadDepth, FilesFarPastThePathLimitAreListedAndRead) {
    TempDir d;
    // Forty folders of 150-byte names, one file in each and one at the top:
    // the deepest paths are about 6,000 bytes long.
    const int levels = 40;
    std::string folder = d.path();
    int dir = open(d.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    for (int i = 0; i <= levels; i++) {
        int f = openat(dir, "f.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(f, 0) << i;
        ASSERT_EQ(write(f, "needle\n", 7), 7);
        close(f);
        if (i == levels) {
            // A rule file that deep is read too.
            int rules = openat(dir, ".ignore", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(rules, 0);
            ASSERT_EQ(write(rules, "/other.txt\n", 11), 11);
            close(rules);
            break;
        }
        std::string name = std::to_string(100 + i) + std::string(147, 'x');
        ASSERT_EQ(mkdirat(dir, name.c_str(), 0700), 0) << i;
        int next = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(dir);
        ASSERT_GE(next, 0) << i;
        dir = next;
        folder += name + "/";
    }
    close(dir);
    ASSERT_GT(folder.size(), 6000u);
    Results r = run_request({Focus::query, d.path(), "needle"});
    EXPECT_EQ(r.files.size(), (size_t)levels + 2);  // and the .ignore
    if (!r.files.empty()) {
        EXPECT_EQ(r.files.back().folder, folder);
    }
    EXPECT_EQ(r.line_hits().size(), (size_t)levels + 1);
    Arena arena{};
    ASSERT_TRUE(arena_init(&arena, 1 << 20, 1 << 16));
    u32 cut = 0;
    const IgnoreFolder *rules = ignore_enter_folder(&arena, nullptr, to_str(folder), &cut);
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(cut, 0u);
    EXPECT_TRUE(ignore_skip_entry(rules, to_str(folder), STR_LIT("other.txt"), false));
    EXPECT_FALSE(ignore_skip_entry(rules, to_str(folder), STR_LIT("f.txt"), false));
    remove_below(open(d.path().c_str(), O_RDONLY | O_DIRECTORY));
}
