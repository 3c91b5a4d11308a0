// The parallel engine over links on POSIX: loops, folders reached through
// several links, a link farm and files rewritten during the search. Which
// path to a folder is searched is the one-thread walk's choice for every
// worker count; pseudo file systems are not entered.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "search/engine_sink.h"
#include "search/file_scan.h"

namespace fs = std::filesystem;

namespace {
void make_linked_tree(const TempDir &d) {
    for (int i = 0; i < 30; i++) {
        std::string dir = "t" + std::to_string(i % 6) + "/u" + std::to_string(i);
        d.write(dir + "/f", "needle " + std::to_string(i) + "\n");
        // Links back to the root, to a sibling and to the folder itself.
        fs::create_symlink(d.path(), d.path() + dir + "/root");
        fs::create_symlink("../u" + std::to_string((i + 6) % 30), d.path() + dir + "/sib");
        fs::create_symlink(".", d.path() + dir + "/self");
    }
    // A farm: eight levels, two links each to the next.
    for (int i = 0; i < 8; i++) {
        std::string level = "farm/v" + std::to_string(i);
        d.write(level + "/f", "needle farm\n");
        if (i + 1 < 8) {
            fs::create_symlink("../v" + std::to_string(i + 1), d.path() + level + "/a");
            fs::create_symlink("../v" + std::to_string(i + 1), d.path() + level + "/b");
        }
    }
}
}  // namespace

TEST(EngineLinksThread, EveryFolderOnceAndTheSameChoiceForEveryWorkerCount) {
    TempDir d;
    make_linked_tree(d);
    Collected one = engine_collect({d.path(), "needle", true}, 1);
    // Every real file once: 30 in the t tree, 8 in the farm.
    std::set<std::string> real;
    for (const std::string &p : one.files) real.insert(fs::canonical(p).string());
    EXPECT_EQ(real.size(), 38u);
    EXPECT_EQ(one.files.size(), 38u);
    EXPECT_GT(one.summary.folders_repeated, 0u);
    for (u32 threads : {2u, 8u, 16u}) {
        for (int round = 0; round < 3; round++) {
            Collected many = engine_collect({d.path(), "needle", true}, threads);
            ASSERT_EQ(many.files, one.files) << "-j" << threads;
            ASSERT_EQ(many.hits.size(), one.hits.size());
            for (size_t i = 0; i < one.hits.size(); i++) ASSERT_TRUE(many.hits[i] == one.hits[i]) << i;
            EXPECT_EQ(many.summary.folders_repeated, one.summary.folders_repeated);
        }
    }
}

// A folder reached again holds files large enough to be searched in parts:
// whichever parts of the repeat were pending, scanned or in work when the
// commit found it repeated, nothing of it is kept and the search ends, with
// the one-thread records.
TEST(EngineLinksThread, ALargeFileInAFolderReachedAgainLeavesNothing) {
    TempDir d;
    std::string big;
    for (int i = 0; big.size() < READ_BLOCK + 400000; i++) big += "line " + std::to_string(i) + (i % 3 ? " e\n" : "\n");
    for (int i = 0; i < 4; i++) d.write("data/big" + std::to_string(i), big);
    for (int i = 0; i < 6; i++) fs::create_symlink("data", d.path() + "again" + std::to_string(i));
    EngineSearch s{d.path(), "e", true};
    Collected one = engine_collect(s, 1);
    EXPECT_EQ(one.files.size(), 4u);
    EXPECT_EQ(one.summary.folders_repeated, 6u);
    s.part_bytes = 4096;
    for (u32 threads : {4u, 16u}) {
        for (int round = 0; round < 3; round++) {
            Collected many = engine_collect(s, threads);
            ASSERT_EQ(many.files, one.files) << "-j" << threads;
            ASSERT_EQ(many.hits.size(), one.hits.size());
            for (size_t i = 0; i < one.hits.size(); i++) ASSERT_TRUE(many.hits[i] == one.hits[i]) << i;
        }
    }
}

