// X11 keysyms as the program's key codes and text.
#include <gtest/gtest.h>

#include "platform/os.h"
#include "platform/x11/x11_keys.h"

TEST(X11Keys, KeysymsGiveTheVirtualKeysTheInterfaceReads) {
    struct Case {
        u32 keysym;
        u16 vk;
    } cases[] = {
        {0xff08, 8},   {0xff09, 9},   {0xfe20, 9},   {0xff0d, 13},  {0xff8d, 13},  {0xffe1, 16}, {0xffe2, 16},
        {0xffe3, 17},  {0xffe4, 17},  {0xffe9, 18},  {0xffea, 18},  {0xfe03, 165},  {0xff1b, 27}, {0xff57, 35},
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
