// build/trawlix-scan, run as a separate process on a fixture tree.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <string>

#include "core/version.h"
#include "platform/os.h"
#include "test_support.h"

namespace {
struct ToolRun {
    int status;
    std::string out, err;
};

ToolRun scan_tool(const std::string &args) {
    TempDir errs;
    std::string err_file = errs.path() + "err";
    std::string cmd = from_str(os_exe_folder()) + "trawlix-scan " + args + " 2>" + err_file;
    ToolRun r{};
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return ToolRun{-1, "", ""};
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = read_file_text(err_file);
    return r;
}

std::string quote(const std::string &s) { return "'" + s + "'"; }
}  // namespace

TEST(ScanTool, PrintsHitsAsTabSeparatedLinesAndASummary) {
    TempDir d;
    d.write("a.txt", "\tone Hit\nnone\ntwo hit hit\r\n");
    d.write("sub/b.txt", "hit");
    ToolRun r = scan_tool(quote(d.path().substr(0, d.path().size() - 1)) + " hit");
    ASSERT_EQ(r.status, 0) << r.err;
    // The root's file comes before the subfolder's.
    EXPECT_EQ(r.out, d.path() + "a.txt\t3\t5\t18\ttwo hit hit\n" + d.path() + "sub/b.txt\t1\t1\t0\thit\n");
    EXPECT_EQ(r.err.substr(0, 17), "files 2, hits 2, ") << r.err;
    EXPECT_EQ(r.err.back(), '\n');

    r = scan_tool("-i " + quote(d.path()) + " HIT");
    EXPECT_EQ(r.out, d.path() + "a.txt\t1\t6\t5\tone Hit\n" + d.path() + "a.txt\t3\t5\t18\ttwo hit hit\n" + d.path() +
                         "sub/b.txt\t1\t1\t0\thit\n");

    r = scan_tool("--max-file-size 3 " + quote(d.path()) + " hit");
    EXPECT_EQ(r.out, d.path() + "sub/b.txt\t1\t1\t0\thit\n");
    EXPECT_EQ(r.err.substr(0, 17), "files 1, hits 1, ");
}

TEST(ScanTool, OutputLargerThanItsBlockIsWhole) {
    TempDir d;
    std::string text, expected;
    for (int i = 0; i < 40000; i++) {
        std::string line = "line " + std::to_string(i) + " of the many lines with a hit";
        text += line + "\n";
    }
    d.write("many", text);
    ToolRun r = scan_tool(quote(d.path()) + " hit");
    ASSERT_EQ(r.status, 0);
    EXPECT_GT(r.out.size(), (size_t)2 << 20);
    size_t lines = 0, at = 0;
    for (size_t nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1, lines++) {
        std::string want = d.path() + "many\t" + std::to_string(lines + 1) + "\t";
        ASSERT_EQ(r.out.compare(at, want.size(), want), 0) << lines;
    }
    EXPECT_EQ(lines, 40000u);
    EXPECT_EQ(at, r.out.size());
}

