// The X11 backend's server-free rules: key codes, double clicks, buffer
// capacity, nearest monitor, Xft.dpi, text/uri-list and Latin-1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os.h"
#include "platform/x11/x11_logic.h"

TEST(X11Keys, KeysymsGiveTheVirtualKeysTheInterfaceReads) {
    struct Case {
        u32 keysym;
        u16 vk;
    } cases[] = {
        {0xff08, 8},   {0xff09, 9},   {0xfe20, 9},   {0xff0d, 13},  {0xff8d, 13},  {0xffe1, 16}, {0xffe2, 16},
        {0xffe3, 17},  {0xffe4, 17},  {0xffe9, 18},  {0xffea, 18},  {0xfe03, 18},  {0xff1b, 27}, {0xff57, 35},
        {0xff50, 36},  {0xff51, 37},  {0xff52, 38},  {0xff53, 39},  {0xff54, 40},  {0xffff, 46}, {0x61, 65},
        {0x41, 65},    {0x63, 67},    {0x76, 86},    {0x78, 88},    {0x7a, 90},    {0x30, 48},  {0x39, 57},
        {0xffbe, 112}, {0xffc9, 123}, {0xffb5, 0x65}, {0x20, 32},   {0x2c, 188},   {0x1008ff13, 0},
        {0x0, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(x11_keysym_to_vk(c.keysym), c.vk) << std::hex << c.keysym;
}

TEST(X11Keys, PageKeysHaveTheirNames) {
    EXPECT_EQ(x11_keysym_to_vk(0xff55), KEY_PAGE_UP);    // Prior
    EXPECT_EQ(x11_keysym_to_vk(0xff56), KEY_PAGE_DOWN);  // Next
    EXPECT_EQ(x11_keysym_to_vk(0xff0d), KEY_ENTER);
}

// Alt+F opens nothing and must not type "f" either; AltGr (Mod5) and
// Ctrl+Alt (AltGr on some layouts) still type.
TEST(X11Keys, AltWithoutCtrlTypesNothing) {
    const u32 shift = 1, control = 4, mod1 = 8, mod5 = 128;
    EXPECT_TRUE(x11_alt_blocks_text(mod1));
    EXPECT_TRUE(x11_alt_blocks_text(mod1 | shift));
    EXPECT_FALSE(x11_alt_blocks_text(mod1 | control));
    EXPECT_FALSE(x11_alt_blocks_text(mod5));
    EXPECT_FALSE(x11_alt_blocks_text(shift));
    EXPECT_FALSE(x11_alt_blocks_text(0));
}

TEST(X11Keys, KeysymCodePointsForTheFallbackWithoutInputMethod) {
    EXPECT_EQ(x11_keysym_to_ucs(0x61), 0x61u);
    EXPECT_EQ(x11_keysym_to_ucs(0xe9), 0xe9u);          // eacute
    EXPECT_EQ(x11_keysym_to_ucs(0x10020ac), 0x20acu);   // Unicode keysym
    EXPECT_EQ(x11_keysym_to_ucs(0x20ac), 0x20acu);      // EuroSign
    EXPECT_EQ(x11_keysym_to_ucs(0xff0d), 13u);
    EXPECT_EQ(x11_keysym_to_ucs(0xffe1), 0u);           // Shift has no text
}

TEST(X11Clicks, DoubleClickMemoryPairsPressesAndStartsOverAfterAPair) {
    ClickMemory left = {};
    // Four presses 100 ms apart on one spot: the second and fourth complete.
    EXPECT_FALSE(click_memory_press(&left, 10000, 50, 50));
    EXPECT_TRUE(click_memory_press(&left, 10100, 50, 50));
    EXPECT_FALSE(click_memory_press(&left, 10200, 50, 50));
    EXPECT_TRUE(click_memory_press(&left, 10300, 50, 50));
    // Too late, too far (4 pixels is outside the box), 3 pixels is inside.
    ClickMemory m = {};
    EXPECT_FALSE(click_memory_press(&m, 20000, 10, 10));
    EXPECT_FALSE(click_memory_press(&m, 20500, 10, 10));
    EXPECT_FALSE(click_memory_press(&m, 20600, 14, 10));
    EXPECT_FALSE(click_memory_press(&m, 20700, 10, 10));
    EXPECT_TRUE(click_memory_press(&m, 20800, 13, 7));
    // The server clock wraps around 2^32 milliseconds.
    ClickMemory w = {};
    EXPECT_FALSE(click_memory_press(&w, 0xFFFFFF00u, 0, 0));
    EXPECT_TRUE(click_memory_press(&w, 0x00000010u, 0, 0));
    // An empty memory never completes a pair, even at time 0 and (0, 0).
    ClickMemory fresh = {};
    EXPECT_FALSE(click_memory_press(&fresh, 100, 0, 0));
}

TEST(X11Buffer, CapacityIsThePowerOfTwoAboveTheClientSize) {
    EXPECT_EQ(pixel_capacity_for(800, 600), 2097152u);
    EXPECT_EQ(pixel_capacity_for(801, 600), 2097152u);
    EXPECT_EQ(pixel_capacity_for(1024, 600), 4194304u);
    EXPECT_EQ(pixel_capacity_for(1024, 512), 2097152u);
    EXPECT_EQ(pixel_capacity_for(0, 0), 4u);
}

TEST(X11Monitors, NearestRectangleBySumOfDistancesFirstOnATie) {
    MonitorRect rects[2] = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    EXPECT_EQ(nearest_rect_index(rects, 2, 100, 100), 0);
    EXPECT_EQ(nearest_rect_index(rects, 2, 2000, 1050), 1);   // inside the second's columns, 27 below it
    EXPECT_EQ(nearest_rect_index(rects, 2, 1919, 2000), 0);
    MonitorRect apart[2] = {{100, 100, 10, 10}, {300, 100, 10, 10}};
    EXPECT_EQ(nearest_rect_index(apart, 2, 50, 40), 0);       // left of and above: 50 + 60
    EXPECT_EQ(nearest_rect_index(apart, 2, 204, 105), 0);     // 95 from each: the first
    EXPECT_EQ(nearest_rect_index(apart, 2, 206, 105), 1);
    EXPECT_EQ(nearest_rect_index(apart, 0, 0, 0), -1);
}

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
        u64 at = 0;
        while (at < c.text.size()) got.push_back(utf8_decode_next(c.text.data(), c.text.size(), &at));
        EXPECT_EQ(got, c.code_points);
    }
}
