// A request's text modes through the search thread: ignore files respected
// or not, UTF-16 and UTF-8-marked files decoded for matching, and the three
// ways binary files show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "search/search_test_support.h"

namespace {

std::vector<std::string> files_with_hits(const Results &r) {
    std::vector<std::string> out;
    for (const HitRecord &h : r.hits)
        if (h.header) out.push_back(r.files[(size_t)h.file].path());
    std::sort(out.begin(), out.end());
    return out;
}

std::string utf16(const std::u16string &text, bool big_endian) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
        char hi = (char)(u >> 8), lo = (char)(u & 0xFF);
        out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}
}  // namespace

TEST(SearchModesThreads, IgnoreFilesHiddenNamesAndGitLeftOutWhenRespected) {
    TempDir d;
    d.mkdir(".git");
    d.write(".git/config", "needle");
    d.write(".gitignore", "*.log\nbuild/\n");
    d.write("a.txt", "needle");
    d.write("b.log", "needle");
    d.write("build/c.txt", "needle");
    d.write(".hidden", "needle");
    d.write("sub/.gitignore", "!keep.log\n");
    d.write("sub/keep.log", "needle");
    d.write("sub/.ignore", "*.txt\n");
    d.write("sub/d.txt", "needle");
    std::string r = d.path();
    RequestFields req{Focus::query, r, "needle"};
    req.modes.respect_ignore = true;
    EXPECT_EQ(files_with_hits(run_request(req)), (std::vector<std::string>{r + "a.txt", r + "sub/keep.log"}));
    req.modes.respect_ignore = false;
    EXPECT_EQ(files_with_hits(run_request(req)),
              (std::vector<std::string>{r + ".git/config", r + ".hidden", r + "a.txt", r + "b.log", r + "build/c.txt",
                                        r + "sub/d.txt", r + "sub/keep.log"}));
}

TEST(SearchModesThreads, Utf16FilesMatchAtDecodedLinesAndColumnsWithFileOffsets) {
    // Line 2: the match after three ASCII bytes; line 3 after two CJK code
    // points; line 4 after a surrogate pair. CRLF line ends.
    std::u16string text = u"alpha\r\n  x needle\r\n\u65e5\u672c needle\r\n\U0001F600NEEDLE\r\n";
    struct Want {
        int line, column, byte_offset;
        std::string text;
    };
    const Want want[] = {
        {2, 5, 2 + 14 + 8, "x needle"},
        {3, 8, 2 + 14 + 24 + 6, "\xE6\x97\xA5\xE6\x9C\xAC needle"},
        {4, 5, 2 + 14 + 24 + 22 + 4, "\xF0\x9F\x98\x80NEEDLE"},
    };
    for (bool be : {false, true}) {
        TempDir d;
        d.write("u16.txt", utf16(text, be));
        std::vector<HitRecord> hits = run_request(caseless({Focus::query, d.path(), "needle"})).line_hits();
        ASSERT_EQ(hits.size(), ARRAY_COUNT(want)) << (be ? "BE" : "LE");
        for (size_t i = 0; i < hits.size(); i++) {
            EXPECT_EQ(hits[i].line, want[i].line) << i << (be ? " BE" : " LE");
            EXPECT_EQ(hits[i].column, want[i].column) << i << (be ? " BE" : " LE");
            EXPECT_EQ(hits[i].byte_offset, want[i].byte_offset) << i << (be ? " BE" : " LE");
            EXPECT_EQ(hits[i].text, want[i].text) << i << (be ? " BE" : " LE");
        }
    }
}

