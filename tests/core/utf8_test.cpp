#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Every code of a text as the decoder steps through it.
std::vector<u32> codes_of(const std::string &s) {
    std::vector<u32> out;
    const u8 *p = (const u8 *)s.data();
    for (u64 i = 0; i < s.size();) {
        Utf8Char c = utf8_decode(p + i, s.size() - i);
        out.push_back(c.code);
        i += c.len;
    }
    return out;
}

TEST(Utf8Decode, ATableOfSequences) {
    const u32 R = UTF8_REPLACEMENT;
    struct Case {
        const char *what;
        std::string text;
        std::vector<u32> codes;
    };
    const Case cases[] = {
        {"ASCII", "a~\x7F", {'a', '~', 0x7F}},
        {"NUL and controls", std::string("\0\n\t", 3), {0, '\n', '\t'}},
        {"2 bytes", "caf\xC3\xA9", {'c', 'a', 'f', 0xE9}},
        {"3 bytes", "\xE6\x97\xA5\xE6\x9C\xAC", {0x65E5, 0x672C}},
        {"4 bytes", "\xF0\x9F\x98\x80!", {0x1F600, '!'}},
        {"highest code", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"lone continuation bytes", "\x80\xBFx", {R, R, 'x'}},
        {"cut 3-byte sequence at the end", "a\xE6\x97", {'a', R, R}},
        {"cut sequence before ASCII", "\xE6\x97z", {R, R, 'z'}},
        {"cut 2-byte then a lead byte", "\xC3\xE6\x97\xA5", {R, 0x65E5}},
        {"overlong forms", "\xC0\xAF\xE0\x80\xAF", {R, R, R, R, R}},
        {"surrogate", "\xED\xA0\x80", {R, R, R}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"bytes never in UTF-8", "\xF8\xFF", {R, R}},
    };
    for (const Case &c : cases) EXPECT_EQ(codes_of(c.text), c.codes) << c.what;

    Utf8Char e = utf8_decode((const u8 *)"\xC3\xA9", 2);
    EXPECT_TRUE(e.valid);
    EXPECT_EQ(e.len, 2u);
    Utf8Char bad = utf8_decode((const u8 *)"\xC3\xA9", 1);  // the second byte lies past the end
    EXPECT_FALSE(bad.valid);
    EXPECT_EQ(bad.len, 1u);
}

TEST(Utf8Cut, NeverEndsInsideACodePoint) {
    struct Case {
        std::string text;
        u64 max, cut;
    };
    const Case cases[] = {
        {"abcdef", 3, 3},
        {"abc", 10, 3},
        {"ab\xC3\xA9", 3, 2},               // inside e with acute
        {"ab\xC3\xA9", 4, 4},               // right after it
        {"a\xE6\x97\xA5z", 2, 1},           // first byte of a CJK character kept out
        {"a\xE6\x97\xA5z", 3, 1},
        {"a\xE6\x97\xA5z", 4, 4},
        {"\xF0\x9F\x98\x80", 3, 0},         // inside an emoji at the very start
        {"ab\x80\x80\x80\x80", 4, 4},       // invalid bytes are cut anywhere
        {"ab\xE6\x97z", 3, 3},              // a cut-short sequence is invalid bytes
    };
    for (const Case &c : cases)
        EXPECT_EQ(utf8_cut((const u8 *)c.text.data(), c.text.size(), c.max), c.cut) << c.text << " at " << c.max;
}
}  // namespace
