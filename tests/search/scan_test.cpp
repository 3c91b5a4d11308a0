#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/os.h"
#include "core/text.h"
#include "search/file_scan.h"
#include "search/scan.h"
#include "test_support.h"

namespace {
// The text the file job keeps for a match in the line [start, end) of data,
// pushed as the job pushes it. *terminated: a NUL follows the text.
std::string engine_hit_text(const u8 *data, u64 start, u64 end, u64 match, u64 match_len, bool *terminated = nullptr) {
    HitList list{};
    std::string text;
    if (hit_list_push(&list, 1, 1, 0, data, start, end, match, match_len)) {
        hit_list_finish(&list);
        Str t = list.items[0].text;
        text = from_str(t);
        if (terminated) *terminated = !t.len || t.data[t.len] == 0;
    }
    hit_list_free(&list);
    return text;
}

struct Found {
    u64 position, line, column;
    std::string text;
    bool operator==(const Found &o) const {
        return position == o.position && line == o.line && column == o.column && text == o.text;
    }
};

u64 scanned_query_len;  // the query scan() passes, for the hit texts

void collect(void *context, const u8 *data, LineMatch m) {
    auto *out = (std::vector<Found> *)context;
    out->push_back({m.position, m.line, m.position - m.line_start + 1,
                    engine_hit_text(data, m.line_start, m.line_end, m.position, scanned_query_len)});
}

// The file's bytes followed by the zero padding the file reader gives.
std::vector<Found> scan(const std::string &bytes, std::string query, bool case_sensitive) {
    std::vector<u8> data(bytes.begin(), bytes.end());
    data.resize(bytes.size() + FILE_PADDING, 0);
    if (!case_sensitive)
        for (char &c : query) c = (char)ascii_fold((u8)c);
    std::vector<Found> out;
    scanned_query_len = query.size();
    scan_word_loop(data.data(), bytes.size(), to_str(query), case_sensitive, MatchReport{collect, &out});
    return out;
}

// The same, the slow and obvious way: per line, the leftmost match.
std::vector<Found> reference(const std::string &bytes, std::string query, bool case_sensitive) {
    std::vector<Found> out;
    auto fold = [&](char c) { return case_sensitive ? c : (char)ascii_fold((u8)c); };
    if (!case_sensitive)
        for (char &c : query) c = (char)ascii_fold((u8)c);
    u64 line = 1, start = 0;
    for (u64 p = 0; p < bytes.size(); p++) {
        bool match = p + query.size() <= bytes.size();
        for (u64 i = 0; match && i < query.size(); i++) match = fold(bytes[p + i]) == query[i];
        if (match) {
            u64 end = bytes.find('\n', p);
            if (end == std::string::npos) end = bytes.size();
            std::vector<u8> d(bytes.begin(), bytes.end());
            d.resize(bytes.size() + 1);
            out.push_back({p, line, p - start + 1, engine_hit_text(d.data(), start, end, p, query.size())});
            p = end;
            line++;
            start = end + 1;
        } else if (bytes[p] == '\n') {
            line++;
            start = p + 1;
        }
    }
    return out;
}
}  // namespace

