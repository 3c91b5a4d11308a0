// The one root of a POSIX system in place of drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "search/suggestions.h"
#include "search/search_test_support.h"

using RootSuggestions = EngineTest;

namespace {
Results suggest(const std::string &path) {
    stores_empty_locked();
    SuggestRequest r{arena_copy(&search_arena, to_str(path)), &search_requested, &search_arena};
    suggest_run(&r, suggestion_store_sink());
    return snapshot_results();
}

std::vector<std::string> root_folders(void) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto &e : std::filesystem::directory_iterator("/", ec))
        if (e.is_directory(ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}
}  // namespace

TEST_F(RootSuggestions, NoSlashOffersTheRootItself) {
    Results r = suggest("");
    EXPECT_EQ(r.matching, (std::vector<std::string>{"/"}));
    EXPECT_TRUE(r.other.empty());
    r = suggest("usr");
    EXPECT_TRUE(r.matching.empty());
    EXPECT_EQ(r.other, (std::vector<std::string>{"/"}));
}

TEST_F(RootSuggestions, ALeadingOnlySlashListsTheRoot) {
    std::vector<std::string> all = root_folders();
    ASSERT_FALSE(all.empty());
    Results r = suggest("/");
    EXPECT_EQ(sorted(r.matching), all);
    EXPECT_TRUE(r.other.empty());

    ASSERT_TRUE(std::find(all.begin(), all.end(), "tmp") != all.end());
    r = suggest("/TM");
    for (const std::string &m : r.matching) EXPECT_EQ(m.substr(0, 2), "tm") << m;
    EXPECT_TRUE(std::find(r.matching.begin(), r.matching.end(), "tmp") != r.matching.end());
    EXPECT_EQ(r.matching.size() + r.other.size(), all.size());
}
