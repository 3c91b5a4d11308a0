// Whole words and Unicode case folding, for literals and patterns, through
// the engine over one file: which lines match and at which column, the word
// characters' edges, and a long line whose pieces split a match.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_sink.h"
#include "search/pattern.h"
#include "search/word_chars.h"
#include "test_support.h"

namespace {
bool have_pcre2() { return pattern_check(Str{1, "a"}, true, nullptr); }

struct LineCol {
    u64 line, column;
    bool operator==(const LineCol &o) const { return line == o.line && column == o.column; }
};
std::ostream &operator<<(std::ostream &o, const LineCol &l) { return o << l.line << ":" << l.column; }

std::vector<LineCol> search_text(const std::string &text, const std::string &query, bool pattern, bool whole_word,
                                 bool case_sensitive = true, u32 threads = 1) {
    TempDir dir;
    dir.write("f.txt", text);
    EngineSearch s{dir.path(), query};
    s.query_kind = pattern ? QUERY_PATTERN : QUERY_LITERAL;
    s.whole_word = whole_word;
    s.case_sensitive = case_sensitive;
    Collected c = engine_collect(s, threads);
    std::vector<LineCol> out;
    for (const SinkHit &h : c.hits) out.push_back({h.line, h.column});
    return out;
}
}  // namespace

TEST(WordChars, LettersDigitsAndUnderscoreOfEveryScript) {
    for (u32 c : {u32('a'), u32('Z'), u32('0'), u32('_'), 0xE9u, 0x416u /* Ж */, 0x3C3u /* σ */, 0x4E2Du /* 中 */,
                  0x663u /* Arabic-Indic three */})
        EXPECT_TRUE(is_word_char(c)) << std::hex << c;
    for (u32 c : {u32(' '), u32('-'), u32('.'), u32('$'), 0xA0u, 0x2026u /* … */, 0x2014u, 0x1F600u})
        EXPECT_FALSE(is_word_char(c)) << std::hex << c;
}

