// The fast scanner (the form this processor gets, and the SSE2 and portable
// forms) against the word loop: the same matches (position, line, line
// start, line end) on random and real inputs, both case modes, every
// alignment of the data and matches running up to the end of the file. The
// scanner over several literals against a plain loop over each line's
// positions, in the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/os.h"
#include "search/fast_scan.h"
#include "search/scan.h"

namespace {

struct Found {
    u64 position, line, line_start, line_end;
    bool operator==(const Found &o) const {
        return position == o.position && line == o.line && line_start == o.line_start && line_end == o.line_end;
    }
};

std::ostream &operator<<(std::ostream &os, const Found &f) {
    return os << "{pos " << f.position << " line " << f.line << " start " << f.line_start << " end " << f.line_end << "}";
}

void collect(void *context, const u8 *, LineMatch m) {
    ((std::vector<Found> *)context)->push_back(Found{m.position, m.line, m.line_start, m.line_end});
}

typedef void (*ScanFn)(const u8 *, u64, Str, bool, MatchReport);

// The bytes at the given misalignment inside a block, followed by the zero
// padding a file read gives.
struct Placed {
    std::vector<u8> block;
    const u8 *data;
};

Placed place(const std::string &bytes, u64 alignment) {
    Placed p;
    p.block.assign(alignment + bytes.size() + FILE_PADDING + 16, 0);
    // The block's own start is 16-byte aligned by the allocator; shift from it.
    memcpy(p.block.data() + alignment, bytes.data(), bytes.size());
    p.data = p.block.data() + alignment;
    return p;
}

std::vector<Found> run(ScanFn scan, const Placed &p, u64 size, const std::string &query, bool case_sensitive) {
    std::vector<Found> found;
    scan(p.data, size, Str{query.size(), query.data()}, case_sensitive, MatchReport{collect, &found});
    return found;
}

std::string fold_query(std::string q) {
    for (char &c : q) c = (char)ascii_fold((u8)c);
    return q;
}

// Every scanner finds what the word loop finds.
void expect_same(const std::string &bytes, const std::string &raw_query, bool case_sensitive, u64 alignment) {
    std::string query = case_sensitive ? raw_query : fold_query(raw_query);
    Placed p = place(bytes, alignment);
    std::vector<Found> want = run(scan_word_loop, p, bytes.size(), query, case_sensitive);
    std::vector<Found> fast = run(fast_scan, p, bytes.size(), query, case_sensitive);
    std::vector<Found> sse2 = run(fast_scan_sse2, p, bytes.size(), query, case_sensitive);
    std::vector<Found> portable = run(fast_scan_portable, p, bytes.size(), query, case_sensitive);
    ASSERT_EQ(want, fast) << "query '" << raw_query << "' case " << case_sensitive << " alignment " << alignment
                          << " size " << bytes.size();
    ASSERT_EQ(want, sse2) << "query '" << raw_query << "' case " << case_sensitive << " alignment " << alignment
                          << " size " << bytes.size();
    ASSERT_EQ(want, portable) << "query '" << raw_query << "' case " << case_sensitive << " alignment " << alignment
                              << " size " << bytes.size();
}

// Several literals: each line's leftmost position where any of them starts,
// by looking at every position.
std::vector<Found> multi_reference(const std::string &bytes, const std::vector<std::string> &literals,
                                   bool case_sensitive) {
    std::vector<Found> found;
    u64 line = 1, start = 0;
    while (start <= bytes.size()) {
        u64 end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        bool hit = false;
        for (u64 p = start; p < bytes.size() && p <= end && !hit; p++)
            for (const std::string &l : literals) {
                if (l.empty() || l.find('\n') != std::string::npos || p + l.size() > bytes.size()) continue;
                bool same = true;
                for (u64 i = 0; i < l.size() && same; i++) {
                    u8 c = (u8)bytes[p + i];
                    same = (case_sensitive ? c : ascii_fold(c)) == (u8)l[i];
                }
                if (same) {
                    found.push_back(Found{p, line, start, end});
                    hit = true;
                    break;
                }
            }
        if (end == bytes.size()) break;
        start = end + 1;
        line++;
    }
    return found;
}

typedef void (*MultiScanFn)(const u8 *, u64, const Str *, u32, bool, MatchReport);

// Every form of the scanner over several literals finds what the plain loop
// finds.
void expect_same_multi(const std::string &bytes, const std::vector<std::string> &raw, bool case_sensitive,
                       u64 alignment) {
    std::vector<std::string> literals;
    std::vector<Str> strs;
    for (const std::string &l : raw) literals.push_back(case_sensitive ? l : fold_query(l));
    for (const std::string &l : literals) strs.push_back(Str{l.size(), l.data()});
    Placed p = place(bytes, alignment);
    std::vector<Found> want = multi_reference(bytes, literals, case_sensitive);
    std::string names;
    for (const std::string &l : raw) names += "'" + l + "' ";
    const struct {
        MultiScanFn fn;
        const char *name;
    } forms[] = {{fast_scan_multi, "chosen"}, {fast_scan_multi_sse2, "sse2"}, {fast_scan_multi_portable, "portable"}};
    for (const auto &form : forms) {
        std::vector<Found> got;
        form.fn(p.data, bytes.size(), strs.data(), (u32)strs.size(), case_sensitive, MatchReport{collect, &got});
        ASSERT_EQ(want, got) << form.name << " literals " << names << "case " << case_sensitive << " alignment "
                             << alignment << " size " << bytes.size();
    }
}

}  // namespace

