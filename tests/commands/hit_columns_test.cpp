// A hit's column counted in bytes, code points and UTF-16 units, from the
// hit's text and from the file, and the placeholders that carry them.
#include <gtest/gtest.h>

#include <string>

#include "commands/click_command.h"
#include "commands/hit_columns.h"
#include "core/text.h"
#include "test_support.h"

namespace {

// The hit of the first "needle" in a file of bytes: its line, byte column
// and offset as the search gives them, and its text (the line trimmed).
struct Found {
    SearchHit hit;
    std::string text;
    i64 match_in_text;
};
Found find_needle(const std::string &file) {
    Found f{};
    size_t at = file.find("needle");
    size_t line_start = file.rfind('\n', at);
    line_start = line_start == std::string::npos ? 0 : line_start + 1;
    // A UTF-8 mark is not part of the first line.
    if (line_start == 0 && file.rfind("\xEF\xBB\xBF", 0) == 0) line_start = 3;
    size_t line_end = file.find('\n', at);
    std::string line = file.substr(line_start, (line_end == std::string::npos ? file.size() : line_end) - line_start);
    size_t k = line.find_first_not_of(" \t");
    f.text = line.substr(k);
    f.match_in_text = (i64)(at - line_start - k);
    f.hit.line = 1;
    f.hit.column = (i32)(at - line_start + 1);
    f.hit.byte_offset = (i32)at;
    return f;
}

std::string utf16(const std::u16string &s, bool be) {
    std::string out = be ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : s) {
        char hi = (char)(u >> 8), lo = (char)(u & 0xFF);
        out += be ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

}  // namespace

TEST(HitColumns, TableOfLines) {
    struct Case {
        const char *what;
        std::string file;
        i32 byte, chars, utf16;
    } cases[] = {
        {"ASCII", "ab needle", 4, 4, 4},
        {"ASCII after trimmed tabs and spaces", "x\n\t  ab needle", 7, 7, 7},
        {"2-byte characters", "\xC3\xA9\xC3\xA9 needle", 6, 4, 4},
        {"3-byte characters", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9"
                              "\xE3\x83\x88 needle",
         26, 10, 10},
        {"4-byte characters count two UTF-16 units", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80 needle", 10, 4, 6},
        {"invalid bytes count one each", "\xFF\xE6\x97 \xC3\xA9 needle", 8, 7, 7},
        {"a line after a UTF-8 mark", "\xEF\xBB\xBF\xC3\xA9 needle", 4, 3, 3},
        {"the first byte of a line", "needle", 1, 1, 1},
    };
    for (const Case &c : cases) {
        Found f = find_needle(c.file);
        ASSERT_EQ(f.hit.column, c.byte) << c.what;
        HitColumns t = hit_columns_from_text(to_str(f.text), f.match_in_text, f.hit.column);
        HitColumns d = hit_columns_from_file((const u8 *)c.file.data(), c.file.size(), &f.hit);
        for (const HitColumns &got : {t, d}) {
            EXPECT_TRUE(got.known) << c.what;
            EXPECT_EQ(got.chars, c.chars) << c.what;
            EXPECT_EQ(got.utf16, c.utf16) << c.what;
        }
    }

    // A windowed long line: its start is not in the hit's text, only in the
    // file. 3,000 two-byte characters before the match.
    std::string longline;
    for (int i = 0; i < 3000; i++) longline += "\xC3\xA9";
    longline = "first\n" + longline + " needle and more";
    Found f = find_needle(longline);
    HitColumns d = hit_columns_from_file((const u8 *)longline.data(), longline.size(), &f.hit);
    EXPECT_TRUE(d.known);
    EXPECT_EQ(f.hit.column, 6002);
    EXPECT_EQ(d.chars, 3002);
    EXPECT_EQ(d.utf16, 3002);
    // The file changed since: a line feed now lies between, or the file is
    // shorter; the columns are not known and stay the byte column.
    std::string changed = longline;
    changed[changed.size() - 30] = '\n';
    HitColumns gone = hit_columns_from_file((const u8 *)changed.data(), changed.size(), &f.hit);
    EXPECT_FALSE(gone.known);
    EXPECT_EQ(gone.chars, 6002);
    EXPECT_FALSE(hit_columns_from_file((const u8 *)"short", 5, &f.hit).known);
    // A match the text does not hold where the column says.
    EXPECT_FALSE(hit_columns_from_text(STR_LIT("needle"), 3, 2).known);
    EXPECT_FALSE(hit_columns_from_text(STR_LIT("needle"), -1, 5).known);

    // UTF-16 files, both byte orders: the column counts the decoded UTF-8
    // bytes, the offset the file's bytes; the units are the file's own.
    for (bool be : {false, true}) {
        std::u16string text = u"first\n\u00e9\u65e5\U0001F600 needle";
        std::string file = utf16(text, be);
        SearchHit hit{};
        hit.line = 2;
        hit.column = 2 + 3 + 4 + 1 + 1;  // é, 日, 😀, space in UTF-8
        hit.byte_offset = (i32)(2 + 2 * text.find(u"needle"));
        HitColumns c = hit_columns_from_file((const u8 *)file.data(), file.size(), &hit);
        EXPECT_TRUE(c.known) << be;
        EXPECT_EQ(c.chars, 5) << be;
        EXPECT_EQ(c.utf16, 6) << be;
    }
}

TEST(HitColumns, PlaceholdersCarryEachUnit) {
    SearchFile file{STR_LIT("/src/"), STR_LIT("a.txt")};
    SearchHit hit{};
    hit.line = 3;
    hit.column = 26;
    HitColumns cols{true, 26, 10, 11};
    StrBuf b{};
    strbuf_set(&b, STR_LIT("{trwx_column} {trwx_char_column} {trwx_utf16_column} {trwx_char_column}{trwx_row}"));
    expand_click_command(&b, &file, &hit, false, &cols);
    EXPECT_EQ(from_str(strbuf_str(&b)), "26 10 11 103");
    // Not known: the byte column stands in.
    strbuf_set(&b, STR_LIT("{trwx_char_column}:{trwx_utf16_column}"));
    expand_click_command(&b, &file, &hit, false);
    EXPECT_EQ(from_str(strbuf_str(&b)), "26:26");
    os_free(b.data);
}