TEST(WordLoopScanner, EdgeCasesOfLinesColumnsAndTexts) {
    struct Case {
        const char *what;
        std::string bytes, query;
        bool case_sensitive;
        std::vector<Found> expected;
    };
    std::string long_line = std::string(1499, 'x') + "needle" + std::string(495, 'y');
    const Case cases[] = {
        {"whole file is the query", "abc", "abc", true, {{0, 1, 1, "abc"}}},
        {"match ends at the last byte, no final LF", "one\ntwo end", "end", true, {{8, 2, 5, "two end"}}},
        {"leftmost of two on a line", "xfoo foo\n", "foo", true, {{1, 1, 2, "xfoo foo"}}},
        {"lines 2 and 4", "a\nfoo\nb\nfoo\n", "foo", true, {{2, 2, 1, "foo"}, {8, 4, 1, "foo"}}},
        {"CR LF line ends", "a\r\nb\r\nc foo\r\n", "foo", true, {{8, 3, 3, "c foo"}}},
        {"tabs become spaces, column counts untrimmed bytes", "\t\tfoo bar  ", "bar", true, {{6, 1, 7, "foo bar"}}},
        {"2000-byte line, match past 512 bytes: a window from 64 bytes before it", long_line, "needle", true,
         {{1499, 1, 1500, "\xE2\x80\xA6" + long_line.substr(1499 - 64, 509)}}},
        {"2000-byte line, match inside the first 512 bytes: its start", "  " + long_line.substr(1000), "needle",
         true, {{501, 1, 502, long_line.substr(1000, 512)}}},
        {"query longer than the file", "ab", "abc", true, {}},
        {"case respected: upper-case query misses lower case", "hello world", "World", true, {}},
        {"case ignored: any mix matches", "HeLLo\nhello\nHELLO", "hElLo", false,
         {{0, 1, 1, "HeLLo"}, {6, 2, 1, "hello"}, {12, 3, 1, "HELLO"}}},
        {"case ignored: bracket", "a[b\n{b", "[B", false, {{1, 1, 2, "a[b"}}},
        {"case ignored: underscore is not DEL", "x_y\n\x7fy", "_Y", false, {{1, 1, 2, "x_y"}}},
        {"case ignored: at sign is not backquote", "`a\n@a", "@A", false, {{3, 2, 1, "@a"}}},
        {"case ignored: high bytes compare exactly", "\xc3\xa9t\xc3\xa9\n\xc3\x89t\xc3\x89", "\xc3\xa9T", false,
         {{0, 1, 1, "\xc3\xa9t\xc3\xa9"}}},
        {"e acute does not match E acute", "\xc3\x89", "\xc3\xa9", false, {}},
        {"match across the 8-byte boundary", "1234567ab\n", "ab", true, {{7, 1, 8, "1234567ab"}}},
        {"match right after a line feed inside a word", "abcdef\nxz", "xz", true, {{7, 2, 1, "xz"}}},
        {"line of blanks around the match trims to it", "  \t q \r\n", "q", true, {{4, 1, 5, "q"}}},
        {"zero bytes in the file do not stop the scan", std::string("a\0b\0q", 5), "q", true,
         {{4, 1, 5, std::string("a\0b\0q", 5)}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(scan(c.bytes, c.query, c.case_sensitive), c.expected) << c.what;
    }
}

TEST(WordLoopScanner, AgreesWithAByteByByteSearchOnRandomText) {
    std::mt19937 rng(1234);
    const char alphabet[] = {'a', 'b', 'A', 'B', '\n', '\r', '\t', ' ', '\0', '\xe9'};
    for (int round = 0; round < 3000; round++) {
        std::string bytes(rng() % 80, ' ');
        for (char &c : bytes) c = alphabet[rng() % sizeof(alphabet)];
        std::string query(1 + rng() % 3, ' ');
        for (char &c : query) c = alphabet[rng() % 4];
        bool cs = rng() % 2;
        ASSERT_EQ(scan(bytes, query, cs), reference(bytes, query, cs))
            << "round " << round << " query " << query << " case " << cs;
    }
}

TEST(HitText, TrimsCutsAndReplacesTabs) {
    struct Case {
        std::string line, expected;
    };
    const Case cases[] = {
        {"  \t\r\n", ""},
        {"", ""},
        {"\tx\ty\t", "x y"},
        {std::string(600, 'z'), std::string(512, 'z')},
        {" " + std::string(511, 'a') + "\t\t", std::string(511, 'a')},
        {std::string(511, 'a') + "\tb", std::string(511, 'a') + " "},
        // The cut at 512 bytes backs up to the start of a code point it
        // would split (e with acute: 2 bytes, a CJK character: 3, an emoji:
        // 4), and stays where it is beside whole or invalid bytes.
        {std::string(511, 'a') + "\xC3\xA9z", std::string(511, 'a')},
        {std::string(510, 'a') + "\xC3\xA9z", std::string(510, 'a') + "\xC3\xA9"},
        {std::string(510, 'a') + "\xE6\x97\xA5z", std::string(510, 'a')},
        {std::string(511, 'a') + "\xF0\x9F\x98\x80", std::string(511, 'a')},
        {std::string(509, 'a') + "\xF0\x9F\x98\x80", std::string(509, 'a')},
        {std::string(511, 'a') + "\xA9\xA9z", std::string(511, 'a') + "\xA9"},
        {std::string(511, 'a') + "\xE6\x97z", std::string(511, 'a') + "\xE6"},
    };
    for (const Case &c : cases) {
        std::vector<u8> d(c.line.begin(), c.line.end());
        d.push_back(0);
        bool terminated = false;
        std::string t = engine_hit_text(d.data(), 0, c.line.size(), 0, 0, &terminated);
        EXPECT_EQ(t, c.expected) << c.line;
        EXPECT_TRUE(terminated) << c.line;
    }
}

// A match that does not end within the trimmed line's first 512 bytes is
// shown in a window: the cut mark, then from 64 bytes before the match (at
// a code point's start) for at most 509 bytes, never ending inside a code
// point, trailing whitespace trimmed where the line ends.
TEST(HitText, AMatchPastTheCutIsShownInAWindow) {
    const std::string mark = "\xE2\x80\xA6", a600(600, 'a');
    struct Case {
        const char *what;
        std::string line;
        u64 match, match_len;
        std::string expected;
    };
    const std::string e = "\xC3\xA9";
    const Case cases[] = {
        {"match ending at byte 512: no window", a600, 506, 6, std::string(512, 'a')},
        {"match ending at byte 513: a window", a600, 507, 6, mark + std::string(157, 'a')},
        {"leading whitespace does not count", "   " + a600, 509, 6, std::string(512, 'a')},
        {"window at the line's end, trailing blanks trimmed", a600 + "needle \t ", 600, 6,
         mark + std::string(64, 'a') + "needle"},
        {"window cut to 509 bytes", a600 + "needle" + std::string(600, 'b'), 600, 6,
         mark + std::string(64, 'a') + "needle" + std::string(439, 'b')},
        {"window starts at a code point", std::string(500, 'a') + std::string(50, 'x') + e + std::string(20, 'y') +
                                              "needle",
         572, 6, mark + std::string(42, 'x') + e + std::string(20, 'y') + "needle"},
        {"window start inside a character moves to the next one",
         std::string(600, 'a') + e + std::string(63, 'y') + "needle", 665, 6,
         mark + std::string(63, 'y') + "needle"},
        {"window end never splits a character", a600 + "needle" + std::string(438, 'b') + e + "zz", 600, 6,
         mark + std::string(64, 'a') + "needle" + std::string(438, 'b')},
        {"a match running into trailing blanks is inside the text", std::string(507, 'a') + "foo   ", 507, 4,
         std::string(507, 'a') + "foo"},
    };
    for (const Case &c : cases) {
        std::vector<u8> d(c.line.begin(), c.line.end());
        d.push_back(0);
        std::string t = engine_hit_text(d.data(), 0, c.line.size(), c.match, c.match_len);
        EXPECT_EQ(t, c.expected) << c.what;
        EXPECT_LE(t.size(), (u64)HIT_TEXT_MAX) << c.what;
    }
}