TEST(WholeWord, LiteralsAndPatternsKeepToWordEdges) {
    struct Case {
        const char *text, *query;
        std::vector<LineCol> want;  // the same for the literal and the pattern search
    } cases[] = {
        // Start and end of a line, and of the file without a final line feed.
        {"uint32_t x\ny uint32_t\nuint32_t", "uint32_t", {{1, 1}, {2, 3}, {3, 1}}},
        // Part of a longer word on either side: underscore, digit, letter.
        {"svuint32_t\n_uint32_t\nuint32_t_\nuint32_t2\n9uint32_t\n", "uint32_t", {}},
        // A first occurrence inside a word, a later one alone on the line.
        {"svuint32_t a; uint32_t b;\n", "uint32_t", {{1, 15}}},
        {"foofoo foo\n", "foo", {{1, 8}}},
        // Punctuation and spaces are no word characters.
        {"(foo) foo.bar -foo-\n", "foo", {{1, 2}}},
        // Letters beyond ASCII are word characters; a no-break space is not.
        {"éfoo\nfooж\nσfoo foo\xC2\xA0x\n", "foo", {{3, 7}}},
        // Invalid bytes beside a match are no word characters.
        {"\xff" "foo\xfe\n\xC3" "foo\n", "foo", {{1, 2}, {2, 2}}},
        // A query that starts or ends with a non-word character.
        {"a-b -b x-b\n", "-b", {{1, 5}}},
        // The query as a whole line of non-ASCII letters.
        {"привет\nприветы\n", "привет", {{1, 1}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(search_text(c.text, c.query, false, true), c.want) << "literal " << c.query << " in " << c.text;
        if (!have_pcre2()) continue;
        std::string escaped;
        for (const char *q = c.query; *q; q++) {
            if (*q == '-' || *q == '.') escaped += '\\';
            escaped += *q;
        }
        // A pattern character keeps the query a pattern.
        std::string pattern = "(?:" + escaped + ")";
        EXPECT_EQ(search_text(c.text, pattern, true, true), c.want) << "pattern " << pattern << " in " << c.text;
    }
    // Without W every occurrence counts.
    EXPECT_EQ(search_text("svuint32_t\n", "uint32_t", false, false), (std::vector<LineCol>{{1, 3}}));
}

TEST(WholeWord, PatternsTryEveryAlternativeAndKeepTheirSyntax) {
    if (!have_pcre2()) GTEST_SKIP() << "built without PCRE2";
    struct Case {
        const char *text, *pattern;
        std::vector<LineCol> want;
    } cases[] = {
        // The first alternative ends inside a word; the longer one does not.
        {"abc\n", "ab|abc", {{1, 1}}},
        {"x_RESUME A_PM_RESUME PM_RESUME\n", "\\w*PM_RESUME", {{1, 10}}},
        {"xfoo1 foo22 foo\n", "foo\\d*", {{1, 7}}},
        // Leading verbs stay in front; \Q without \E; an extended comment.
        {"a b\n", "(*UCP)b", {{1, 3}}},
        {"ab a\n", "\\Qa", {{1, 4}}},
        {"ab a\n", "(?x) a # the letter", {{1, 4}}},
    };
    for (const Case &c : cases) EXPECT_EQ(search_text(c.text, c.pattern, true, true), c.want) << c.pattern;
    PatternError error;
    EXPECT_FALSE(pattern_compile(Str{2, "a("}, true, &error, true));
    EXPECT_EQ(error.offset, 2u) << error.message;  // the typed pattern's offset
}

TEST(WholeWord, SeveralThreadsAndLongLines) {
    // A line longer than the read buffer: the first occurrences inside
    // words, straddling a piece's edge, and the word itself far along.
    std::string line = std::string((1 << 20) - 3, 'x') + "foo" + std::string(1 << 20, 'y') + " foo" +
                       std::string(10, ' ') + "\nfoo\n";
    for (bool pattern : {false, true}) {
        if (pattern && !have_pcre2()) continue;
        for (u32 threads : {1u, 4u}) {
            std::vector<LineCol> want{{1, (1u << 21) + 2}, {2, 1}};
            EXPECT_EQ(search_text(line, pattern ? "fo+" : "foo", pattern, true, true, threads), want)
                << pattern << threads;
        }
    }
}

TEST(CaseFolding, EveryLettersCaseFoldsForLiteralsAndPatterns) {
    if (!have_pcre2()) GTEST_SKIP() << "built without PCRE2";
    struct Case {
        const char *text, *query;
        std::vector<LineCol> want;
    } cases[] = {
        // Cyrillic both ways, and beside ASCII.
        {"Привет, мир\nпока\nЭТО ПРИВЕТ\n", "привет", {{1, 1}, {3, 8}}},
        {"привет\n", "ПРИВЕТ", {{1, 1}}},
        // Greek: the final sigma and the accented capitals.
        {"ὁ σίσυφος\nΣΊΣΥΦΟΣ\nσισυφοσ\n", "ΣΊΣΥΦΟΣ", {{1, 5}, {2, 1}}},
        // Accented Latin, with ASCII letters and punctuation around it.
        {"le CAFÉ.\nCafé (x)\ncafe\n", "café", {{1, 4}, {2, 1}}},
        {"A (B) Ä\n", "(b) ä", {{1, 3}}},
        // Invalid bytes in the text are passed over; the line's match still counts.
        {"x\xff" "ÉTÉ\xC3\n\xC3\xA9t\xC3\n", "été", {{1, 3}}},
        // Letters of different lengths in UTF-8: the column is the match's byte start.
        {"xǅy ǆ\n", "ǄY", {{1, 2}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(search_text(c.text, c.query, false, false, false), c.want) << "literal " << c.query;
        // As a pattern: the query's punctuation escaped, in a group that
        // changes nothing.
        std::string pattern = "(?:";
        for (const char *q = c.query; *q; q++) {
            if (*q == '(' || *q == ')' || *q == '.') pattern += '\\';
            pattern += *q;
        }
        pattern += ")";
        EXPECT_EQ(search_text(c.text, pattern, true, false, false), c.want) << "pattern " << pattern;
        // With case respected, only the same letters match.
        EXPECT_TRUE(search_text(c.text, c.query, false, false, true).size() <= c.want.size()) << c.query;
    }
    // The same query respecting case finds only its own spelling.
    EXPECT_EQ(search_text("Привет\nпривет\n", "привет", false, false, true), (std::vector<LineCol>{{2, 1}}));
    // Whole words with folding.
    EXPECT_EQ(search_text("ПРИВЕТЫ привет\n", "Привет", false, true, false), (std::vector<LineCol>{{1, 16}}));
    // A query whose bytes are not UTF-8 is searched by its bytes.
    EXPECT_EQ(search_text("a\xff" "B\nA\xff" "b\n", "a\xff" "b", false, false, false),
              (std::vector<LineCol>{{1, 1}, {2, 1}}));
}

TEST(LongLinePatternThreads, AMatchLongerThanTheOverlapAcrossTwoPiecesIsFound) {
    if (!have_pcre2()) GTEST_SKIP() << "built without PCRE2";
    // A line over a megabyte whose match starts 5000 bytes before the first
    // piece ends and runs 8000 bytes into the next.
    const u64 block = 1 << 20;
    std::string head(block - 5000, 'x');
    std::string line = head + "<" + std::string(13000, 'a') + ">" + std::string(block, 'y') + "\nz <aa>\n";
    struct Case {
        const char *pattern;
        bool whole_word;
        std::vector<LineCol> want;
    } cases[] = {
        {"<a+>", false, {{1, head.size() + 1}, {2, 3}}},
        {"<a{9000,}>", false, {{1, head.size() + 1}}},
        {"x<a{13000}", false, {{1, head.size()}}},
        // Whole words: a neighbour of the match lies in the next piece.
        {"a{12000}", true, {}},
        {"x<a{13000}>y", true, {}},
        // The whole line of two megabytes is the match.
        {"x+<a{13000}>y+", true, {{1, 1}}},
    };
    for (const Case &c : cases)
        for (u32 threads : {1u, 4u})
            EXPECT_EQ(search_text(line, c.pattern, true, c.whole_word, true, threads), c.want) << c.pattern;
}

TEST(WholeWord, TheWordOptionAndWordBoundariesAgreeBeyondAscii) {
    if (!have_pcre2()) GTEST_SKIP() << "built without PCRE2";
    // Letters and decimal digits of other scripts beside the word, and
    // characters that are neither.
    std::string text = "\xC3\xA9" "foo\xC3\xA9\nfoo\xD9\xA3\n\xD0\xB6" "foo\n\xC4\xB1" "foo\n(foo)\nfoo\xE2\x80\xA6\n"
                       "\xC2\xA0" "foo\n";
    std::vector<LineCol> want{{5, 2}, {6, 1}, {7, 3}};
    EXPECT_EQ(search_text(text, "foo", false, true), want);
    EXPECT_EQ(search_text(text, "\\bfoo\\b", true, false), want);
    EXPECT_EQ(search_text(text, "fo+", true, true), want);
}

TEST(LongLinePattern, EndAssertionsAtAPieceEdgeAreDecidedByTheNextPiece) {
    if (!have_pcre2()) GTEST_SKIP() << "built without PCRE2";
    // Lines of 2^20 +- 8 and 2^21 + 8 bytes whose match ends right before,
    // at and right after a piece's edge (the read block, 2^20 bytes, and
    // twice that), the line going on or ending there. The reference is the
    // pattern over each whole line as one subject.
    const u64 block = 1 << 20;
    struct Case {
        const char *pattern, *inserted;
        bool whole_word;
    } cases[] = {
        {"X$", "X", false},       {"X\\z", "X", false},   {"X\\Z", "X", false}, {"X(?!.)", "X", false},
        {"foo\\b", "foo", false}, {"foo$", "foo", false}, {"fo+", "foo", true}, {"o\\b|X$", "X", false},
    };
    for (const Case &c : cases) {
        PatternError error;
        Pattern *p = pattern_compile(Str{strlen(c.pattern), c.pattern}, true, &error, c.whole_word);
        ASSERT_TRUE(p) << c.pattern;
        PatternWorker *w = pattern_worker_new();
        for (u64 len : {block - 8, block + 8, 2 * block + 8})
            for (u64 end : {block - 1, block, block + 1, 2 * block, len}) {
                if (end > len) continue;
                std::string line(len, 'a');
                line.replace(end - strlen(c.inserted), strlen(c.inserted), c.inserted);
                std::string text = line + "\nfoo X\n";
                std::vector<LineCol> want;
                u64 line_no = 1;
                for (std::string one : {line, std::string("foo X")}) {
                    one.append(FILE_PADDING, '\0');
                    u64 position, length;
                    if (pattern_first_match(p, w, (const u8 *)one.data(), one.size() - FILE_PADDING, &position, &length))
                        want.push_back({line_no, position + 1});
                    line_no++;
                }
                EXPECT_EQ(search_text(text, c.pattern, true, c.whole_word), want)
                    << c.pattern << " line of " << len << " bytes, match ending at " << end;
            }
        pattern_worker_free(w);
        pattern_free(p);
    }
}
