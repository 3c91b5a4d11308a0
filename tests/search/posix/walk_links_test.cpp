// Links, loops and special files met by the content search on POSIX.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "search/search_test_support.h"

namespace fs = std::filesystem;
using WalkLinks = EngineTest;

namespace {
std::vector<std::string> walk(const std::string &root) {
    SearchQuery q{STR_LIT("hit"), true};
    search_folder(to_str(root), &q);
    std::vector<std::string> read;
    for (const FileRecord &f : snapshot_results().files) read.push_back(f.path());
    std::sort(read.begin(), read.end());
    return read;
}
}  // namespace

// Links are followed, and every folder is searched once however many paths
// lead to it: the first path the walk meets (in its order) is the one kept.
TEST_F(WalkLinks, LinksAreFollowedAndEveryFolderIsSearchedOnce) {
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> links;  // link, target
        // Files searched (relative to the root); one of a set of names
        // where the listing order decides which path comes first.
        std::vector<std::vector<std::string>> expected;
    };
    const Case cases[] = {
        {"link to the root", {{"x/up", ".."}}, {{"f"}, {"x/g"}}},
        {"link to the searched root by absolute path", {{"x/root", "@"}}, {{"f"}, {"x/g"}}},
        {"link to the folder that holds it", {{"x/back", "."}}, {{"f"}, {"x/g"}}},
        {"two links to each other",
         {{"x/to_y", "../y"}, {"y/to_x", "../x"}},
         {{"f"}, {"x/g", "y/to_x/g"}, {"x/to_y/h", "y/h"}}},
        {"links to a file and to a sibling folder", {{"fl", "x/g"}, {"ly", "x"}}, {{"f"}, {"fl"}, {"ly/g", "x/g"}}},
    };
    for (const Case &c : cases) {
        TempDir d;
        d.write("f", "hit");
        d.write("x/g", "hit");
        d.write("y/h", "hit");
        bool uses_y = false;
        for (auto &[link, target] : c.links) uses_y |= link[0] == 'y' || target.find('y') != std::string::npos;
        if (!uses_y) fs::remove_all(d.path() + "y");
        for (auto &[link, target] : c.links) fs::create_symlink(target == "@" ? d.path() : target, d.path() + link);
        stores_empty_locked();
        std::vector<std::string> got = walk(d.path());
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (const std::vector<std::string> &choice : c.expected) {
            int found = 0;
            for (const std::string &e : choice) found += (int)std::count(got.begin(), got.end(), d.path() + e);
            EXPECT_EQ(found, 1) << c.what << ": " << choice[0];
        }
        EXPECT_EQ(snapshot_results().line_hits().size(), got.size()) << c.what;
    }
}

TEST_F(WalkLinks, FifosAndDanglingLinksAreSkipped) {
    TempDir d;
    d.write("a", "hit");
    ASSERT_EQ(mkfifo((d.path() + "pipe").c_str(), 0600), 0);
    fs::create_symlink(d.path() + "pipe", d.path() + "to_pipe");
    fs::create_symlink(d.path() + "gone", d.path() + "dangling");
    EXPECT_EQ(walk(d.path()), (std::vector<std::string>{d.path() + "a"}));
}

TEST_F(WalkLinks, AnUnreadableFolderIsSkippedAndItsSiblingsSearched) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    TempDir d;
    d.write("closed/a", "hit");
    d.write("open/b", "hit");
    fs::permissions(d.path() + "closed", fs::perms::none);
    EXPECT_EQ(walk(d.path()), (std::vector<std::string>{d.path() + "open/b"}));
    fs::permissions(d.path() + "closed", fs::perms::owner_all);
}
