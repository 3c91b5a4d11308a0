// The files a walk that respects ignore files reads, against ripgrep's
// `rg --files` run from the same folder with its default settings: on
// generated trees with nested, negated and anchored rules, on this
// project's own checkout (build folders included) and on a larger checkout
// when the machine has one. Links are followed by the walk, as every walk
// of this program does, so a tree holding links is compared with
// `rg --files --follow`.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/text.h"
#include "platform/os.h"
#include "search/ignore_rules.h"
#include "search/posix/shell_run.h"
#include "test_support.h"

namespace {

// rg --files from inside root, with a home of its own so that no global
// ignore file of the machine's user takes part.
std::set<std::string> rg_files(const std::string &root, bool follow) {
    TempDir home;
    std::string cmd = "cd " + shell_quote(root) + " && HOME=" + shell_quote(home.path()) +
                      " XDG_CONFIG_HOME=" + shell_quote(home.path()) + " GIT_CONFIG_NOSYSTEM=1 rg --files" +
                      (follow ? " --follow" : "") + " 2>/dev/null";
    return lines_of(run(cmd));
}

// The walk's files below root (which ends with a slash), relative to it.
std::set<std::string> walk_files(const std::string &root) {
    std::string cmd = from_str(os_exe_folder()) + "trawlix-scan --files --respect-ignore " + shell_quote(root);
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

// Lines of the first set missing from the second, for a readable failure.
std::string missing(const std::set<std::string> &a, const std::set<std::string> &b) {
    std::string out;
    int shown = 0;
    for (const std::string &s : a)
        if (!b.count(s) && shown++ < 20) out += "  " + s + "\n";
    return out;
}

// ripgrep walks into .git when a rule such as "!*/" brings it back; this
// program never searches it.
std::set<std::string> without_git_folders(const std::set<std::string> &files) {
    std::set<std::string> out;
    for (const std::string &f : files)
        if (f.rfind(".git/", 0) != 0 && f.find("/.git/") == std::string::npos) out.insert(f);
    return out;
}

void expect_same_files(const std::string &root, bool some = true) {
    std::set<std::string> plain = rg_files(root, false), followed = rg_files(root, true);
    const std::set<std::string> want = without_git_folders(plain == followed ? plain : followed);
    std::set<std::string> got = walk_files(root);
    if (some) {
        EXPECT_FALSE(want.empty()) << root;
    }
    EXPECT_EQ(got.size(), want.size()) << root;
    EXPECT_TRUE(got == want) << root << "\nonly rg:\n" << missing(want, got) << "only trawlix:\n" << missing(got, want);
}

// ---- Generated trees

const char *const file_names[] = {
    "a.log", "keep.log", "x.tmp", "b.tmp", "#note", ".hidden", ".keep", "main.c", "top1", "z", "x", "f~",
    "cache", "data.bin", "README", "b1.tmp", "y.c", "build", "deep.txt", "odd name",
};
const char *const folder_names[] = {
    "build", "sub", "dir", "dar", "cache", "out", "keep", "a", "m", ".hdir", "node_modules", "z", "src",
};
const char *const rule_pool[] = {
    "*.log",  "!keep.log", "build/",     "/top*",     "d?r/",     "**/cache", "a/**/z",  "[ab]*.tmp", "!b*.tmp",
    "sub/x",  "\\#*",      ".hidden",    "!.keep",    "*~",       "out/**",   "!out/keep/", "z",     "/src/",
    "!src/",  "*.c",       "!main.c",    "m/",        "keep/",    "!keep/",   "*",       "!*/",       "[[:digit:]]*",
    "# note", "",          "node_modules", "x   ",    "!x",       "a/",       "!.hdir/", "deep.*",
};

std::string random_rules(Lcg *r) {
    std::string text;
    u32 n = 1 + r->next(5);
    for (u32 i = 0; i < n; i++) {
        const char *rule = rule_pool[r->next(ARRAY_COUNT(rule_pool))];
        // "*" alone would hide whole trees too often.
        if (!strcmp(rule, "*") && r->next(4)) continue;
        text += rule;
        text += r->next(5) ? "\n" : "\r\n";
    }
    return text;
}

void fill_folder(const TempDir &d, const std::string &rel, Lcg *r, int depth) {
    u32 files = 1 + r->next(6);
    // A name can be a file in one folder and a folder in another, never both.
    for (u32 i = 0; i < files; i++) {
        std::string f = rel + file_names[r->next(ARRAY_COUNT(file_names))];
        if (!std::filesystem::is_directory(d.path() + f)) d.write(f, "x\n");
    }
    if (r->next(3) == 0) d.write(rel + ".gitignore", random_rules(r));
    if (r->next(6) == 0) d.write(rel + ".ignore", random_rules(r));
    if (depth > 0 && !rel.empty() && r->next(12) == 0) d.mkdir(rel + ".git");  // a nested repository
    if (depth == 0) return;
    u32 folders = r->next(4);
    for (u32 i = 0; i < folders; i++) {
        std::string sub = rel + folder_names[r->next(ARRAY_COUNT(folder_names))] + "/";
        if (std::filesystem::is_regular_file(d.path() + sub.substr(0, sub.size() - 1))) continue;
        d.mkdir(sub);
        fill_folder(d, sub, r, depth - 1);
    }
}
}  // namespace

TEST(IgnoreRgOracle, GeneratedTreesWithNestedAndNegatedRules) {
    for (u64 seed = 1; seed <= 40; seed++) {
        TempDir d;
        Lcg r{seed};
        std::string top = "repo/";
        d.mkdir(top + ".git/info");
        if (seed % 3 == 0) d.write(top + ".git/info/exclude", random_rules(&r));
        // Rules above the repository's top: .ignore counts, .gitignore not.
        if (seed % 4 == 0) d.write(".gitignore", "*\n");
        if (seed % 5 == 0) d.write(".ignore", "*.c\n");
        fill_folder(d, top, &r, 4);
        SCOPED_TRACE("seed " + std::to_string(seed));
        expect_same_files(d.path() + top, false);
        // The walk started below the top takes the rules above it.
        if (std::filesystem::is_directory(d.path() + top + "sub")) expect_same_files(d.path() + top + "sub/", false);
    }
}

TEST(IgnoreRgOracle, AFolderOutsideAnyRepositoryTakesOnlyIgnoreFiles) {
    TempDir d;
    d.write("plain/.gitignore", "*.log\n");
    d.write("plain/.ignore", "*.tmp\n!keep.tmp\n");
    d.write("plain/a.log", "x");
    d.write("plain/b.tmp", "x");
    d.write("plain/keep.tmp", "x");
    d.write("plain/.dot", "x");
    d.write("plain/s/c.log", "x");
    expect_same_files(d.path() + "plain/");
}

TEST(IgnoreRgOracle, ThisProjectsCheckoutWithItsBuildFolders) {
    // The checkout the tests were built from, with its build folders (the
    // test binary's own folder among them).
    std::string root = std::filesystem::canonical(TRAWLIX_SOURCE_DIR).generic_string() + "/";
    if (!std::filesystem::exists(root + ".git")) GTEST_SKIP() << "not a git checkout";
    expect_same_files(root);
}

TEST(IgnoreRgOracle, ALargerCheckoutOnTheMachine) {
    // TRAWLIX_LARGE_CHECKOUT names one; else the first of a few places
    // where machines commonly hold one.
    std::vector<std::string> candidates = {"/root/.pyenv/", "/usr/local/src/linux/", "/opt/src/"};
    if (const char *named = getenv("TRAWLIX_LARGE_CHECKOUT")) candidates.insert(candidates.begin(), named);
    for (std::string c : candidates) {
        if (c.empty()) continue;
        if (c.back() != '/') c += '/';
        if (!std::filesystem::exists(c + ".git")) continue;
        expect_same_files(c);
        return;
    }
    GTEST_SKIP() << "no larger checkout on this machine";
}
