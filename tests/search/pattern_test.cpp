// The pattern search: matches, columns and lengths over lines, invalid
// patterns, the per-line limits, the required literal, and the engine's
// pattern requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/engine.h"
#include "search/pattern.h"
#include "engine_sink.h"
#include "test_support.h"

namespace {
struct Found {
    u64 line, column, length;
    bool operator==(const Found &o) const { return line == o.line && column == o.column && length == o.length; }
};

void note(void *context, const u8 *, LineMatch m) {
    ((std::vector<Found> *)context)->push_back({m.line, m.position - m.line_start + 1, m.length});
}

bool have_pcre2() { return pattern_check(Str{1, "a"}, true, nullptr); }

// Every line's first match of pattern over text, as the file scan sees a block.
std::vector<Found> scan(const std::string &pattern, const std::string &text, bool case_sensitive = true,
                        u64 *too_complex = nullptr, bool whole_word = false, u32 *literal_count = nullptr) {
    PatternError error;
    Pattern *p = pattern_compile(to_str(pattern), case_sensitive, &error, whole_word);
    EXPECT_TRUE(p) << pattern << ": " << error.message;
    std::vector<Found> out;
    if (!p) return out;
    if (literal_count) *literal_count = pattern_literal_count(p);
    std::string padded = text + std::string(FILE_PADDING, '\0');
    PatternWorker *w = pattern_worker_new();
    pattern_scan(p, w, (const u8 *)padded.data(), text.size(), MatchReport{note, &out});
    if (too_complex) *too_complex = pattern_lines_too_complex(p);
    pattern_worker_free(w);
    pattern_free(p);
    return out;
}

// A table row for scan(): the pattern, the text and the matches it gives.
struct ScanCase {
    const char *pattern;
    std::string text;
    bool case_sensitive;
    std::vector<Found> want;
};
}  // namespace

TEST(Pattern, FirstMatchOfEachLineWithColumnAndLength) {
    if (!have_pcre2()) GTEST_SKIP() << "built without PCRE2";
    const ScanCase cases[] = {
        // A required literal picks the lines; the match starts before it.
        {"\\w+_PM_RESUME", "x = A_PM_RESUME;\nnone\n  B_PM_RESUME C_PM_RESUME\n", true, {{1, 5, 11}, {3, 3, 11}}},
        {"foo(bar|baz)", "foo foobaz\nfoobar\nfoobax\n", true, {{1, 5, 6}, {2, 1, 6}}},
        // No literal: the block is one subject, ^ and $ at each line.
        {"[A-Z]+_SUSPEND", "a\nPM_SUSPEND x\n\nb X_SUSPEND\n", true, {{2, 1, 10}, {4, 3, 9}}},
        {"^\\s*#", "#a\n  # b\nc # d\n", true, {{1, 1, 1}, {2, 1, 3}}},
        {"e$", "one\ntwo\nthree", true, {{1, 3, 1}, {3, 5, 1}}},
        // A match over a line feed in the block is looked for in its line alone.
        {"a\\s+", "a\nb a c\n", true, {{2, 3, 2}}},
        {"\\s+$", "x \ny\n", true, {{1, 2, 1}}},
        // Unicode: \p{Greek} and \w on letters beyond ASCII; caseless folds them.
        {"\\p{Greek}+", "abc\nκόσμε ok\n", true, {{2, 1, 10}}},
        // Patterns whose every match starts beyond ASCII look only at lines
        // holding such bytes; the lines are still counted across the others.
        {"\\p{Greek}+", "a\nb\nc\nd\n" + std::string(100, 'x') + "π\nq\n", true, {{5, 101, 2}}},
        {"\\p{Han}{2,}", "a 中 b\n中文x\n", true, {{2, 1, 6}}},
        {"\\p{Greek}|q", "q\nα\n", true, {{1, 1, 1}, {2, 1, 2}}},
        {"\\p{Greek}", "\xff α\n", true, {{1, 3, 2}}},
        // An ASCII character may start these: every line is looked at.
        {"[a-z]{3}", "ab\nabc\n", true, {{2, 1, 3}}},
        {"\\p{Greek}*x", "x\nπx\n", true, {{1, 1, 1}, {2, 1, 3}}},
        {"\\b\\p{Greek}|\\Bz", "az\n", true, {{1, 2, 1}}},
        {"\\w+ü", "Grüße Müller\n", true, {{1, 1, 4}}},
        {"ПРИВЕТ", "привет мир\n", false, {{1, 1, 12}}},
        {"[a-z]+_resume", "X_RESUME\n", false, {{1, 1, 8}}},
        // Lookaround: matched line by line.
        {"(?<=\\s)x", "x\n x\n", true, {{2, 2, 1}}},
        // Invalid UTF-8 is searched safely.
        {"b.c", "a\xff" "b\xfe" "c\nbxc\n", true, {{2, 1, 3}}},
        // Empty matches count as hits at the line's start.
        {"z*", "ab\n", true, {{1, 1, 0}}},
        // No match.
        {"q[0-9]", "q\nqa\n", true, {}},
        // An empty match after the final line feed lies on no line.
        {"\\B", "c\nc\n", true, {}},
    };
    for (const ScanCase &c : cases) EXPECT_EQ(scan(c.pattern, c.text, c.case_sensitive), c.want) << c.pattern;
}

