// The star button: its inset square, colours, hover and click.
#include <gtest/gtest.h>

#include "ui/star_button.h"
#include "ui/ui_fixture.h"

namespace {

struct StarButtonTest : UiTest {};

// The inset is 18% of the width, cut down to a whole number and taken off all four sides. A width
// of 22 gives 3.96, so 3, and 22 - 2 * 3 = 16 remains. A width of 5 gives 0.9, so there is no
// inset at all.
TEST(StarGeometry, InsetFromTheWidth) {
    struct Case {
        Rect r;
        Rect inner;
    } cases[] = {
        {{474, 2, 24, 24}, {478, 6, 16, 16}},  // 24 * 0.18 = 4.32
        {{0, 0, 22, 22}, {3, 3, 16, 16}},      // 22 * 0.18 = 3.96
        {{0, 0, 36, 36}, {6, 6, 24, 24}},      // 144 DPI row star
        {{0, 0, 20, 30}, {3, 3, 14, 24}},      // the width alone decides
        {{0, 0, 5, 5}, {0, 0, 5, 5}},
    };
    for (const Case &c : cases) {
        Rect in = star_inner_rect(c.r);
        EXPECT_EQ(in.x, c.inner.x);
        EXPECT_EQ(in.y, c.inner.y);
        EXPECT_EQ(in.w, c.inner.w);
        EXPECT_EQ(in.h, c.inner.h);
    }
}

// The arguments are filled, then hovered. The colours are ARGB: a filled star is opaque, while an
// empty one is white whose alpha rises from 0x44 to 0x99 under the pointer.
TEST(StarGeometry, Colours) {
    EXPECT_EQ(star_colour(true, false), 0xFFFFFF00u);
    EXPECT_EQ(star_colour(true, true), 0xFFFF0000u);
    EXPECT_EQ(star_colour(false, false), 0x44FFFFFFu);
    EXPECT_EQ(star_colour(false, true), 0x99FFFFFFu);
}

TEST_F(StarButtonTest, FilledStarIsYellowAndRedUnderThePointer) {
    struct Case {
        bool filled, hovered;
        u32 centre;
    } cases[] = {
        {true, false, 0xFFFFFF00},
        {true, true, 0xFFFF0000},
        // 0x44FFFFFF over 0xFF1A1A1A: (255 * 68 + 26 * 187 + 255) >> 8 = 87
        {false, false, 0xFF575757},
    };
    for (const Case &c : cases) {
        MemoryWindow w(100, 100, 96);
        clear_buffer(&w.window.pixel_buffer, 0xFF1A1A1A);
        // The button covers 20 to 43 on both axes, so 30 is on it and 90 is well away.
        w.point(c.hovered ? 30 : 90, c.hovered ? 30 : 90);
        FrameLayout l = w.layout();
        Rect r{20, 20, 24, 24};
        EXPECT_FALSE(star_button(&l, r, c.filled));
        EXPECT_EQ(w.at(32, 32), c.centre);
        // Outside the inner square nothing is drawn.
        EXPECT_EQ(w.at(21, 21), 0xFF1A1A1Au);
        EXPECT_EQ(w.at(43, 43), 0xFF1A1A1Au);
    }
}

TEST_F(StarButtonTest, LeftPressReportsAClickAndClearsBothButtons) {
    MemoryWindow w(100, 100, 96);
    w.point(25, 25);
    press_button(KEY_MOUSE_LEFT);
    press_button(KEY_MOUSE_RIGHT);
    FrameLayout l = w.layout();
    EXPECT_TRUE(star_button(&l, Rect{20, 20, 24, 24}, false));
    // A click uses up the pressed flag of both buttons, but the left one is still held, so its
    // KEY_DOWN has to stay.
    EXPECT_FALSE(key_states[KEY_MOUSE_LEFT].flags & KEY_PRESSED);
    EXPECT_FALSE(key_states[KEY_MOUSE_RIGHT].flags & KEY_PRESSED);
    EXPECT_TRUE(key_states[KEY_MOUSE_LEFT].flags & KEY_DOWN);
    EXPECT_TRUE(redraw_requested.load());
    EXPECT_TRUE(l.click_taken);  // nothing drawn later acts on it
}

TEST_F(StarButtonTest, NoClickWhenTakenOrOutsideOrRightButton) {
    struct Case {
        bool taken;
        // The right edge is exclusive: 20 + 24 = 44 is the first column outside.
        i64 x;
        u16 button;
    } cases[] = {{true, 25, KEY_MOUSE_LEFT}, {false, 44, KEY_MOUSE_LEFT}, {false, 25, KEY_MOUSE_RIGHT}};
    for (const Case &c : cases) {
        // No case here uses up its press. Without a new set-up the left press of the first case
        // would still be pending in the third, whose pointer is on the star, and would count as a
        // click.
        SetUp();
        MemoryWindow w(100, 100, 96);
        clear_buffer(&w.window.pixel_buffer, 0xFF1A1A1A);
        w.point(c.x, 25);
        press_button(c.button);
        FrameLayout l = w.layout();
        l.click_taken = c.taken;
        EXPECT_FALSE(star_button(&l, Rect{20, 20, 24, 24}, true));
        EXPECT_TRUE(key_states[c.button].flags & KEY_PRESSED);
        EXPECT_FALSE(redraw_requested.load());
        if (c.taken) {
            EXPECT_EQ(w.at(32, 32), 0xFFFF0000u);  // still drawn as hovered
        }
    }
}

TEST_F(StarButtonTest, OneMaskPerSizeIsCached) {
    MemoryWindow w(100, 100, 96);
    FrameLayout l = w.layout();
    star_button(&l, Rect{0, 0, 24, 24}, true);
    // The masks may already hold sizes from other tests, so the later counts are compared with
    // this one and not with fixed numbers.
    i64 count = star_masks.count;
    star_button(&l, Rect{40, 40, 22, 22}, true);  // also 16 x 16
    EXPECT_EQ(star_masks.count, count);
    star_button(&l, Rect{10, 10, 77, 77}, true);  // a size no other test uses: 51 x 51
    EXPECT_EQ(star_masks.count, count + 1);
    // The cache goes by the inner size alone. An empty star differs only in colour, so it finds
    // the mask the filled one made.
    star_button(&l, Rect{10, 10, 77, 77}, false);
    EXPECT_EQ(star_masks.count, count + 1);
}

TEST_F(StarButtonTest, TinyStarDrawsNothing) {
    MemoryWindow w(10, 10, 96);
    clear_buffer(&w.window.pixel_buffer, 0xFF1A1A1A);
    FrameLayout l = w.layout();
    star_button(&l, Rect{2, 2, 0, 0}, true);
    // All 10 * 10 = 100 pixels must still have the background colour.
    EXPECT_EQ(w.count(0xFF1A1A1A, 0, 0, 10, 10), 100);
}

}  // namespace
