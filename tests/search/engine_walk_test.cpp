#include <gtest/gtest.h>

#include <map>
#include <string>

#include "search_test_support.h"
#include "search_test_support.h"

using FolderWalk = EngineTest;

namespace {
// Searches root with query and returns the files read, in order.
std::vector<std::string> walk(const std::string &root, const char *query) {
    SearchQuery q{str_cstr(query), true};
    search_folder(to_str(root), &q);
    std::vector<std::string> read;
    for (const FileRecord &f : snapshot_results().files) read.push_back(f.path());
    return read;
}

std::string folder_of(const std::string &path) { return path.substr(0, path.rfind('/') + 1); }
}  // namespace

TEST_F(FolderWalk, FilesBeforeSubfoldersEachSubfolderWhole) {
    TempDir d;
    std::string r = d.path();
    for (const char *f : {"a", "b", "s/c", "s/u/e", "s/u/f", "t/d", "t/v/g"}) d.write(f, "x");
    std::vector<std::string> read = walk(r, "x");
    ASSERT_EQ(read.size(), 7u);
    // The root's files come first.
    EXPECT_EQ(folder_of(read[0]), r);
    EXPECT_EQ(folder_of(read[1]), r);
    // Then each subfolder completely, its own files before its subfolders':
    // every folder's files are contiguous, and a folder's files precede
    // those of everything below it.
    std::map<std::string, std::pair<size_t, size_t>> span;
    for (size_t i = 0; i < read.size(); i++) {
        std::string f = folder_of(read[i]);
        if (span.count(f)) {
            EXPECT_EQ(span[f].second + 1, i) << read[i];
            span[f].second = i;
        } else {
            span[f] = {i, i};
        }
    }
    for (auto &[folder, s] : span)
        for (auto &[other, t] : span)
            if (other != folder && other.rfind(folder, 0) == 0) {
                EXPECT_LT(s.second, t.first) << folder << " " << other;
            }
    // s/c, s/u/* form one block; t/d, t/v/g another.
    size_t sc = std::find(read.begin(), read.end(), r + "s/c") - read.begin();
    size_t td = std::find(read.begin(), read.end(), r + "t/d") - read.begin();
    if (sc < td) {
        EXPECT_EQ(sc, 2u);
        EXPECT_EQ(td, 5u);
    } else {
        EXPECT_EQ(td, 2u);
        EXPECT_EQ(sc, 4u);
    }
    EXPECT_EQ(snapshot_results().line_hits().size(), 7u);
}

TEST_F(FolderWalk, DotNamesAreSearchedLikeAnyOther) {
    TempDir d;
    d.write(".git/config", "needle");
    d.write(".hidden", "needle");
    d.write("..x/y", "needle");
    std::vector<std::string> read = walk(d.path(), "needle");
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, (std::vector<std::string>{d.path() + "..x/y", d.path() + ".git/config", d.path() + ".hidden"}));
}

TEST_F(FolderWalk, ANewerRequestStopsBeforeTheFirstEntry) {
    TempDir d;
    d.write("a", "x");
    d.write("s/b", "x");
    search_requested.store(true);
    EXPECT_TRUE(walk(d.path(), "x").empty());
    SearchQuery q{STR_LIT("x"), true};
    EXPECT_FALSE(search_folder_job(&q, to_str(d.path()), STR_LIT("s"), 0, true));
}

TEST_F(FolderWalk, MissingFoldersAndFilesGiveNothing) {
    TempDir d;
    d.write("f", "x");
    EXPECT_TRUE(walk(d.path() + "nope/", "x").empty());
    EXPECT_TRUE(walk(d.path() + "f/", "x").empty());
    SearchQuery q{STR_LIT("x"), true};
    // A file entry is the file job's business.
    EXPECT_TRUE(search_folder_job(&q, to_str(d.path()), STR_LIT("f"), 1, false));
    EXPECT_TRUE(snapshot_results().files.empty());
}
