#include "search/text_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os.h"

namespace {
// UTF-16 bytes of the given code units, with a byte-order mark first.
std::string utf16(const std::vector<u16> &units, bool big_endian) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (u16 u : units) {
        char hi = (char)(u >> 8), lo = (char)(u & 0xFF);
        out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}
const u8 *bytes(const std::string &s) { return (const u8 *)s.data(); }
}  // namespace

TEST(TextDecode, TellsEncodingsByTheirMarks) {
    struct Case {
        std::string data;
        TextEncoding want;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBFtext", TEXT_UTF8_BOM}, {"\xFF\xFEt\0", TEXT_UTF16_LE}, {std::string("\xFE\xFF\0t", 4), TEXT_UTF16_BE},
        {"\xEF\xBB", TEXT_BYTES},            {"plain", TEXT_BYTES},         {"", TEXT_BYTES},
        {"\xFF", TEXT_BYTES},
    };
    for (const Case &c : cases) EXPECT_EQ(text_encoding_of(bytes(c.data), c.data.size()), c.want) << c.data;
}

TEST(TextDecode, Utf16DecodesToUtf8AndMapsOffsetsBack) {
    // "a", e acute, a pair for U+1F600, CJK U+65E5, LF, "b", then a lone
    // high surrogate and a lone low one.
    std::vector<u16> units = {'a', 0xE9, 0xD83D, 0xDE00, 0x65E5, '\n', 'b', 0xD800, 'c', 0xDC00};
    std::string want = "a\xC3\xA9\xF0\x9F\x98\x80\xE6\x97\xA5\nb\xEF\xBF\xBD" "c\xEF\xBF\xBD";
    // Each decoded byte's code point starts at this file offset.
    std::vector<u64> at = {2, 4, 4, 6, 6, 6, 6, 10, 10, 10, 12, 14, 16, 16, 16, 18, 20, 20, 20};
    for (bool be : {false, true}) {
        std::string file = utf16(units, be);
        DecodeBuffer buf{};
        TextView v;
        ASSERT_TRUE(text_view_of(bytes(file), file.size(), &buf, &v));
        EXPECT_EQ(v.encoding, be ? TEXT_UTF16_BE : TEXT_UTF16_LE);
        ASSERT_EQ(std::string((const char *)v.data, v.size), want);
        for (int k = 0; k < FILE_PADDING; k++) ASSERT_EQ(v.data[v.size + k], 0);
        ASSERT_EQ(at.size(), want.size());
        for (u64 i = 0; i < want.size(); i++) EXPECT_EQ(text_view_file_offset(&v, i), at[i]) << i << (be ? " BE" : " LE");
        // Going back walks from the start again.
        EXPECT_EQ(text_view_file_offset(&v, 1), 4u);
        EXPECT_EQ(text_view_file_offset(&v, 11), 14u);
        decode_buffer_free(&buf);
    }
}

TEST(TextDecode, OddLastByteAndEmptyUtf16) {
    std::string file = utf16({'x'}, false) + "\x41";
    DecodeBuffer buf{};
    TextView v;
    ASSERT_TRUE(text_view_of(bytes(file), file.size(), &buf, &v));
    EXPECT_EQ(std::string((const char *)v.data, v.size), "x\xEF\xBF\xBD");
    EXPECT_EQ(text_view_file_offset(&v, 1), 4u);
    std::string empty = "\xFF\xFE";
    ASSERT_TRUE(text_view_of(bytes(empty), empty.size(), &buf, &v));
    EXPECT_EQ(v.size, 0u);
    decode_buffer_free(&buf);
}

TEST(TextDecode, Utf8MarkIsSteppedOverAndPlainBytesStay) {
    std::string file = "\xEF\xBB\xBFhit";
    DecodeBuffer buf{};
    TextView v;
    ASSERT_TRUE(text_view_of(bytes(file), file.size(), &buf, &v));
    EXPECT_EQ(std::string((const char *)v.data, v.size), "hit");
    EXPECT_EQ(text_view_file_offset(&v, 0), 3u);
    std::string plain = "\xFF no mark";
    ASSERT_TRUE(text_view_of(bytes(plain), plain.size(), &buf, &v));
    EXPECT_EQ(v.data, bytes(plain));
    EXPECT_EQ(text_view_file_offset(&v, 5), 5u);
    EXPECT_EQ(buf.data, nullptr);  // nothing was decoded
}

TEST(TextDecode, BinaryWhenTheFirstBlockHoldsANul) {
    std::string text(20000, 'a');
    EXPECT_FALSE(text_is_binary(bytes(text), text.size()));
    std::string early = text;
    early[BINARY_CHECK_BYTES - 1] = '\0';
    EXPECT_TRUE(text_is_binary(bytes(early), early.size()));
    std::string late = text;
    late[BINARY_CHECK_BYTES] = '\0';
    EXPECT_FALSE(text_is_binary(bytes(late), late.size()));
    EXPECT_FALSE(text_is_binary(bytes(text), 0));
}

TEST(TextDecode, BinaryMatchText) {
    char out[BINARY_MATCH_TEXT_MAX];
    EXPECT_EQ(std::string(binary_match_text(out, 0).data), "binary file matches at byte 0");
    Str s = binary_match_text(out, 18446744073709551615ull);
    EXPECT_EQ(std::string(s.data, s.len), "binary file matches at byte 18446744073709551615");
}

// Runs of ASCII-range units take the wide path; a unit just outside the
// range (0x80, 0xFF00, 0x0100, 0x7F00), a pair or a lone surrogate at any
// place in a run of 16 must leave it to the unit by unit path, in both
// byte orders.
TEST(TextDecode, WidePathForAsciiUnitsDecodesLikeUnitByUnit) {
    auto put = [](std::string *o, u32 cp) {
        if (cp < 0x80) {
            *o += (char)cp;
        } else if (cp < 0x800) {
            *o += (char)(0xC0 | cp >> 6);
            *o += (char)(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *o += (char)(0xE0 | cp >> 12);
            *o += (char)(0x80 | ((cp >> 6) & 0x3F));
            *o += (char)(0x80 | (cp & 0x3F));
        } else {
            *o += (char)(0xF0 | cp >> 18);
            *o += (char)(0x80 | ((cp >> 12) & 0x3F));
            *o += (char)(0x80 | ((cp >> 6) & 0x3F));
            *o += (char)(0x80 | (cp & 0x3F));
        }
    };
    const std::vector<u16> odd[] = {{0x80}, {0xFF00}, {0x0100}, {0x7F00}, {0x7F}, {0xD83D, 0xDE00}, {0xDC00}, {0}};
    for (const std::vector<u16> &o : odd) {
        for (u64 at = 0; at < 40; at++) {
            std::vector<u16> units;
            for (u64 i = 0; i < 70; i++) units.push_back((u16)('a' + i % 26));
            units.insert(units.begin() + (long)at, o.begin(), o.end());
            std::string want;
            for (u64 i = 0; i < units.size(); i++) {
                u32 u = units[i];
                if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
                    put(&want, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
                    i++;
                } else {
                    put(&want, u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
                }
            }
            for (bool be : {false, true}) {
                std::string file = utf16(units, be);
                DecodeBuffer buf{};
                ASSERT_TRUE(decode_utf16(bytes(file) + 2, file.size() - 2, be, &buf));
                EXPECT_EQ(std::string((const char *)buf.data, buf.size), want) << o[0] << " at " << at << (be ? " BE" : " LE");
                decode_buffer_free(&buf);
            }
        }
    }
}