TEST(FastScan, TableOfCasesMatchesTheWordLoop) {
    struct Case {
        const char *text;
        const char *query;
    } cases[] = {
        {"abc", "abc"},                          // the whole file is the query
        {"xx\nfoo abc", "abc"},                  // match ends at the last byte, no final LF
        {"abc abc\nx\nabc\n", "abc"},            // twice on a line: leftmost only
        {"a\r\nb\r\nabc\r\n", "abc"},            // CR LF ends
        {"\t\tfoo bar  \n", "bar"},              // column 7
        {"ABC abc AbC\n", "aBc"},                // both cases
        {"[x _y @z \x80w\n", "[x"},
        {"[x _y @z \x80w\n", "_y"},
        {"[x _y @z \x80w\n", "@z"},
        {"[x _y @z \x80w\n", "\x80w"},
        {"{x `y\n", "[x"},                       // | 0x20 of [ is {, but no match
        {"\xc3\xa9t\xc3\xa9 \xc3\x89T\xc3\x89\n", "\xc3\xa9t"},
        {"a\nb\nc\n", "\n"},                     // a query starting with LF never matches
        {"ab\ncd\nab\ncd", "b\nc"},              // a query holding a LF
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "aa"},
        {"short", "longer than the file"},
        {"", "a"},
        {"x", "x"},
        {"eeeeeeeeee extern eeeeeee\nEXTERN\n", "extern"},
    };
    for (const Case &c : cases)
        for (bool cs : {true, false})
            for (u64 a = 0; a < 16; a++) expect_same(c.text, c.query, cs, a);
}

TEST(FastScan, SeveralLiteralsMatchThePlainLoop) {
    struct Case {
        std::string text;
        std::vector<std::string> literals;
    } cases[] = {
        {"ERR_SYS x\nnone\nLINK_REQ_RST CFG_BME_EVT\n", {"ERR_SYS", "PME_TURN_OFF", "LINK_REQ_RST", "CFG_BME_EVT"}},
        {"b a\nab\nba", {"a", "b"}},                     // the leftmost of either, once a line
        {"xx foobar\n", {"foobar", "bar", "oob"}},        // overlapping literals: the earliest start
        {"abc", {"abc", "abcd"}},                          // the longer runs past the file's end
        {"abc\nabcd", {"abcd", "zz"}},
        {"ERR_sys\nerr_SYS\n", {"ERR_SYS"}},
        {"a\nb\nc\n", {"\n", "a\nb", "c"}},               // literals holding a line feed never match
        {"", {"a", "bb"}},
        {"x", {"x", "long literal not in the file"}},
        {std::string(200, 'e') + "\n" + std::string(130, 'e') + "Extern", {"extern", "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEX"}},
        {"a1 a2 a3 a4 a5 a6 a7 a8\n", {"a8", "a7", "a6", "a5", "a4", "a3", "a2", "a1"}},
    };
    for (const Case &c : cases)
        for (bool cs : {true, false})
            for (u64 a = 0; a < 16; a++) {
                expect_same_multi(c.text, c.literals, cs, a);
                if (HasFatalFailure()) return;
            }
}

