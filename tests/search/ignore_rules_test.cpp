#include "search/ignore_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {
struct GlobCase {
    const char *pattern, *text;
    bool match;
};

IgnoreRuleSet parse(Arena *a, const std::string &text) { return ignore_rules_parse(a, to_str(text)); }

// A fresh arena per test; the rule texts live in it.
struct ArenaTest : ::testing::Test {
    Arena arena{};
    void SetUp() override { ASSERT_TRUE(arena_init(&arena, 64 << 20, 1 << 16)); }
};
using IgnoreRules = ArenaTest;
using IgnoreWalk = ArenaTest;
}  // namespace

// Repeated and nested "**" once took time exponential in the path's depth;
// the tried positions stay within a small multiple of pattern x text.
TEST(IgnoreGlob, RepeatedAndNestedStarStarStayPolynomial) {
    std::string deep, deep_q;
    for (int i = 0; i < 40; i++) deep += "a/";
    deep_q = deep + "q";
    deep += "z";
    std::string repeated;
    for (int i = 0; i < 20; i++) repeated += "**/";
    std::string nested;
    for (int i = 0; i < 12; i++) nested += "**/a/";
    struct Case {
        std::string pattern, text;
        bool match;
    } cases[] = {
        {repeated + "q", deep_q, true},
        {repeated + "q", deep, false},
        {repeated + "q", "q", true},
        {"a/" + repeated + "q", "a/q", true},
        {"a/" + repeated + "q", "a/b/c/q", true},
        {"a/" + repeated + "q", "b/q", false},
        {nested + "q", deep_q, true},
        {nested + "q", deep, false},
        {nested + "q", "a/a/a/q", false},
        {"**/a*/**/a*/**/a*/**/a*/**/q", deep_q, true},
        {"**/a*/**/a*/**/a*/**/a*/**/q", deep, false},
        {"**/**", deep, true},
        {"**/**/", "a/", true},
    };
    for (const Case &c : cases) {
        u64 steps = 0;
        EXPECT_EQ(ignore_glob_match(to_str(c.pattern), to_str(c.text), &steps), c.match) << c.pattern << " ~ " << c.text;
        EXPECT_LE(steps, 4 * (c.pattern.size() + 1) * (c.text.size() + 1)) << c.pattern << " ~ " << c.text;
    }
}

TEST(IgnoreGlob, MatchesLikeGitWildmatchWithPathnames) {
    const GlobCase cases[] = {
        {"abc", "abc", true},
        {"abc", "abcd", false},
        {"a?c", "abc", true},
        {"a?c", "a/c", false},
        {"*.o", "x.o", true},
        {"*.o", "d/x.o", false},  // one star stays in its component
        {"*", "", true},
        {"a*", "a", true},
        {"*/b", "a/b", true},
        {"*/b", "a/x/b", false},
        {"**/b", "b", true},
        {"**/b", "a/x/b", true},
        {"a/**", "a/x/y", true},
        {"a/**", "a", false},
        {"a/**/b", "a/b", true},
        {"a/**/b", "a/x/y/b", true},
        {"a/**/b", "ab", false},
        {"a**z", "abcz", true},  // not a whole component: one star
        {"a**z", "a/z", false},
        {"**", "a/b/c", true},
        {"[abc].txt", "b.txt", true},
        {"[abc].txt", "d.txt", false},
        {"[!x-z]1", "a1", true},
        {"[!x-z]1", "y1", false},
        {"[^x-z]1", "y1", false},
        {"[0-9][0-9]", "42", true},
        {"f[]]g", "f]g", true},
        {"f[]-a]g", "f_g", true},  // "]" to "a" holds "_"
        {"[a-]", "-", true},
        {"[[:digit:]]d", "5d", true},
        {"[[:digit:]]d", "xd", false},
        {"[[:upper:][:punct:]]", "!", true},
        {"[[:bogus:]]", "b", false},  // an unknown class matches nothing
        {"[a", "a", false},           // an unclosed bracket matches nothing
        {"a[/]b", "a/b", false},      // brackets never match a slash
        {"\\*star", "*star", true},
        {"\\*star", "xstar", false},
        {"trail\\", "trail\\", false},  // a lone backslash at the end matches nothing
        {"*a*b*c", "xaxbxc", true},
        {"*a*b*c", "xaxbx", false},
        {"d/*/*.c", "d/e/f.c", true},
        {"d/*/*.c", "d/e/g/f.c", false},
        {"caf\xC3\xA9", "caf\xC3\xA9", true},
    };
    for (const GlobCase &c : cases)
        EXPECT_EQ(ignore_glob_match(str_cstr(c.pattern), str_cstr(c.text)), c.match) << c.pattern << " ~ " << c.text;
}

