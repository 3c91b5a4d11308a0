// The search thread's stack holds a descent as deep as the longest path the
// system lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