TEST(ScanTool, SuggestsAndRejectsBadArguments) {
    TempDir d;
    d.mkdir("Lib");
    d.mkdir("bin");
    d.write("lib.txt", "x");
    ToolRun r = scan_tool("--suggest " + quote(d.path() + "li"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "match\tLib\nother\tbin\n");
    r = scan_tool("--suggest ''");
    EXPECT_EQ(r.out, "match\t/\n");
    for (const char *bad : {"", "only-folder", "a b c", "--max-file-size x a b", "--max-file-size", "--suggest"}) {
        r = scan_tool(bad);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_TRUE(r.out.empty()) << bad;
    }
}

// The command line, case by case: an unknown option or an empty query is a
// mistake (usage, status 2, nothing searched); "--" lets a folder or query
// start with "-". Nothing found is status 1.
TEST(ScanTool, CommandLineTable) {
    TempDir d;
    d.write("a.txt", "-x marks it\nneedle\n");
    std::string root = quote(d.path());
    struct Case {
        std::string args;
        int status;
        std::string out, err;  // err: a part of standard error
    } cases[] = {
        {"-x needle", 2, "", "unknown option \"-x\""},
        {"--nope " + root + " needle", 2, "", "unknown option \"--nope\""},
        {root + " -x", 2, "", "unknown option \"-x\""},
        {root + " ''", 2, "", "the query is empty"},
        {"-i " + root + " ''", 2, "", "usage:"},
        {"--files -q " + root, 2, "", "usage:"},
        {"-- " + root + " -x", 0, d.path() + "a.txt\t1\t1\t0\t-x marks it\n", "files 1, hits 1"},
        {root + " needle", 0, d.path() + "a.txt\t2\t1\t12\tneedle\n", "files 1, hits 1"},
        {"-j2 " + root + " needle", 0, d.path() + "a.txt\t2\t1\t12\tneedle\n", "files 1, hits 1"},
        // -g takes a glob each; the last one that matches decides.
        {root + " needle -g", 2, "", "usage:"},
        {"-g '*.txt' " + root + " needle", 0, d.path() + "a.txt\t2\t1\t12\tneedle\n", "files 1, hits 1"},
        {"-g '*.c' " + root + " needle", 1, "", "files 0, hits 0"},
        {"-g a.txt -g '!*.txt' " + root + " needle", 1, "", "files 0, hits 0"},
        {"-g '!*.txt' -g a.txt " + root + " needle", 0, d.path() + "a.txt\t2\t1\t12\tneedle\n", "files 1, hits 1"},
        // A space or comma inside one -g stays in that glob.
        {"-g 'a.txt,b' " + root + " needle", 1, "", "files 0, hits 0"},
        {"--files -g '!a.*' " + root, 1, "", "files 0"},
    };
    for (const Case &c : cases) {
        ToolRun r = scan_tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
    }
    ToolRun help = scan_tool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: trawlix-scan"), std::string::npos);
    EXPECT_NE(help.out.find("\\t, \\n"), std::string::npos) << help.out;
}

TEST(ScanTool, SummarySaysWhichFilesWereGivenUp) {
    // Ten lines of a's that backtrack without end give the first file up
    // after its eighth; its first line's hit stands. The other file's one
    // such line is only counted.
    TempDir d;
    std::string hard = std::string(40, 'a') + "\n";
    std::string many;
    for (int i = 0; i < 10; i++) many += hard;
    d.write("a.txt", "ab\n" + many + "ab\n");
    d.write("b.txt", hard + "ab\n");
    ToolRun r = scan_tool("-j1 -e " + quote(d.path()) + " '(a|aa)+[bc]'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.size(), 2 * d.path().size() + 31) << r.out;
    EXPECT_NE(r.out.find(d.path() + "a.txt\t1\t1\t0\tab\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(d.path() + "b.txt\t2\t1\t41\tab\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("9 lines too complex for the pattern\n1 file given up: pattern too complex\n"),
              std::string::npos)
        << r.err;
}

TEST(ScanTool, ALongQueryWithoutPatternCharactersIsALiteral) {
    // 120 KB of text: as a pattern it would be too large for PCRE2.
    std::string literal;
    while (literal.size() < 120000) literal += "abc ";
    TempDir d;
    d.write("a.txt", "x " + literal + "\n");
    for (const char *options : {"-e", "-e -w", "-e -i"}) {
        ToolRun r = scan_tool(std::string(options) + " " + quote(d.path()) + " " + quote(literal));
        EXPECT_EQ(r.status, 0) << options << ": " << r.err;
        EXPECT_EQ(r.err.substr(0, 16), "files 1, hits 1,") << options << ": " << r.err;
    }
    ToolRun r = scan_tool("-e " + quote(d.path()) + " " + quote(literal + "."));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("invalid pattern: regular expression is too large"), std::string::npos) << r.err;
}

// The exit status, as grep's: 0 when something was found, 1 when nothing
// was, 2 on an error, which standard error names: a wrong value names its
// option and the value, a glob that can match nothing names the glob, a
// root that is not there says so.
TEST(ScanTool, ExitStatusTable) {
    TempDir d;
    d.write("a.txt", "needle\n");
    d.write("odd name.c", "needle\n");
    d.write("big.txt", std::string(3000, 'x') + "\nneedle\n");
    d.mkdir("empty");
    std::string root = quote(d.path());
    std::string odd = d.path() + "odd name.c\t1\t1\t0\tneedle\n";
    struct Case {
        std::string args;
        int status;
        std::string err;   // a part of standard error
        std::string out;   // "*": any output
    } cases[] = {
        // Found, and not found.
        {root + " needle", 0, "files 3, hits 3", "*"},
        {root + " absent", 1, "files 3, hits 0", ""},
        {"-e " + root + " 'ne+dle$'", 0, "hits 3", "*"},
        {"-e " + root + " 'x{5000}'", 1, "hits 0", ""},
        {"--files " + root, 0, "files 3", "*"},
        {"--files -g '*.none' " + root, 1, "files 0", ""},
        {"--suggest " + quote(d.path() + "em"), 0, "suggestions 1", "match\tempty\n"},
        {"--suggest " + quote(d.path() + "empty/"), 1, "suggestions 0", ""},
        // The glob's own "\" keeps its space; a bare space does too.
        {"-g 'odd\\ name.c' " + root + " needle", 0, "files 1, hits 1", odd},
        {"-g 'odd name.c' " + root + " needle", 0, "files 1, hits 1", odd},
        {"-g 'odd\\,name.c' " + root + " needle", 1, "files 0", ""},
        // Sizes as the settings file writes them.
        {"--max-file-size 1K " + root + " needle", 0, "files 2, hits 2, skipped for size 1", "*"},
        {"--max-file-size 10M " + root + " needle", 0, "files 3, hits 3, skipped for size 0", "*"},
        {"--max-file-size '1k 500' " + root + " needle", 0, "skipped for size 1", "*"},
        {"--max-file-size 3000000000 " + root + " needle", 0, "skipped for size 0", "*"},
        // Errors.
        {"-e " + root + " '('", 2, "invalid pattern: missing closing parenthesis", ""},
        {"-g '[' " + root + " needle", 2, "trawlix-scan: invalid glob: [\n", ""},
        {"-g '*.c' -g '[[:alpha:]' " + root + " needle", 2, "invalid glob: [[:alpha:]\n", ""},
        {"--files -g 'x\\' " + root, 2, "invalid glob: x\\\n", ""},
        {quote(d.path() + "nope") + " needle", 2, "trawlix-scan: folder not found: " + d.path() + "nope\n", ""},
        {"--files " + quote(d.path() + "nope"), 2, "folder not found", ""},
        {"-j -1 " + root + " needle", 2, "-j takes a number of workers from 0 to 64, not \"-1\"", ""},
        {"-j 100000 " + root + " needle", 2, "-j takes a number of workers from 0 to 64, not \"100000\"", ""},
        {"-jx " + root + " needle", 2, "not \"x\"", ""},
        {root + " needle -j", 2, "-j needs a value", ""},
        {"--max-hits abc " + root + " needle", 2, "--max-hits takes a count of hits (0: no limit), not \"abc\"", ""},
        {"--max-hits -3 " + root + " needle", 2, "not \"-3\"", ""},
        {"--binary-files nope " + root + " needle", 2, "--binary-files takes summary, text or skip, not \"nope\"", ""},
        {"--max-file-size 10Q " + root + " needle", 2, "--max-file-size takes a size in bytes", ""},
        {"--max-file-size -5 " + root + " needle", 2, "not \"-5\"", ""},
        {"--max-file-size '' " + root + " needle", 2, "not \"\"", ""},
        {root + " needle --max-hits", 2, "--max-hits needs a value", ""},
    };
    for (const Case &c : cases) {
        ToolRun r = scan_tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
        if (c.out != "*") {
            EXPECT_EQ(r.out, c.out) << c.args;
        }
        if (c.status == 2) {
            EXPECT_EQ(r.err.find("skipped for size"), std::string::npos) << c.args << ": nothing searched";
        }
    }
}

// A name holding a tab, line feed, carriage return or backslash is written
// escaped, so every hit (and every listed file) stays one line of five
// columns.
TEST(ScanTool, NamesWithTabsAndLineFeedsStayOnOneLine) {
    TempDir d;
    d.write("a\nb\tc\\d\re", "needle\n");
    d.write("sub\tdir/plain", "needle\n");
    ToolRun r = scan_tool(quote(d.path()) + " needle");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, d.path() + "a\\nb\\tc\\\\d\\re\t1\t1\t0\tneedle\n" + d.path() +
                         "sub\\tdir/plain\t1\t1\t0\tneedle\n");
    r = scan_tool("--files " + quote(d.path()));
    EXPECT_EQ(r.out, d.path() + "a\\nb\\tc\\\\d\\re\n" + d.path() + "sub\\tdir/plain\n");
    // Many hits of one such file: the lines the workers render agree.
    std::string many;
    for (int i = 0; i < 300; i++) many += "needle\n";
    d.write("sub\tdir/plain", many);
    r = scan_tool(quote(d.path() + "sub\tdir/") + " needle");
    size_t lines = 0;
    std::string want = d.path() + "sub\\tdir/plain\t";
    for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1, lines++)
        ASSERT_EQ(r.out.compare(at, want.size(), want), 0) << lines;
    EXPECT_EQ(lines, 300u);
}