TEST(FastScan, KnownHitsOfTheTable) {
    // The reference itself, checked once on the cases whose numbers are known.
    std::string text = "\t\tfoo bar  \nx\nbar";
    Placed p = place(text, 0);
    std::vector<Found> got = run(fast_scan, p, text.size(), "bar", true);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (Found{6, 1, 0, 11}));
    EXPECT_EQ(got[1], (Found{14, 3, 14, 17}));
}

TEST(FastScan, RandomInputsMatchTheWordLoop) {
    std::mt19937_64 rng(12345);
    const std::string alphabet = std::string("aAbBeE\n\n\r\t [{@`_\x80\xc3") + std::string(1, '\0');
    for (int round = 0; round < 3000; round++) {
        u64 size = rng() % (round < 2000 ? 80 : 700);
        std::string text;
        for (u64 i = 0; i < size; i++) text.push_back(alphabet[rng() % alphabet.size()]);
        u64 qlen = 1 + rng() % 5;
        std::string query;
        if (size >= qlen && rng() % 2) {
            query = text.substr(rng() % (size - qlen + 1), qlen);  // one that occurs
        } else {
            for (u64 i = 0; i < qlen; i++) query.push_back(alphabet[rng() % alphabet.size()]);
        }
        bool cs = rng() % 2;
        expect_same(text, query, cs, rng() % 16);
        // Several literals, some taken from the text, of lengths up to 80 so
        // that the farthest anchors reach past the vector loads' span.
        std::vector<std::string> literals{query};
        for (u64 n = rng() % 8; n > 0; n--) {
            u64 len = 1 + (rng() % 8 ? rng() % 5 : rng() % 80);
            if (size >= len && rng() % 2) {
                literals.push_back(text.substr(rng() % (size - len + 1), len));
            } else {
                std::string l;
                for (u64 i = 0; i < len; i++) l.push_back(alphabet[rng() % alphabet.size()]);
                literals.push_back(l);
            }
        }
        expect_same_multi(text, literals, cs, rng() % 16);
        if (HasFatalFailure()) return;
    }
}

TEST(FastScan, EveryAlignmentAndFileEnd) {
    // The query placed at every position near the end of files of every
    // length up to 48 bytes, at every alignment.
    const std::string query = "Extern";
    for (u64 size = 0; size <= 48; size++)
        for (u64 at = 0; at + query.size() <= size; at++) {
            std::string text(size, 'e');
            if (size > 10) text[size / 3] = '\n';
            text.replace(at, query.size(), query);
            for (u64 a = 0; a < 16; a++)
                for (bool cs : {true, false}) {
                    expect_same(text, query, cs, a);
                    expect_same(text, "e", cs, a);
                    expect_same(text, "ern", cs, a);
                    if (HasFatalFailure()) return;
                }
        }
}

TEST(FastScan, RealSourceFilesMatchTheWordLoop) {
    namespace fs = std::filesystem;
    const char *queries[] = {"return", "e", "include", "#include", "Str", "str", "u64 ", "{", "\t", "  ", "static const", "ZZZ_none"};
    int files = 0;
    for (const auto &entry : fs::recursive_directory_iterator(std::string(TRAWLIX_SOURCE_DIR) + "/src")) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        for (const char *q : queries)
            for (bool cs : {true, false}) {
                expect_same(text, q, cs, files % 16);
                if (HasFatalFailure()) return;
            }
        for (bool cs : {true, false}) {
            expect_same_multi(text, {"return", "static const", "#include", "ZZZ_none"}, cs, files % 16);
            expect_same_multi(text, {"u64", "Str", "{"}, cs, files % 16);
            if (HasFatalFailure()) return;
        }
        files++;
    }
    EXPECT_GT(files, 10);
}

TEST(FastScan, CountsLineFeeds) {
    std::mt19937_64 rng(7);
    for (u64 n : {0ull, 1ull, 15ull, 16ull, 17ull, 63ull, 64ull, 65ull, 80ull, 255ull * 16, 255ull * 16 + 1, 255ull * 64,
                  255ull * 64 + 17, 10000ull, 70000ull}) {
        std::string text;
        u64 want = 0;
        for (u64 i = 0; i < n; i++) {
            char c = rng() % 3 ? 'x' : '\n';
            want += c == '\n';
            text.push_back(c);
        }
        // All line feeds: the per-lane counters must not overflow.
        std::string all(n, '\n');
        EXPECT_EQ(count_line_feeds((const u8 *)text.data(), n), want) << n;
        EXPECT_EQ(count_line_feeds((const u8 *)all.data(), n), n) << n;
    }
}
