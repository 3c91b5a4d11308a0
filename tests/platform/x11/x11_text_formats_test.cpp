// The X11 backend's text formats: Xft.dpi, text/uri-list and Latin-1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utf8.h"
#include "platform/x11/x11_text_formats.h"

TEST(X11Dpi, XftDpiResource) {
    struct Case {
        const char *text;
        i32 dpi;
    } cases[] = {
        {"Xft.dpi:\t144\n", 144},
        {"Xcursor.size: 24\nXft.dpi: 96.7\nXft.antialias: 1\n", 97},
        {"Xft.dpi: 120.4", 120},
        {"  Xft.dpi :  192\n", 192},
        {"Xft.dpi: 96\nXft.dpi: 168\n", 168},
        {"Xft.dpiX: 5\n", 0},
        {"Xft.dpi: 0\n", 0},
        {"Xft.dpi: abc\n", 0},
        {"Xft.hinting: 1\n", 0},
        {"", 0},
    };
    for (const Case &c : cases) EXPECT_EQ(parse_xft_dpi(c.text, strlen(c.text)), c.dpi) << c.text;
}

static std::vector<std::string> decode(const std::string &list, const char *host = "box") {
    std::string out(list.size() + 2, '\xee');
    u32 count = decode_uri_list(list.data(), list.size(), str_cstr(host), &out[0]);
    std::vector<std::string> paths;
    for (const char *p = out.data(); *p; p += strlen(p) + 1) paths.push_back(p);
    EXPECT_EQ(count, paths.size());
    return paths;
}

TEST(X11Drop, UriListBecomesLocalPaths) {
    using V = std::vector<std::string>;
    EXPECT_EQ(decode("file:///home/a/b.txt\r\n"), V{"/home/a/b.txt"});
    EXPECT_EQ(decode("file:///tmp/a%20b%C3%A9.txt\r\nfile://localhost/etc/x\r\nfile://box/srv/y\r\n"),
              (V{"/tmp/a b\xC3\xA9.txt", "/etc/x", "/srv/y"}));
    EXPECT_EQ(decode("# comment\r\nhttp://example/x\r\nfile://other/z\r\nfile:/short/form\n"), V{"/short/form"});
    EXPECT_EQ(decode("file:///bad%00name\r\nfile:///ok%2"), V{"/ok%2"});
    EXPECT_EQ(decode(""), V{});
    EXPECT_EQ(decode("file:///no/newline"), V{"/no/newline"});
}

// Typed text and STRING answers are decoded with core's UTF-8 decoder.
TEST(X11Text, Latin1BothWaysAndMalformedUtf8) {
    std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
    char out[32];
    u64 n = utf8_to_latin1(utf8.data(), utf8.size(), out);
    EXPECT_EQ(std::string(out, n), "a\xE9??z");
    std::string latin = "\xE9t\xE9";
    char back[16];
    n = latin1_to_utf8(latin.data(), latin.size(), back);
    EXPECT_EQ(std::string(back, n), "\xC3\xA9t\xC3\xA9");

    struct Case {
        std::string text;
        std::vector<u32> code_points;
    } cases[] = {
        {"A\xC3\xA9", {0x41, 0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xC3", {0xFFFD}},                          // cut short
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},              // overlong
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // surrogate
        {"\x80x", {0xFFFD, 0x78}},
    };
    for (const Case &c : cases) {
        std::vector<u32> got;
        for (u64 at = 0; at < c.text.size();) {
            Utf8Char d = utf8_decode((const u8 *)c.text.data() + at, c.text.size() - at);
            got.push_back(d.code);
            at += d.len;
        }
        EXPECT_EQ(got, c.code_points);
    }
}