// The build's one version reaches the tool (and the window title) unchanged.
TEST(ScanTool, VersionIsTheBuildsProjectVersion) {
    ToolRun r = scan_tool("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("trawlix-scan ") + trawlix_version + "\n");
    EXPECT_STRNE(trawlix_version, "0.0.0");
    EXPECT_NE(std::string(trawlix_version).find('.'), std::string::npos);
}

TEST(ScanTool, AsTypedRunsEachPrefixAndPrintsThePlainSearchsHits) {
    TempDir d;
    d.write("a", "hi\nhit\n");
    d.write("b", "hi there\n");
    d.write("s/c", "HIT_x \xc3\xa9\n");
    d.write("s/d", "nothing\n");
    struct Case {
        std::string options, query;
        std::vector<std::string> rows;  // prefix, lines, files read
        bool fresh = false;  // --fresh: nothing narrowed
    } cases[] = {
        // The second prefix reads only the three files the first found
        // ("nothing" holds both "h" and "hi"), and so does the third.
        {"", "hit", {"h\t4\t4", "hi\t4\t3", "hit\t1\t3"}},
        {"-i", "hit", {"h\t5\t4", "hi\t5\t4", "hit\t2\t4"}},
        // "hi" as a word is not narrowed by "h" as a word, nor "hit" by "hi":
        // each reads all.
        {"-w", "hit", {"h\t0\t4", "hi\t2\t4", "hit\t1\t4"}},
        // Whole UTF-8 characters, one at a time.
        {"-i", "x \xc3\x89", {"x\t1\t4", "x \t1\t1", "x \xc3\x89\t1\t1"}},
        // --fresh: the same searches, each reading every file.
        {"", "hit", {"h\t4\t4", "hi\t4\t4", "hit\t1\t4"}, true},
    };
    for (const Case &c : cases) {
        ToolRun typed = scan_tool(std::string("--as-typed ") + (c.fresh ? "--fresh " : "") + c.options + " " +
                                  quote(d.path()) + " " + quote(c.query));
        ToolRun plain = scan_tool(c.options + " " + quote(d.path()) + " " + quote(c.query));
        ASSERT_EQ(typed.status, 0) << typed.err;
        EXPECT_EQ(typed.out, plain.out) << c.query;
        size_t at = 0;
        for (const std::string &row : c.rows) {
            EXPECT_EQ(typed.err.compare(at, row.size() + 1, row + "\t"), 0) << c.options << " " << typed.err;
            at = typed.err.find('\n', at) + 1;
        }
        EXPECT_EQ(typed.err.compare(at, 6, "typed "), 0) << typed.err;
    }
    EXPECT_EQ(scan_tool("--as-typed --files " + quote(d.path())).status, 2);
    EXPECT_EQ(scan_tool("--as-typed -C 1 " + quote(d.path()) + " hit").status, 2);
    EXPECT_EQ(scan_tool("--fresh " + quote(d.path()) + " hit").status, 2);
}

// -A, -B and -C: their counts, the context lines' form (the text made as a
// hit's, the path escaped as a hit's), the hit limit and a count that is
// no number.
TEST(ScanTool, ContextLinesTable) {
    TempDir d;
    d.write("a\tb", "\t  lead and tab\there  \nneedle one\nmiddle\r\nneedle two\nlast\n");
    std::string root = quote(d.path());
    std::string p = d.path() + "a\\tb\t";
    struct Case {
        std::string args;
        int status;
        std::string out, err;
    } cases[] = {
        {"-C 1 " + root + " needle", 0,
         p + "1\t-\t-\tlead and tab here\n" + p + "2\t1\t23\tneedle one\n" + p + "3\t-\t-\tmiddle\n" + p +
             "4\t1\t42\tneedle two\n" + p + "5\t-\t-\tlast\n",
         "hits 2"},
        {"-A1 " + root + " needle", 0,
         p + "2\t1\t23\tneedle one\n" + p + "3\t-\t-\tmiddle\n" + p + "4\t1\t42\tneedle two\n" + p + "5\t-\t-\tlast\n",
         "hits 2"},
        {"-B 1 -C 0 " + root + " two", 0, p + "4\t8\t49\tneedle two\n", "hits 1"},
        // The limit's last hit has its context; the hits past it do not come.
        {"--max-hits 1 -A 3 " + root + " needle", 0,
         p + "2\t1\t23\tneedle one\n" + p + "3\t-\t-\tmiddle\n" + p + "4\t-\t-\tneedle two\n" + p + "5\t-\t-\tlast\n",
         "stopped at the hit limit"},
        {"-C " + root + " needle", 2, "", "-C takes a count of lines, not \"" + d.path() + "\""},
        {"-A -1 " + root + " needle", 2, "", "-A takes a count of lines, not \"-1\""},
        {"-Cx " + root + " needle", 2, "", "-C takes a count of lines, not \"x\""},
        {root + " needle -B", 2, "", "-B needs a value"},
    };
    for (const Case &c : cases) {
        ToolRun r = scan_tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
    }
}