TEST_F(IgnoreRules, ParsesLinesIntoFlaggedRules) {
    IgnoreRuleSet s = parse(&arena,
                            "\xEF\xBB\xBF"
                            "first\n"
                            "# comment\n"
                            "\n"
                            "\\#hash\r\n"
                            "!keep.log\n"
                            "build/\n"
                            "/top\n"
                            "doc/*.txt\n"
                            "*.o\n"
                            "trail   \n"
                            "space\\ \n"
                            "!\n"
                            "/\n"
                            "last");
    struct Want {
        const char *pattern;
        u8 flags, kind;
    };
    const Want want[] = {
        {"first", 0, IGNORE_KIND_LITERAL},
        {"\\#hash", 0, IGNORE_KIND_GLOB},
        {"keep.log", IGNORE_RULE_NEGATED, IGNORE_KIND_LITERAL},
        {"build", IGNORE_RULE_DIR_ONLY, IGNORE_KIND_LITERAL},
        {"top", IGNORE_RULE_PATH, IGNORE_KIND_LITERAL},
        {"doc/*.txt", IGNORE_RULE_PATH, IGNORE_KIND_GLOB},
        {"*.o", 0, IGNORE_KIND_SUFFIX},
        {"trail", 0, IGNORE_KIND_LITERAL},
        {"space\\ ", 0, IGNORE_KIND_GLOB},
        {"last", 0, IGNORE_KIND_LITERAL},
    };
    ASSERT_EQ(s.count, ARRAY_COUNT(want));
    for (u32 i = 0; i < s.count; i++) {
        EXPECT_EQ(from_str(s.rules[i].pattern), want[i].pattern) << i;
        EXPECT_EQ(s.rules[i].flags, want[i].flags) << i;
        EXPECT_EQ(s.rules[i].kind, want[i].kind) << i;
    }
    EXPECT_TRUE(s.any_path);
    EXPECT_EQ(from_str(s.rules[6].literal), ".o");
}

// git reads a pattern as a C string: a NUL byte ends it.
TEST_F(IgnoreRules, ANulByteEndsThePattern) {
    static const char text[] = "a.txt\0junk\n\0\nb*\0\n";
    IgnoreRuleSet set = parse(&arena, std::string(text, sizeof text - 1));
    ASSERT_EQ(set.count, 2u);
    EXPECT_EQ(from_str(set.rules[0].pattern), "a.txt");
    EXPECT_EQ(set.rules[0].kind, IGNORE_KIND_LITERAL);
    EXPECT_EQ(from_str(set.rules[1].pattern), "b*");
    EXPECT_EQ(ignore_rules_match(&set, STR_LIT("a.txt"), STR_LIT("a.txt"), false), IGNORE_EXCLUDED);
    EXPECT_EQ(ignore_rules_match(&set, STR_LIT("bz"), STR_LIT("bz"), false), IGNORE_EXCLUDED);
    EXPECT_FALSE(set.cut);
}

TEST_F(IgnoreRules, LaterRulesWinAndFolderRulesSkipFiles) {
    IgnoreRuleSet s = parse(&arena, "*.log\n!keep.log\nout/\n/anchored\n");
    struct Case {
        const char *path;
        bool folder;
        IgnoreMatch want;
    };
    const Case cases[] = {
        {"a.log", false, IGNORE_EXCLUDED},    {"sub/keep.log", false, IGNORE_INCLUDED}, {"out", false, IGNORE_NONE},
        {"sub/out", true, IGNORE_EXCLUDED},   {"anchored", false, IGNORE_EXCLUDED},     {"sub/anchored", false, IGNORE_NONE},
        {"readme", false, IGNORE_NONE},
    };
    for (const Case &c : cases) {
        std::string path = c.path;
        std::string name = path.substr(path.rfind('/') + 1);
        EXPECT_EQ(ignore_rules_match(&s, to_str(path), to_str(name), c.folder), c.want) << c.path;
    }
    // A full arena gives an empty set, never a partial one.
    Arena tiny{};
    ASSERT_TRUE(arena_init(&tiny, 4096, 4096));
    std::string big(8000, 'x');
    EXPECT_EQ(parse(&tiny, big).count, 0u);
}

namespace {
// Which of the given entries (relative to root, "/" ending folders) a walk
// keeps, deciding each entry with the chain of its folder as the walk would.
std::vector<std::string> kept(Arena *a, const std::string &root, const std::vector<std::string> &entries) {
    std::vector<std::string> out;
    for (const std::string &e : entries) {
        bool folder = e.back() == '/';
        std::string path = folder ? e.substr(0, e.size() - 1) : e;
        const IgnoreFolder *chain = ignore_walk_root(a, to_str(root));
        std::string dir = root;
        bool skipped = false;
        size_t at = 0;
        for (size_t slash; !skipped && (slash = path.find('/', at)) != std::string::npos; at = slash + 1) {
            std::string name = path.substr(at, slash - at);
            skipped = ignore_skip_entry(chain, to_str(dir), to_str(name), true);
            dir += name + "/";
            chain = ignore_enter_folder(a, chain, to_str(dir));
        }
        if (!skipped && !ignore_skip_entry(chain, to_str(dir), to_str(path.substr(at)), folder)) out.push_back(e);
    }
    return out;
}
}  // namespace