TEST(Pattern, WordDigitAndBoundaryClassesKnowUnicode) {
    if (!have_pcre2()) GTEST_SKIP() << "built without PCRE2";
    const ScanCase cases[] = {
        // Dotless i, dotted capital I, long s, the Kelvin sign: letters, so \w.
        {"\\w+", "-\xC4\xB1-\n-\xC4\xB0-\n-\xC5\xBF-\n-\xE2\x84\xAA-\n", true, {{1, 2, 2}, {2, 2, 2}, {3, 2, 2}, {4, 2, 3}}},
        {"\\W", "\xC4\xB1\xC4\xB0x-\n", true, {{1, 6, 1}}},
        // Arabic-Indic three is a decimal digit; a superscript two is not.
        {"\\d", "x\xD9\xA3\n\xC2\xB2\n", true, {{1, 2, 2}}},
        {"\\D+", "\xD9\xA3" "a\n", true, {{1, 3, 1}}},
        // Letters and digits beyond ASCII are no word boundary.
        {"\\bfoo\\b", "\xC3\xA9" "foo\xC3\xA9\nfoo\xD9\xA3\n\xD0\xB6" "foo\n(foo)\n", true, {{4, 2, 3}}},
        {"\\Bfoo", "\xC3\xA9" "foo\nfoo\n", true, {{1, 3, 3}}},
        // Caseless: the Kelvin sign and k, long s and s fold together.
        {"\\bk\\w*", "\xE2\x84\xAA" "elvin\n", false, {{1, 1, 8}}},
        // POSIX classes follow Unicode too.
        {"[[:alpha:]]+", "1\xC3\xA9t\xC3\xA9" "2\n", true, {{1, 2, 5}}},
    };
    for (const ScanCase &c : cases) EXPECT_EQ(scan(c.pattern, c.text, c.case_sensitive), c.want) << c.pattern;
}

TEST(Pattern, InvalidPatternsGiveMessageAndOffset) {
    if (!have_pcre2()) GTEST_SKIP() << "built without PCRE2";
    struct Case {
        const char *pattern, *message;
        u64 offset;
    } cases[] = {
        {"(", "missing closing parenthesis", 1},
        {"[a-", "missing terminating ] for character class", 3},
        {"\\", "\\ at end of pattern", 1},
        {"a)", "unmatched closing parenthesis", 1},
        {"*a", "quantifier does not follow a repeatable item", 0},
    };
    for (const Case &c : cases) {
        PatternError error{};
        EXPECT_FALSE(pattern_check(Str{strlen(c.pattern), c.pattern}, true, &error)) << c.pattern;
        EXPECT_STREQ(error.message, c.message) << c.pattern;
        EXPECT_EQ(error.offset, c.offset) << c.pattern;
        EXPECT_EQ(pattern_compile(Str{strlen(c.pattern), c.pattern}, true, &error), nullptr);
    }
}