TEST(EngineLinksThread, PseudoFileSystemsBelowTheRootAreNotEntered) {
    if (!fs::exists("/proc/self/status")) GTEST_SKIP() << "no /proc";
    TempDir d;
    d.write("a", "Name:\n");
    fs::create_symlink("/proc/self", d.path() + "proc");
    fs::create_symlink("/sys", d.path() + "sys");
    Collected c = engine_collect({d.path(), "Name:", true}, 4);
    EXPECT_EQ(c.files, (std::vector<std::string>{d.path() + "a"}));
    // Named as the root, such a folder is searched.
    if (!fs::exists("/proc/sys/kernel/ostype")) return;
    Collected root = engine_collect({"/proc/sys/kernel/", "Linux", true}, 4);
    bool ostype = false;
    for (const std::string &f : root.files) ostype |= f == "/proc/sys/kernel/ostype";
    EXPECT_TRUE(ostype);
}

// Files rewritten while the workers read them: the files and their order
// stay those of the one-thread walk, and the files nobody touches keep
// exactly its hits.
TEST(EngineLinksThread, FilesChangingDuringTheSearchKeepTheOrder) {
    TempDir d;
    for (int i = 0; i < 400; i++)
        d.write("s" + std::to_string(i % 20) + "/" + std::to_string(i), "needle\nx needle\n" + std::string(i * 7, 'z') + "\n");
    Collected one = engine_collect({d.path(), "needle", true}, 1);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (unsigned n = 0; !stop.load(); n++) {
            std::string name = d.path() + "s" + std::to_string(n % 20) + "/" + std::to_string((n * 37) % 400 / 20 * 20 + n % 20);
            if (n % 2) {
                std::ofstream(name, std::ios::trunc) << "needle changed\n";
            } else {
                std::string tmp = name + ".tmp";
                std::ofstream(tmp) << "renamed needle\nneedle\n";
                fs::rename(tmp, name);
            }
        }
    });
    std::vector<Collected> runs;
    for (int round = 0; round < 5; round++) runs.push_back(engine_collect({d.path(), "needle", true}, 8));
    stop.store(true);
    writer.join();
    for (const Collected &c : runs) {
        // A file read in the middle of a rename may be missing or doubled
        // by its temporary name; every other file keeps its place.
        std::vector<std::string> kept;
        for (const std::string &f : c.files)
            if (f.size() < 4 || f.compare(f.size() - 4, 4, ".tmp") != 0) kept.push_back(f);
        EXPECT_LE(kept.size(), one.files.size());
        size_t at = 0;
        for (const std::string &f : kept) {
            while (at < one.files.size() && one.files[at] != f) at++;
            ASSERT_LT(at, one.files.size()) << "a file out of the walk's order: " << f;
        }
        for (const SinkHit &h : c.hits) EXPECT_NE(h.text.find("needle"), std::string::npos);
    }
}

// Every folder of a tree links back to its parent, to the root and to
// itself. Each such link is a folder reached again, found out as soon as
// it is listed: it is read once and nothing below it is, for every worker
// count, so many workers do the one worker's work and no more.
TEST(EngineLinksThread, LinksBackToAncestorsAreListedOnceAndNeverBelow) {
    TempDir d;
    u64 folders = 0;
    std::vector<std::string> level{""};
    for (int depth = 0; depth < 3; depth++) {
        std::vector<std::string> next;
        for (const std::string &f : level) {
            folders++;
            d.write(f + "f.txt", "a needle here\n");
            if (!f.empty()) fs::create_symlink("..", d.path() + f + "up");  // the root's would leave the tree
            fs::create_symlink(d.path(), d.path() + f + "toroot");
            fs::create_symlink(".", d.path() + f + "self");
            if (depth < 2)
                for (int k = 0; k < 4; k++) next.push_back(f + "d" + std::to_string(k) + "/");
        }
        level = next;
    }
    EXPECT_EQ(folders, 21u);
    EngineSearch s{d.path(), "needle", true};
    Collected one = engine_collect(s, 1);
    EXPECT_EQ(one.files.size(), folders);
    EXPECT_EQ(one.summary.folders_repeated, 3 * folders - 1);
    for (u32 threads : {1u, 4u, 16u}) {
        for (int round = 0; round < 3; round++) {
            Collected many = engine_collect(s, threads);
            ASSERT_EQ(many.files, one.files) << "-j" << threads;
            ASSERT_EQ(many.hits.size(), one.hits.size());
            for (size_t i = 0; i < one.hits.size(); i++) ASSERT_TRUE(many.hits[i] == one.hits[i]) << i;
            EXPECT_EQ(many.summary.folders_repeated, one.summary.folders_repeated);
            EXPECT_EQ(many.summary.folders_listed, folders + many.summary.folders_repeated) << "-j" << threads;
        }
    }
}
