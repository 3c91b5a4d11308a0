#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "engine_sink.h"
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

namespace {
// Every file under folder in the walk's promised order: the folder's files
// in name order, then each subfolder in name order, whole.
void name_order(const std::filesystem::path &folder, const std::string &text, std::vector<std::string> *out) {
    std::vector<std::string> files, folders;
    for (const auto &e : std::filesystem::directory_iterator(folder)) {
        std::u8string u8 = e.path().filename().u8string();
        std::string name(u8.begin(), u8.end());
        (e.is_directory() ? folders : files).push_back(name);
    }
    std::sort(files.begin(), files.end(), listing_name_less);
    std::sort(folders.begin(), folders.end(), listing_name_less);
    for (const std::string &f : files) out->push_back(text + f);
    for (const std::string &f : folders)
        name_order(folder / std::filesystem::path(std::u8string(f.begin(), f.end())), text + f + "/", out);
}
}  // namespace

// A tree made in an order other than its names' (reversed, then shuffled):
// the files come in name order, each folder's files before its subfolders,
// with one worker and with several alike.
TEST(FolderWalkThreads, ResultsComeInNameOrder) {
    TempDir d;
    std::mt19937 random(4);
    const char *stems[] = {"b", "A", "a_", "Z", "_", "-", "10", "9", "é", "É", "ä", "Ω", "shared_prefix_"};
    std::vector<std::string> made;
    for (int f = 0; f < 6; f++) {
        std::string folder = std::string(stems[random() % 13]) + "dir" + std::to_string(f) + "/";
        if (f % 2) folder = made.empty() ? folder : made.back().substr(0, made.back().rfind('/') + 1) + folder;
        for (int i = 0; i < 40; i++) made.push_back(folder + stems[random() % 13] + std::to_string(random() % 1000));
    }
    for (int i = 0; i < 20; i++) made.push_back(std::string(stems[random() % 13]) + std::to_string(i));
    std::sort(made.begin(), made.end());
    made.erase(std::unique(made.begin(), made.end()), made.end());
    std::reverse(made.begin(), made.end());
    std::shuffle(made.begin(), made.begin() + made.size() / 2, random);
    for (const std::string &f : made) d.write(f, "needle\n");
    std::vector<std::string> want;
    const std::string root = d.path();
    name_order(std::filesystem::path(std::u8string(root.begin(), root.end())), root, &want);
    for (u32 threads : {1u, 8u}) {
        Collected c = engine_collect({d.path(), "needle", true}, threads);
        EXPECT_EQ(c.files, want) << threads << " threads";
    }
}

// Helpers start as the walk has work for them: a folder of a few files is
// searched by the calling thread alone, whatever the thread count asks for
// (the test is no thread test, so a helper started fails it), with the
// same results as one worker's.
TEST_F(FolderWalk, AFewFilesAreReadWithoutHelpers) {
    struct Case {
        const char *what;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"one file", {"a.txt"}},
        {"a few files and a subfolder's", {"a.txt", "b.txt", "c.txt", "sub/d.txt", "sub/e.txt"}},
    };
    for (const Case &c : cases) {
        TempDir d;
        for (const std::string &f : c.files) d.write(f, "x\nneedle " + f + "\n");
        Collected one = engine_collect({d.path(), "needle", true}, 1);
        ASSERT_EQ(one.hits.size(), c.files.size()) << c.what;
        for (u32 threads : {0u, 8u}) {
            Collected all = engine_collect({d.path(), "needle", true}, threads);
            EXPECT_EQ(all.files, one.files) << c.what << ", " << threads << " threads";
            EXPECT_EQ(all.hits.size(), one.hits.size()) << c.what << ", " << threads << " threads";
        }
    }
}