TEST(Pattern, LinesReachingALimitAreCountedAndTheScanGoesOn) {
    if (!have_pcre2()) GTEST_SKIP() << "built without PCRE2";
    std::string hard(40, 'x');
    std::string text = "xxy\n" + hard + "\n" + hard + "\nxxz\n";
    u64 too_complex = 0;
    // Catastrophic backtracking on the two long lines; the short ones match.
    // (A class at the end keeps PCRE2 from refusing the line early for a
    // missing last character.)
    EXPECT_EQ(scan("(x+x+)+[yz]", text, true, &too_complex), (std::vector<Found>{{1, 1, 3}, {4, 1, 3}}));
    EXPECT_EQ(too_complex, 2u);
    std::string as(40, 'a');
    EXPECT_EQ(scan("(a|aa)+[bc]", as + "\nab\n", true, &too_complex), (std::vector<Found>{{2, 1, 2}}));
    EXPECT_EQ(too_complex, 1u);
}

TEST(Pattern, AFileWhoseLinesKeepReachingTheLimitIsGivenUpWithItsHitsSoFar) {
    if (!have_pcre2()) GTEST_SKIP() << "built without PCRE2";
    // (a|aa)+[bc] backtracks without end on a line of a's alone. Each scan
    // path: a required literal, lines beyond ASCII, line by line (a
    // lookbehind), the whole block.
    std::string hard(40, 'a');
    struct Case {
        const char *pattern, *prefix;  // each line starts with the prefix
        u64 hard_lines;
        u64 want_hits, want_complex;
    } cases[] = {
        {"(a|aa)+[bc]", "", 10, 1, 8},
        {"(a|aa)+[bc]", "", 7, 2, 7},
        {"xyz(a|aa)+[bc]", "xyz", 10, 1, 8},
        {"(?<!x)(a|aa)+[bc]", "", 10, 1, 8},
        {"\\p{Greek}(a|aa)+[bc]", "\xCE\xB1", 10, 1, 8},
    };
    for (const Case &c : cases) {
        std::string hit = std::string(c.prefix) + "ab";
        std::string text = hit + "\n";
        for (u64 i = 0; i < c.hard_lines; i++) text += c.prefix + hard + "\n";
        text += hit + "\n";
        PatternError error;
        Pattern *p = pattern_compile(to_str(c.pattern), true, &error);
        ASSERT_TRUE(p) << c.pattern << error.message;
        std::string padded = text + std::string(FILE_PADDING, '\0');
        PatternWorker *w = pattern_worker_new();
        pattern_worker_start_file(w, nullptr);
        std::vector<Found> got;
        pattern_scan(p, w, (const u8 *)padded.data(), text.size(), MatchReport{note, &got});
        EXPECT_EQ(got.size(), c.want_hits) << c.pattern << " " << c.hard_lines;
        if (!got.empty()) {
            EXPECT_EQ(got[0].line, 1u);
        }
        EXPECT_EQ(pattern_lines_too_complex(p), c.want_complex) << c.pattern;
        bool gave_up = c.want_complex == PATTERN_GIVE_UP_LINES;
        EXPECT_EQ(pattern_worker_stop(w), gave_up ? PATTERN_GAVE_UP : PATTERN_GOING) << c.pattern;
        EXPECT_EQ(pattern_files_given_up(p), gave_up ? 1u : 0u) << c.pattern;
        // The next file starts afresh.
        pattern_worker_start_file(w, nullptr);
        got.clear();
        pattern_scan(p, w, (const u8 *)padded.data(), text.size(), MatchReport{note, &got});
        EXPECT_EQ(got.size(), c.want_hits) << c.pattern;
        pattern_worker_free(w);
        pattern_free(p);
    }
}

namespace {
struct CancelOnHit {
    std::atomic<bool> *cancel;
    u64 hits;
};
void cancel_on_hit(void *context, const u8 *, LineMatch) {
    CancelOnHit *c = (CancelOnHit *)context;
    c->hits++;
    c->cancel->store(true);
}
}  // namespace