TEST_F(IgnoreWalk, RuleFilesCombineByDepthAndKind) {
    TempDir d;
    std::string repo = d.path() + "repo/";
    d.mkdir("repo/.git/info");
    d.write("repo/.git/info/exclude", "*.ex\n");
    d.write("repo/.gitignore", "*.log\nbuild/\n/only-top\n");
    d.write("repo/sub/.gitignore", "!keep.log\n");
    d.write("repo/.ignore", "!forced.log\n*.ig\n");
    d.write(".gitignore", "above-repo\n");  // above the repository's top: not applied
    d.write("repo/nested/.git", "not a gitdir line\n");
    d.write("repo/nested/.gitignore", "*.n\n");
    std::vector<std::string> entries = {
        "a.log", "forced.log", "sub/keep.log", "sub/x.log", "build/", "sub/build/", "only-top", "sub/only-top",
        "x.ex", "sub/x.ex", "y.ig", "above-repo", ".hidden", ".git/", ".github/", "nested/a.log", "nested/b.n",
        "nested/x.ex", "plain.c",
    };
    std::vector<std::string> want = {"forced.log", "sub/keep.log", "sub/only-top", "above-repo", "nested/a.log",
                                     "nested/x.ex", "plain.c"};
    EXPECT_EQ(kept(&arena, repo, entries), want);

    // A rule can bring a hidden name back, never .git.
    d.write("repo/.ignore", "!.github/\n!.git/\n");
    std::vector<std::string> hidden = {".github/", ".git/", ".env"};
    EXPECT_EQ(kept(&arena, repo, hidden), std::vector<std::string>{".github/"});

    // The walk's root below the repository's top: the rules above it apply,
    // with paths taken from the folder of their file.
    std::vector<std::string> below = {"x.log", "keep.log", "build/", "only-top"};
    EXPECT_EQ(kept(&arena, repo + "sub/", below), (std::vector<std::string>{"keep.log", "only-top"}));
}

// A rule file longer than the bytes read keeps the rules of its whole lines
// within them and says that it lost the rest; so does a full arena.
TEST_F(IgnoreWalk, ARuleFileTooLongOrAFullArenaIsCountedAsCut) {
    TempDir d;
    std::string text = "a.txt\n#" + std::string(IGNORE_FILE_MAX - 10, 'x') + "\nsplit.txt\nb.txt\n";
    d.write("long/.ignore", text);
    d.write("short/.ignore", "c.txt\n");
    std::string root = d.path();
    u32 cut = 0;
    const IgnoreFolder *top = ignore_walk_root(&arena, to_str(root), &cut);
    EXPECT_EQ(cut, 0u);
    const IgnoreFolder *rules = ignore_enter_folder(&arena, top, to_str(root + "long/"), &cut);
    EXPECT_EQ(cut, 1u);
    ASSERT_NE(rules, nullptr);
    EXPECT_TRUE(rules->dot_ignore.cut);
    EXPECT_TRUE(ignore_skip_entry(rules, to_str(root + "long/"), STR_LIT("a.txt"), false));
    EXPECT_FALSE(ignore_skip_entry(rules, to_str(root + "long/"), STR_LIT("split.txt"), false));
    EXPECT_FALSE(ignore_skip_entry(rules, to_str(root + "long/"), STR_LIT("b.txt"), false));

    Arena tiny{};
    ASSERT_TRUE(arena_init(&tiny, 64, 64));
    while (arena_push(&tiny, 64)) {
    }
    cut = 0;
    EXPECT_EQ(ignore_enter_folder(&tiny, nullptr, to_str(root + "short/"), &cut), nullptr);
    EXPECT_EQ(cut, 1u);
}

TEST_F(IgnoreWalk, GitignoreOutsideARepositoryMeansNothing) {
    TempDir d;
    d.write("plain/.gitignore", "*.log\n");
    d.write("plain/.ignore", "*.tmp\n");
    std::vector<std::string> entries = {"a.log", "b.tmp", "c.txt"};
    EXPECT_EQ(kept(&arena, d.path() + "plain/", entries), (std::vector<std::string>{"a.log", "c.txt"}));
}

TEST_F(IgnoreWalk, LinkedWorktreeTakesExcludeFromTheSharedGitFolder) {
    TempDir d;
    d.write("main/.git/info/exclude", "*.wt\n");
    d.write("main/.git/worktrees/w/commondir", "../..\n");
    d.write("w/.git", "gitdir: " + d.path() + "main/.git/worktrees/w\n");
    d.write("rel/.git", "gitdir: ../main/.git/worktrees/w\n");
    std::vector<std::string> entries = {"a.wt", "b.c"};
    EXPECT_EQ(kept(&arena, d.path() + "w/", entries), std::vector<std::string>{"b.c"});
    EXPECT_EQ(kept(&arena, d.path() + "rel/", entries), std::vector<std::string>{"b.c"});
}