TEST(SearchModesThreads, Utf8MarkIsNotPartOfTheFirstLine) {
    TempDir d;
    d.write("bom.txt", "\xEF\xBB\xBFneedle first\nsecond needle");
    d.write("plain.txt", "\xFF\xFE");  // a mark and nothing after it
    std::vector<HitRecord> hits = run_request({Focus::query, d.path(), "needle"}).line_hits();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].line, 1);
    EXPECT_EQ(hits[0].column, 1);
    EXPECT_EQ(hits[0].byte_offset, 3);
    EXPECT_EQ(hits[0].text, "needle first");
    EXPECT_EQ(hits[1].line, 2);
    EXPECT_EQ(hits[1].column, 8);
    EXPECT_EQ(hits[1].byte_offset, 3 + 13 + 7);
}

TEST(SearchModesThreads, BinaryFilesShowOneRowTheirLinesOrNothing) {
    TempDir d;
    d.write("data.bin", std::string("abc\0def needle\nneedle again\n", 29));
    // A NUL past the first 8 KiB does not make a file binary.
    d.write("late.txt", "needle\n" + std::string(9000, 'x') + std::string(1, '\0'));
    struct Case {
        BinaryFiles mode;
        std::vector<std::string> texts;  // data.bin's rows
    };
    const Case cases[] = {
        {BINARY_SUMMARY, {"binary file matches at byte 8"}},
        {BINARY_TEXT, {std::string("abc\0def needle", 14), "needle again"}},
        {BINARY_SKIP, {}},
    };
    for (const Case &c : cases) {
        RequestFields req{Focus::query, d.path(), "needle"};
        req.settings.binary_files = c.mode;
        Results r = run_request(req);
        std::vector<std::string> texts;
        int late = 0;
        for (const HitRecord &h : r.line_hits()) {
            if (r.files[(size_t)h.file].name == "late.txt") {
                late++;
                continue;
            }
            texts.push_back(h.text);
            if (c.mode == BINARY_SUMMARY) {
                EXPECT_EQ(h.line, 1);
                EXPECT_EQ(h.column, 9);
                EXPECT_EQ(h.byte_offset, 8);
            }
        }
        EXPECT_EQ(texts, c.texts) << c.mode;
        EXPECT_EQ(late, 1) << c.mode;
    }
}

TEST(SearchModesThreads, FilesLargerThanAReadBlockKeepTheirNumbers) {
    // Well past one read block (1 MiB) each: the decoded UTF-16 file (read
    // whole, and past the 4 MiB a read buffer keeps), a UTF-8-marked file
    // read in blocks, and a binary file matching late.
    const int lines = 250000;  // 10 bytes a line, 20 in UTF-16
    std::u16string u;
    std::string marked = "\xEF\xBB\xBF", binary = std::string(1, '\0');
    for (int i = 0; i < lines; i++) {
        u += u"line-text\n";
        marked += "line-text\n";
        binary += "line-text\n";
    }
    u += u"\u00e9 needle";
    marked += "\xC3\xA9 needle";
    binary += "needle";
    TempDir d;
    d.write("u16le.txt", utf16(u, false));
    d.write("marked.txt", marked);
    d.write("data.bin", binary);
    Results r = run_request({Focus::query, d.path(), "needle"});
    std::vector<HitRecord> hits = r.line_hits();
    ASSERT_EQ(hits.size(), 3u);
    for (const HitRecord &h : hits) {
        std::string name = r.files[(size_t)h.file].name;
        EXPECT_EQ(h.line, lines + 1) << name;
        if (name == "u16le.txt") {
            EXPECT_EQ(h.column, 4);
            EXPECT_EQ(h.byte_offset, 2 + lines * 20 + 4);
            EXPECT_EQ(h.text, "\xC3\xA9 needle");
        } else if (name == "marked.txt") {
            EXPECT_EQ(h.column, 4);
            EXPECT_EQ(h.byte_offset, 3 + lines * 10 + 3);
        } else {
            EXPECT_EQ(h.column, 1);
            EXPECT_EQ(h.byte_offset, 1 + lines * 10);
            EXPECT_EQ(h.text, "binary file matches at byte " + std::to_string(1 + lines * 10));
        }
    }
}
