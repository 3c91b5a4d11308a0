// settings.txt as Windows editors save it: with a UTF-8 byte-order mark, or
// as UTF-16 ("Unicode" in Notepad), little- or big-endian.
#include <gtest/gtest.h>

#include "config/portable.h"
#include "config/settings.h"
#include "test_support.h"

namespace {

// The value these tests read into, as start-up reads into the interface's.
Settings settings;

std::string utf16(const std::string &ascii_or_utf8, bool big_endian) {
    // The texts here are ASCII but for one "é" (U+00E9) and one U+1F600.
    std::u16string units;
    for (size_t i = 0; i < ascii_or_utf8.size(); i++) {
        unsigned char c = (unsigned char)ascii_or_utf8[i];
        if (c < 0x80) {
            units.push_back(c);
        } else if (c == 0xC3) {
            units.push_back((char16_t)(0xC0 | ((unsigned char)ascii_or_utf8[++i] & 0x3F)));
        } else {  // F0 9F 98 80
            i += 3;
            units.push_back(0xD83D);
            units.push_back(0xDE00);
        }
    }
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : units) {
        char hi = (char)(u >> 8), lo = (char)(u & 0xFF);
        out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

}  // namespace

TEST(SettingsEncoding, ByteOrderMarkAndUtf16AreReadAsText) {
    const std::string text =
        "font_size 17\r\nremember_last_query no\r\nleft_click_cmd edit \"caf\xC3\xA9 \xF0\x9F\x98\x80\" {trwx_row}\r\n";
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + text},
        {"UTF-16 little-endian", utf16(text, false)},
        {"UTF-16 big-endian", utf16(text, true)},
        {"plain UTF-8", text},
    };
    portable = false;
    for (const Case &c : cases) {
        TempDir d;
        d.write("settings.txt", c.bytes);
        read_settings_file(&settings, to_str(d.path()));
        apply_settings_defaults(&settings, to_str(d.path()));
        // The first key is the one a byte-order mark used to hide.
        EXPECT_EQ(settings.font_size, 17) << c.what;
        EXPECT_FALSE(settings.remember_last_query) << c.what;
        EXPECT_EQ(from_str(settings.left_click_cmd), "edit \"caf\xC3\xA9 \xF0\x9F\x98\x80\" {trwx_row}") << c.what;
    }
    restore_default_settings(&settings);
}

TEST(SettingsEncoding, BrokenUtf16StillReadsItsKeys) {
    // An unpaired surrogate becomes U+FFFD; an odd last byte is dropped.
    std::string bytes = utf16("font_size 19\nx ", false);
    bytes += std::string("\x00\xD8", 2);  // a lone high surrogate
    bytes += "\x41";                      // half a unit
    TempDir d;
    d.write("settings.txt", bytes);
    portable = false;
    read_settings_file(&settings, to_str(d.path()));
    EXPECT_EQ(settings.font_size, 19);
    restore_default_settings(&settings);
}
