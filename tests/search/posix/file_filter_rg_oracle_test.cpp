// The files a walk reads for a set of file globs, against ripgrep's
// `rg --files -uuu -g ...` (every file, hidden and ignored ones too, with
// the same globs) run from the same folder: a table of glob sets, then
// random sets, over generated trees. Skipped when rg is not installed.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/os.h"
#include "search/posix/shell_run.h"
#include "test_support.h"

namespace {

std::string glob_args(const std::vector<std::string> &globs) {
    std::string args;
    for (const std::string &g : globs) args += " -g " + shell_quote(g);
    return args;
}

std::set<std::string> rg_files(const std::string &root, const std::vector<std::string> &globs) {
    TempDir home;
    std::string cmd = "cd " + shell_quote(root) + " && HOME=" + shell_quote(home.path()) +
                      " XDG_CONFIG_HOME=" + shell_quote(home.path()) + " rg --files -uuu" + glob_args(globs) +
                      " 2>/dev/null";
    return lines_of(run(cmd));
}

// The walk's files below root (which ends with a slash), relative to it.
std::set<std::string> walk_files(const std::string &root, const std::vector<std::string> &globs) {
    std::string cmd = from_str(os_exe_folder()) + "trawlix-scan --files" + glob_args(globs) + " " + shell_quote(root) + " 2>/dev/null";
    int status = -1;
    std::set<std::string> out;
    for (const std::string &line : lines_of(run(cmd, &status))) {
        EXPECT_EQ(line.compare(0, root.size(), root), 0) << line;
        out.insert(line.substr(root.size()));
    }
    // 1 when it listed nothing, as rg --files does.
    EXPECT_EQ(status, out.empty() ? 1 : 0) << cmd;
    return out;
}

std::string missing(const std::set<std::string> &a, const std::set<std::string> &b) {
    std::string out;
    int shown = 0;
    for (const std::string &s : a)
        if (!b.count(s) && shown++ < 20) out += "  " + s + "\n";
    return out;
}

// Returns how many files rg listed, so a caller can tell the trees were not empty.
size_t expect_same_files(const std::string &root, const std::vector<std::string> &globs) {
    std::set<std::string> want = rg_files(root, globs), got = walk_files(root, globs);
    EXPECT_TRUE(got == want) << glob_args(globs) << "\nonly rg:\n" << missing(want, got) << "only trawlix:\n"
                             << missing(got, want);
    return want.size();
}

const char *const file_names[] = {
    "a.log", "keep.log", "x.tmp", "b.tmp", ".hidden", "main.c", "main.h", "top1", "z", "x",
    "app.min.js", "app.js", "data.bin", "README", "y.c", "build", "deep.txt", "odd name.c",
};
const char *const folder_names[] = {"build", "sub", "dir", "dar", "cache", "out", "keep", "a", "src", ".hdir", "z"};

// Glob sets whose answers differ: includes, excludes, anchored, folder-only,
// "**" in each place, brackets, and orders where the last match decides.
const std::vector<std::vector<std::string>> glob_table = {
    {"*.c"},
    {"*.c", "*.h"},
    {"!build/"},
    {"!build"},
    {"!*.min.js", "*.js"},
    {"*.js", "!*.min.js"},
    {"src/**"},
    {"/src/*.c"},
    {"**/src/*"},
    {"a/**/z"},
    {"*.c", "!src/"},
    {"!sub/", "!.hdir/"},
    {"[ab]*.tmp", "!b*"},
    {"[!a-m]*"},
    {"/top?"},
    {"*.log", "!keep.log"},
    {"!keep.log", "*.log"},
    {"d?r/**", "!*.tmp"},
    {"**/cache/**"},
    {"sub/x", "sub/**/y.c"},
    {"odd name.c"},
    {"!*"},
    {"*", "!*.c"},
    {".*"},
};

void fill_folder(const TempDir &d, const std::string &rel, Lcg *r, int depth) {
    u32 files = 2 + r->next(6);
    for (u32 i = 0; i < files; i++) {
        std::string f = rel + file_names[r->next(ARRAY_COUNT(file_names))];
        if (!std::filesystem::is_directory(d.path() + f)) d.write(f, "x\n");
    }
    if (depth == 0) return;
    u32 folders = 1 + r->next(3);
    for (u32 i = 0; i < folders; i++) {
        std::string sub = rel + folder_names[r->next(ARRAY_COUNT(folder_names))] + "/";
        if (std::filesystem::is_regular_file(d.path() + sub.substr(0, sub.size() - 1))) continue;
        d.mkdir(sub);
        fill_folder(d, sub, r, depth - 1);
    }
}
}  // namespace

TEST(FileFilterRgOracle, ATableOfGlobSetsOnGeneratedTrees) {
    if (!have_rg()) GTEST_SKIP() << "rg is not installed";
    for (u64 seed = 1; seed <= 6; seed++) {
        TempDir d;
        Lcg r{seed};
        fill_folder(d, "t/", &r, 3);
        SCOPED_TRACE("seed " + std::to_string(seed));
        size_t empty_sets = 0;
        for (const std::vector<std::string> &globs : glob_table) empty_sets += expect_same_files(d.path() + "t/", globs) == 0;
        // Most sets keep some files of every tree.
        EXPECT_LT(empty_sets, glob_table.size() / 2);
    }
}

TEST(FileFilterRgOracle, RandomGlobSetsOnGeneratedTrees) {
    if (!have_rg()) GTEST_SKIP() << "rg is not installed";
    for (u64 seed = 100; seed < 130; seed++) {
        TempDir d;
        Lcg r{seed};
        fill_folder(d, "t/", &r, 3);
        std::vector<std::string> globs;
        for (u32 n = 1 + r.next(4); n > 0; n--) {
            const std::vector<std::string> &set = glob_table[r.next((u32)glob_table.size())];
            globs.push_back(set[r.next((u32)set.size())]);
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        expect_same_files(d.path() + "t/", globs);
    }
}
