#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/arena.h"
#include "core/path_text.h"
#include "core/text.h"
#include "platform/os.h"
#include "test_support.h"

TEST(StrBuf, InsertIntAndEdits) {
    StrBuf b = strbuf_from_str(STR_LIT("ab"));
    strbuf_insert_int(&b, 1, -42);
    EXPECT_EQ(from_str(strbuf_str(&b)), "a-42b");
    strbuf_insert_int(&b, 0, 0);
    EXPECT_EQ(from_str(strbuf_str(&b)), "0a-42b");
    strbuf_insert(&b, 100, 2, "zz");
    EXPECT_EQ(from_str(strbuf_str(&b)), "0a-42bzz");
    strbuf_insert(&b, 0, 0, "q");
    strbuf_append(&b, 0, "q");
    EXPECT_EQ(b.len, 8u);
    // Inserting a part of the buffer into itself, across a growth.
    strbuf_insert(&b, 1, b.len, b.data);
    EXPECT_EQ(from_str(strbuf_str(&b)), "00a-42bzza-42bzz");
    EXPECT_EQ(b.data[b.len], 0);
    strbuf_set(&b, STR_LIT("xy"));
    EXPECT_EQ(from_str(strbuf_str(&b)), "xy");
    EXPECT_EQ(b.data[2], 0);
    os_free(b.data);
}

TEST(StrBuf, FromStrCapacity) {
    struct Case {
        std::string text;
        u64 cap;
    } cases[] = {{"", 8}, {"12345678", 8}, {"123456789", 16}, {std::string(33, 'x'), 64}};
    for (const Case &c : cases) {
        StrBuf b = strbuf_from_str(to_str(c.text));
        EXPECT_EQ(b.cap, c.cap) << c.text;
        EXPECT_EQ(b.len, c.text.size());
        EXPECT_EQ(b.data[b.len], 0);
        os_free(b.data);
    }
}

TEST(JoinTexts, JoinsIntoFrameArenaWithNul) {
    Str list[] = {STR_LIT("C:/tools/"), STR_LIT("settings.txt"), Str{0, nullptr}};
    Str j = join_texts(list);
    EXPECT_EQ(from_str(j), "C:/tools/settings.txt");
    EXPECT_EQ(j.data[j.len], 0);
    Str none[] = {Str{0, nullptr}};
    Str e = join_texts(none);
    EXPECT_EQ(e.len, 0u);
    ASSERT_NE(e.data, nullptr);
    EXPECT_EQ(e.data[0], 0);
    Str c = arena_copy(&search_arena, STR_LIT("abc"));
    EXPECT_EQ(from_str(c), "abc");
    EXPECT_EQ(c.data[3], 0);
}

TEST(JoinTexts, ExhaustedArenaGivesEmptyNullText) {
    Arena small;
    ASSERT_TRUE(arena_init(&small, os_page_size(), os_page_size()));
    std::string big(os_page_size(), 'x');
    Str list[] = {to_str(big), Str{0, nullptr}};
    Str j = arena_join_texts(&small, list);
    EXPECT_EQ(j.len, 0u);
    EXPECT_EQ(j.data, nullptr);
}

TEST(CleanPathText, FlagsAndOrder) {
    struct Case {
        std::string in;
        bool keep_slash, keep_space;
        std::string out;
    } cases[] = {
        {"  C:\\src\\", true, false, "C:/src/"},
        {"  C:\\src\\", false, false, "C:/src"},
        {"    ", false, false, ""},
        {"", true, true, ""},
        {"a/ ", false, false, "a"},      // space then slash both go
        {"a /", false, false, "a "},     // only the slash goes
        {"a\t\"b\"\r\n", true, true, "a  b   "},
        {"x// ", true, true, "x// "},
        {"x//", false, true, "x"},
    };
    for (const Case &c : cases) {
        std::string buf = c.in;
        Str r = clean_path_text(buf.data(), buf.size(), c.keep_slash, c.keep_space);
        EXPECT_EQ(from_str(r), c.out) << "[" << c.in << "]";
    }
}

