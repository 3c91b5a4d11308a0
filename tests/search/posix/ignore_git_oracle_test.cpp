// The ignore rules against git itself: each case's rule file is put into a
// fresh repository with its paths made on disk, and git check-ignore says
// which are ignored; the rules must say the same, and so must the table.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <set>
#include <string>
#include <vector>

#include "search/ignore_rules.h"
#include "search/posix/shell_run.h"
#include "test_support.h"

namespace {

struct RuleCase {
    const char *rules;
    // "+" ignored or "-" kept, then the path; a trailing "/" makes a folder.
    std::vector<const char *> paths;
};

const RuleCase rule_cases[] = {
    {"# a comment\n\n\\#hash\nfoo\n", {"+#hash", "-# a comment", "+foo", "+sub/foo", "-food"}},
    {"*.log\n!keep.log\n", {"+a.log", "-keep.log", "-sub/keep.log", "+sub/b.log", "-log"}},
    {"!keep.log\n*.log\n", {"+keep.log", "+a.log"}},
    {"/top.txt\n", {"+top.txt", "-sub/top.txt"}},
    {"doc/*.txt\n", {"+doc/a.txt", "-doc/sub/b.txt", "-sub/doc/a.txt", "-doc/a.md"}},
    {"build/\nout/\n", {"+build/", "+build/x.o", "+sub/build/", "+sub/build/y.o", "-buildfile", "-sub2/out"}},
    {"a?c\n*.o\n", {"+abc", "-ac", "-abbc", "+x.o", "+dir/y.o", "-x.oo"}},
    {"[abc].txt\n[!x-z]1\n[0-9][0-9].dat\nf[]]g\n[[:digit:]]d\n",
     {"+a.txt", "-d.txt", "+a1", "-y1", "+42.dat", "-4x.dat", "+f]g", "+5d", "-xd"}},
    {"**/logs\n**/cache/x\nout/**\na/**/b\n",
     {"+logs/", "+p/q/logs/", "+p/cache/x", "-p/cache/y", "+out/f", "+out/g/h", "-out/", "+a/b", "+a/m/n/b", "-ab"}},
    {"\\!important\n\\*star\n", {"+!important", "+*star", "-xstar", "-important"}},
    {"trail   \nkeep\\ \n", {"+trail", "+keep ", "-keep"}},
    {"dir/\n!dir/keep.txt\n", {"+dir/keep.txt", "+dir/other"}},
    {"dir/*\n!dir/keep.txt\n", {"-dir/keep.txt", "+dir/other", "-dir/"}},
    {"crlf.txt\r\nx*y\r\n", {"+crlf.txt", "+xaay", "-x/y"}},
    {"a**z\n", {"+abcz", "-q/z"}},
    {"deep/sub/\n", {"+deep/sub/", "+deep/sub/f", "-x/deep/sub/", "-deep/sub2/"}},
    {"*\n!*/\n!*.c\n", {"+a.h", "-a.c", "-d/", "-d/e.c", "+d/e.h"}},
};

// The rules' own answer, with git's rule that a path below an excluded
// folder is excluded too.
bool rules_exclude(const IgnoreRuleSet *set, const std::string &path, bool folder) {
    size_t at = 0;
    for (size_t slash; (slash = path.find('/', at)) != std::string::npos; at = slash + 1) {
        std::string dir = path.substr(0, slash);
        std::string name = dir.substr(dir.rfind('/') + 1);
        if (ignore_rules_match(set, to_str(dir), to_str(name), true) == IGNORE_EXCLUDED) return true;
    }
    return ignore_rules_match(set, to_str(path), to_str(path.substr(at)), folder) == IGNORE_EXCLUDED;
}

// The paths of the case that git check-ignore names ignored.
std::set<std::string> git_ignored(const TempDir &d, const std::vector<std::string> &paths) {
    std::string list;
    for (const std::string &p : paths) list += p + '\0';
    d.write("paths.list", list);
    std::string home = shell_quote(d.path() + "home");
    std::string cmd = "HOME=" + home + " XDG_CONFIG_HOME=" + home +
                      " GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null git -C " + shell_quote(d.path() + "repo") +
                      " check-ignore --no-index -z --stdin < " + shell_quote(d.path() + "paths.list");
    std::set<std::string> out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    std::string got;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) got.append(buf, n);
    int st = pclose(p);
    // 0: some path is ignored; 1: none is; anything else is a failure.
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) <= 1) << cmd;
    for (size_t at = 0, z; (z = got.find('\0', at)) != std::string::npos; at = z + 1) out.insert(got.substr(at, z - at));
    return out;
}
}  // namespace

TEST(IgnoreGitOracle, EveryRuleCaseAgreesWithGitCheckIgnore) {
    Arena arena{};
    ASSERT_TRUE(arena_init(&arena, 16 << 20, 1 << 16));
    for (const RuleCase &c : rule_cases) {
        TempDir d;
        d.mkdir("home");
        std::string init = "git init -q " + shell_quote(d.path() + "repo");
        ASSERT_EQ(system(init.c_str()), 0);
        d.write("repo/.gitignore", c.rules);
        std::vector<std::string> paths;
        std::vector<bool> want, folder;
        for (const char *entry : c.paths) {
            std::string p = entry + 1;
            bool is_folder = p.back() == '/';
            if (is_folder) p.pop_back();
            if (is_folder) d.mkdir("repo/" + p);
            else d.write("repo/" + p, "x");
            paths.push_back(p);
            want.push_back(entry[0] == '+');
            folder.push_back(is_folder);
        }
        std::set<std::string> by_git = git_ignored(d, paths);
        IgnoreRuleSet set = ignore_rules_parse(&arena, str_cstr(c.rules));
        for (size_t i = 0; i < paths.size(); i++) {
            EXPECT_EQ(by_git.count(paths[i]) == 1, (bool)want[i]) << "git, rules:\n" << c.rules << "path: " << paths[i];
            EXPECT_EQ(rules_exclude(&set, paths[i], folder[i]), (bool)want[i]) << "rules:\n" << c.rules << "path: " << paths[i];
        }
    }
}