TEST(Pattern, ARaisedCancelFlagStopsTheScanAfterTheCallThatSawIt) {
    if (!have_pcre2()) GTEST_SKIP() << "built without PCRE2";
    // Every line matches; the first hit raises the flag. Each scan path.
    struct Case {
        const char *pattern, *line;
    } cases[] = {
        {"\\w+_RESUME", "x A_RESUME"},
        {"\\p{Greek}+", "\xCE\xB1"},
        {"(?<=x)y", "xy"},
        {"^x*y", "xy"},
        {"(a|aa)+[bc]", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"},
    };
    for (const Case &c : cases) {
        std::string text;
        for (int i = 0; i < 50; i++) text += std::string(c.line) + "\n";
        std::string padded = text + std::string(FILE_PADDING, '\0');
        Pattern *p = pattern_compile(to_str(c.pattern), true, nullptr);
        ASSERT_TRUE(p) << c.pattern;
        PatternWorker *w = pattern_worker_new();
        std::atomic<bool> cancel{false};
        pattern_worker_start_file(w, &cancel);
        CancelOnHit seen{&cancel, 0};
        pattern_scan(p, w, (const u8 *)padded.data(), text.size(), MatchReport{cancel_on_hit, &seen});
        // A candidate scan may report the candidates of the call that saw
        // the flag raised; no more than one is matched after it.
        EXPECT_EQ(seen.hits, 1u) << c.pattern;
        EXPECT_EQ(pattern_worker_stop(w), PATTERN_CANCELLED) << c.pattern;
        pattern_worker_free(w);
        pattern_free(p);
    }
}

TEST(Pattern, RequiredLiteralIsTakenConservatively) {
    struct Case {
        const char *pattern;
        bool case_sensitive;
        const char *want;
    } cases[] = {
        {"\\w+_PM_RESUME", true, "_PM_RESUME"},
        {"foo(bar|baz)", true, "foo"},
        {"ab?cdef", true, "cdef"},
        {"abc*de", true, "ab"},
        {"abc+de", true, "abc"},
        {"x{2}yzw", true, "yzw"},
        {"a.b\\.cde", true, "b.cde"},
        {"[abc]defg[h]", true, "defg"},
        {"\\p{Greek}hello", true, "hello"},
        {"ab+?cd", true, "ab"},
        // A bracket that opens no POSIX class is a character of its class.
        {"x[[:]yzw", true, "yzw"},
        {"ab[[:alpha:]]cde", true, "cde"},
        {"ΣΊΣΥΦΟΣ", true, "ΣΊΣΥΦΟΣ"},
        // Nothing certain: top-level alternation, options, codes, quoting.
        {"ERR_SYS|PME_TURN_OFF", true, ""},
        {"(?i)abc", true, ""},
        {"\\x41bc", true, ""},
        {"\\Qa.b\\E", true, ""},
        {"a{,2}bc", true, ""},
        {"(*UCP)abc", true, ""},
        // Case ignored: lower-cased, without letters Unicode folds beyond ASCII.
        {"_PM_RESUME", false, "_pm_re"},
        {"Hello World", false, "hello world"},
        {"caféTERIA", false, "teria"},
    };
    for (const Case &c : cases) {
        std::string out(strlen(c.pattern) + 1, '\0');
        Str got = pattern_required_literal(Str{strlen(c.pattern), c.pattern}, c.case_sensitive, out.data());
        EXPECT_EQ(from_str(got), c.want) << c.pattern;
    }
}

TEST(Pattern, AlternationsGiveASetOfLiterals) {
    struct Case {
        const char *pattern;
        bool case_sensitive;
        std::vector<std::string> want;  // empty: no set
    } cases[] = {
        {"ERR_SYS|PME_TURN_OFF|LINK_REQ_RST|CFG_BME_EVT", true, {"ERR_SYS", "PME_TURN_OFF", "LINK_REQ_RST", "CFG_BME_EVT"}},
        {"(ERR_SYS|PME_TURN_OFF)", true, {"ERR_SYS", "PME_TURN_OFF"}},
        {"(?:ERR_SYS|PME_TURN_OFF)", true, {"ERR_SYS", "PME_TURN_OFF"}},
        {"\\w+_(RESUME|SUSPEND)\\b", true, {"_RESUME", "_SUSPEND"}},
        {"x(ab|cd)y", true, {"xaby", "xcdy"}},
        {"foo(bar|baz)", true, {"foo"}},  // one literal of the whole pattern
        {"abc(d|e)|efg", true, {"abc", "efg"}},
        {"a(b(cd|ef)|gh)", true, {"abcd", "abef", "agh"}},  // nested groups
        {"x(.(cde|efg)|gh)", true, {"cde", "efg", "xgh"}},
        {"foo\\|bar|baz", true, {"foo|bar", "baz"}},  // an escaped bar is a character
        {"x[|]yzw|abc", true, {"yzw", "abc"}},         // so is one in a class
        {"foobar|bar|bar", true, {"bar"}},            // one holding another, and twice the same
        {"ERR_SYS|pme_turn_off", false, {"err_", "pme_turn_off"}},  // folded, cut at s
        {"a_1|a_2|a_3|a_4|a_5|a_6|a_7|a_8", true, {"a_1", "a_2", "a_3", "a_4", "a_5", "a_6", "a_7", "a_8"}},
        // None: too short (a set's literals have at least three bytes), a
        // branch without a literal, options, empty branches, quoting,
        // comments, a quantified group, too many.
        {"a|b", true, {}},
        {"ab(c|d)|ef", true, {}},
        {"foo|ba.r", true, {}},
        {"(?i)xyz|yzw", true, {}},
        {"xyz|(?i)yzw", true, {}},
        {"foo|", true, {}},
        {"\\Qabc|b\\E|cde", true, {}},
        {"(?#a|b)cde|efg", true, {}},
        {"(*UCP)abc|cde", true, {}},
        {"x(abc|cde)?y", true, {}},
        {"(?=abc|cde)", true, {}},
        {"\\1abc|cde", true, {}},
        {"a_1|a_2|a_3|a_4|a_5|a_6|a_7|a_8|a_9", true, {}},
        {"(abc|cde", true, {}},
    };
    for (const Case &c : cases) {
        Str text{strlen(c.pattern), c.pattern};
        std::string out(PATTERN_LITERALS_MAX * text.len, '\0');
        Str literals[PATTERN_LITERALS_MAX];
        u32 n = pattern_required_literals(text, c.case_sensitive, out.data(), literals);
        std::vector<std::string> got;
        for (u32 i = 0; i < n; i++) got.push_back(from_str(literals[i]));
        EXPECT_EQ(got, c.want) << c.pattern;
    }
}

TEST(Pattern, LiteralSetFindsWhatTheWholeBlockScanFinds) {
    if (!have_pcre2()) GTEST_SKIP() << "built without PCRE2";
    // A leading \E (nothing to PCRE2 outside quoting) keeps the literals
    // from being read, so the same pattern runs over the whole block.
    std::string text =
        "static int ERR_SYS = 1;\nnothing here\n  x = PME_TURN_OFF|LINK_REQ_RST;\nerr_sys err_SYS\n"
        "XERR_SYS ERR_SYS_2 ERR_SYS\ncfg_bme_evt\tCFG_BME_EVT\nPM_RESUME A_PM_SUSPEND\n\xff\xfe" "ERR_SYS\xc3\n"
        "ab\ncd ef ab\nLINK_REQ_RSTPME_TURN_OFF\n" +
        std::string(300, 'y') + "ERR_SYS" + std::string(5, 'z') + "\nCFG_BME_EVT";
    struct Case {
        const char *pattern;
        bool case_sensitive, whole_word;
    } cases[] = {
        {"ERR_SYS|PME_TURN_OFF|LINK_REQ_RST|CFG_BME_EVT", true, false},
        {"ERR_SYS|PME_TURN_OFF|LINK_REQ_RST|CFG_BME_EVT", false, false},
        {"ERR_SYS|PME_TURN_OFF|LINK_REQ_RST|CFG_BME_EVT", true, true},
        {"ERR_SYS|PME_TURN_OFF|LINK_REQ_RST|CFG_BME_EVT", false, true},
        {"(LINK_REQ_RST|PME_TURN_OFF)\\w*", true, false},
        {"\\w*_(RESUME|SUSPEND)", true, false},
        {"\\w*_(RESUME|SUSPEND)", false, true},
        {"[a-z]+_sys|cd e", true, false},
        {"cd ef|ef ab", true, true},
        {"^cd |ef ab$", true, false},
    };
    for (const Case &c : cases) {
        std::string pattern = c.pattern;
        std::string whole = "\\E" + pattern;
        u32 literals = 0, none = 0;
        std::vector<Found> want = scan(whole, text, c.case_sensitive, nullptr, c.whole_word, &none);
        EXPECT_EQ(none, 0u) << whole;
        EXPECT_FALSE(want.empty()) << pattern;
        EXPECT_EQ(scan(pattern, text, c.case_sensitive, nullptr, c.whole_word, &literals), want)
            << pattern << " case " << c.case_sensitive << " word " << c.whole_word;
        EXPECT_GT(literals, 1u) << pattern;
    }
}

TEST(Pattern, TextWithoutPatternCharactersIsALiteral) {
    EXPECT_FALSE(text_has_pattern_chars(Str{9, "uint32_t "}));
    for (const char *t : {"a.b", "a|b", "x*", "(a", "[a", "\\d", "a{2}", "^a", "a$", "a+", "a?"})
        EXPECT_TRUE(text_has_pattern_chars(Str{strlen(t), t})) << t;
}

TEST(Pattern, ConcurrentWorkersSearchPatternsAndReportInvalidOnesAndComplexLines) {
    if (!have_pcre2()) GTEST_SKIP() << "built without PCRE2";
    TempDir dir;
    dir.write("a.txt", "int x_RESUME;\nnothing\n\tB_RESUME = 2;\n");
    dir.write("b.txt", std::string(40, 'a') + "\nab\n");
    dir.write("c.txt", "a.b axb\n");
    for (u32 threads : {1u, 4u}) {
        EngineSearch s{dir.path(), "\\w+_RESUME"};
        s.query_kind = QUERY_PATTERN;
        Collected c = engine_collect(s, threads);
        ASSERT_EQ(c.hits.size(), 2u);
        EXPECT_EQ(c.hits[0], (SinkHit{dir.path() + "a.txt", 1, 5, 4, "int x_RESUME;"}));
        EXPECT_EQ(c.hits[1], (SinkHit{dir.path() + "a.txt", 3, 2, 23, "B_RESUME = 2;"}));
        EXPECT_FALSE(c.summary.pattern_invalid);

        s.query = "(a|aa)+[bc]";
        c = engine_collect(s, threads);
        ASSERT_EQ(c.hits.size(), 1u);
        EXPECT_EQ(c.hits[0].path, dir.path() + "b.txt");
        EXPECT_EQ(c.hits[0].line, 2u);
        EXPECT_EQ(c.summary.lines_too_complex, 1u);

        // A file whose lines keep reaching the limit is given up after the
        // eighth; its first hit stands, the one after is not looked for.
        std::string many;
        for (int i = 0; i < 10; i++) many += std::string(40, 'a') + "\n";
        dir.write("d.txt", "ab\n" + many + "ab\n");
        c = engine_collect(s, threads);
        ASSERT_EQ(c.hits.size(), 2u);
        EXPECT_EQ(c.hits[0].path, dir.path() + "b.txt");
        EXPECT_EQ(c.hits[1], (SinkHit{dir.path() + "d.txt", 1, 1, 0, "ab"}));
        EXPECT_EQ(c.summary.lines_too_complex, 9u);
        EXPECT_EQ(c.summary.files_given_up, 1u);
        os_delete_file(to_str(dir.path() + "d.txt"));

        s.query = "(";
        c = engine_collect(s, threads);
        EXPECT_TRUE(c.summary.pattern_invalid);
        EXPECT_TRUE(c.files.empty());

        // Without pattern characters the query stays a literal; as a literal
        // the dot is a dot.
        s.query = "a.b";
        EXPECT_EQ(engine_collect(s, threads).hits.size(), 1u);
        s.query_kind = QUERY_LITERAL;
        c = engine_collect(s, threads);
        ASSERT_EQ(c.hits.size(), 1u);
        EXPECT_EQ(c.hits[0].column, 1u);
    }
}