TEST(ParseReal, Examples) {
    struct Case {
        const char *in;
        f64 out;
    } cases[] = {
        {"", 0},       {"1.25", 1.25},  {"0.850", 0.85}, {"1_000.5", 1000.5}, {"2.5x7", 2.5},
        {"-.5", -0.5}, {"abc", 0},      {"3.", 3},       {"1.000", 1},        {"12", 12},
        {"7x.5", 7},   {"0.1_5", 0.15}, {"-3", -3},
    };
    for (const Case &c : cases) EXPECT_DOUBLE_EQ(parse_real(str_cstr(c.in)), c.out) << c.in;
    f64 neg_zero = parse_real(STR_LIT("-"));
    EXPECT_EQ(neg_zero, 0.0);
    EXPECT_TRUE(std::signbit(neg_zero));
}

// One reading of a size for the settings file and the scan tool: the value
// both take, and whether the whole text was a size (the command line
// refuses what the settings file steps over).
TEST(ParseByteSize, ValuesAndWhetherTheTextWasExact) {
    struct Case {
        const char *in;
        i64 value;
        bool exact;
    } cases[] = {
        {"10000", 10000, true},
        {"10M", 10000000, true},
        {"10m", 10000000, true},
        {"64kb", 64000, true},
        {"1G 500M", 1500000000, true},
        {"2T", 2000000000000, true},
        {"1 K", 1000, true},
        {"0", 0, true},
        {"-5", -5, true},
        {"99999999999999999999T", INT64_MAX, true},
        {"10Q", 10, false},
        {"10M junk", 10000000, false},
        {"", 0, false},
        {"abc", 0, false},
        {"-", 0, false},
        {" 10", 0, false},
    };
    for (const Case &c : cases) {
        bool exact = !c.exact;
        EXPECT_EQ(parse_byte_size(str_cstr(c.in), &exact), c.value) << c.in;
        EXPECT_EQ(exact, c.exact) << c.in;
        EXPECT_EQ(parse_byte_size(str_cstr(c.in)), c.value) << c.in;
    }
}

TEST(Utf8Step, LeadBytes) {
    struct Case {
        u8 b;
        u32 n;
    } cases[] = {{0x41, 1}, {0x80, 1}, {0xBF, 1}, {0xC3, 2}, {0xE2, 3}, {0xF0, 4},
                 {0xF8, 5}, {0xFC, 6}, {0xFE, 7}, {0xFF, 8}};
    for (const Case &c : cases) EXPECT_EQ(utf8_step(c.b), c.n) << (int)c.b;
}

TEST(Whitespace, OnlyFourBytes) {
    for (int c = 0; c < 256; c++) {
        bool expect = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        EXPECT_EQ(is_whitespace((u8)c), expect) << c;
        u8 folded = ascii_fold((u8)c);
        EXPECT_EQ(folded, (c >= 'A' && c <= 'Z') ? c + 32 : c);
    }
}

TEST(CutToFolder, KeepsTheFolderWithOneTrailingSlash) {
    struct Case {
        const char *path, *folder;
    } cases[] = {
        {"/usr/local/bin/trawlix", "/usr/local/bin/"},
        {"/a/b//x", "/a/b/"},
        {"/trawlix", "/"},
        {"//trawlix", "/"},
        {"C:/Tools/trawlix.exe", "C:/Tools/"},
        {"trawlix", "trawlix/"},  // no folder part: the name is all there is
        {"/a/b/", "/a/b/"},
    };
    for (const Case &c : cases) {
        std::string buf(c.path);
        u64 len = buf.size();
        buf.resize(len + 2, '#');
        u64 cut = cut_to_folder(buf.data(), len);
        EXPECT_EQ(std::string(buf.data(), cut), c.folder) << c.path;
        EXPECT_EQ(buf[cut], 0) << c.path;
    }
}

TEST(PathFileName, IsTheViewAfterTheLastSlash) {
    struct Case {
        const char *path, *name;
    } cases[] = {
        {"/usr/local/bin/trawlix", "trawlix"},
        {"C:/Tools/trawlix_portable.exe", "trawlix_portable.exe"},
        {"trawlix", "trawlix"},
        {"/a/b/", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        Str path = str_cstr(c.path);
        Str name = path_file_name(path);
        EXPECT_EQ(std::string(name.data, name.len), c.name) << c.path;
        EXPECT_EQ(name.data + name.len, path.data + path.len) << c.path;  // a view, ending where the path ends
    }
}
