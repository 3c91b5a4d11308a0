#include "render/draw.h"

#include "render_test_support.h"

namespace {
const u32 BG = 0xFF1A1A1A;

TEST(Draw, FillBlendsWithTheExactFormula) {
    Canvas c(4, 4);
    fill_rect(&c.buffer, buffer_rect(&c.buffer), Rect{0, 0, 4, 4}, 0x33FFFFFF);
    EXPECT_EQ(c.at(0, 0), 0xFF484848u);  // (255*51 + 26*204 + 255) >> 8 = 72
    EXPECT_EQ(c.at(3, 3), 0xFF484848u);

    // Per channel, alpha stays opaque.
    Canvas d(1, 1, 0xFF102030);
    fill_rect(&d.buffer, buffer_rect(&d.buffer), Rect{0, 0, 1, 1}, 0x80C08040);
    u32 a = 0x80, ia = 255 - a;
    u32 r = (0xC0 * a + 0x10 * ia + 255) >> 8, g = (0x80 * a + 0x20 * ia + 255) >> 8, b = (0x40 * a + 0x30 * ia + 255) >> 8;
    EXPECT_EQ(d.at(0, 0), 0xFF000000u | r << 16 | g << 8 | b);
}

TEST(Draw, FillOpaqueStoresAndAlphaZeroLeavesAlone) {
    Canvas c(5, 5);
    fill_rect(&c.buffer, buffer_rect(&c.buffer), Rect{1, 1, 2, 3}, 0xFF00FF00);
    EXPECT_EQ(c.count_not(BG), 6);
    EXPECT_EQ(c.at(1, 1), 0xFF00FF00u);
    EXPECT_EQ(c.at(2, 3), 0xFF00FF00u);
    EXPECT_EQ(c.at(3, 1), BG);
    Canvas d(5, 5);
    fill_rect(&d.buffer, buffer_rect(&d.buffer), Rect{0, 0, 5, 5}, 0x00FFFFFF);
    EXPECT_EQ(d.count_not(BG), 0);
}

TEST(Draw, FillClipsToTheVisiblePart) {
    struct Case {
        Rect r;
        i64 written;
    } cases[] = {
        {{-2, -3, 4, 5}, 2 * 2},  // partly left of and above the buffer
        {{8, 8, 5, 5}, 2 * 2},    // partly right of and below
        {{-10, 0, 5, 5}, 0},      // wholly left
        {{0, 10, 5, 5}, 0},       // wholly below
        {{2, 2, 0, 5}, 0},        // empty width
        {{2, 2, 5, -1}, 0},       // negative height
        {{-5, -5, 20, 20}, 100},  // covers everything
    };
    for (const Case &k : cases) {
        Canvas c(10, 10);
        fill_rect(&c.buffer, buffer_rect(&c.buffer), k.r, 0xFFFFFFFF);
        EXPECT_EQ(c.count_not(BG), k.written) << k.r.x << "," << k.r.y << " " << k.r.w << "x" << k.r.h;
    }
    // A clip smaller than the buffer bounds the writes too.
    Canvas c(10, 10);
    fill_rect(&c.buffer, Rect{2, 2, 3, 3}, Rect{0, 0, 10, 10}, 0xFFFFFFFF);
    EXPECT_EQ(c.count_not(BG), 9);
    EXPECT_EQ(c.at(2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(c.at(5, 5), BG);
}

TEST(Draw, OutlineBands) {
    struct Case {
        Rect r;
        i64 t;
        i64 written;
    } cases[] = {
        {{2, 2, 10, 10}, 1, 36},
        {{2, 2, 10, 10}, 0, 0},
        {{2, 2, 10, 10}, 2, 100 - 36},
        {{2, 2, 10, 4}, 2, 40},   // 2t == h: filled
        {{2, 2, 10, 3}, 2, 30},   // 2t > h: filled, nothing outside
        {{2, 2, 10, 3}, 9, 30},   // t beyond h stays inside the rectangle
        {{-1, -1, 5, 5}, 1, 7},   // top and left bands clipped away
    };
    for (const Case &k : cases) {
        Canvas c(16, 16);
        draw_rect_outline(&c.buffer, buffer_rect(&c.buffer), k.r, k.t, 0xFFFF0000);
        EXPECT_EQ(c.count_not(BG), k.written) << k.r.w << "x" << k.r.h << " t=" << k.t;
    }
    Canvas c(16, 16);
    draw_rect_outline(&c.buffer, buffer_rect(&c.buffer), Rect{2, 2, 10, 10}, 1, 0xFFFF0000);
    EXPECT_EQ(c.at(2, 2), 0xFFFF0000u);
    EXPECT_EQ(c.at(11, 11), 0xFFFF0000u);
    EXPECT_EQ(c.at(2, 7), 0xFFFF0000u);
    EXPECT_EQ(c.at(3, 3), BG);
    EXPECT_EQ(c.at(12, 2), BG);
}

TEST(Draw, CoverageUsesScaledAlpha) {
    // m = floor(c * A / 255); m 0 leaves the pixel, m 255 stores the colour.
    const u8 cov[4] = {0, 255, 128, 1};
    Canvas c(4, 1);
    blend_coverage(&c.buffer, buffer_rect(&c.buffer), cov, 4, 1, Point{0, 0}, 0xFFFFFFFF);
    EXPECT_EQ(c.at(0, 0), BG);
    EXPECT_EQ(c.at(1, 0), 0xFFFFFFFFu);
    u32 m = 128, ch = (255 * m + 0x1A * (255 - m) + 255) >> 8;
    EXPECT_EQ(c.at(2, 0), 0xFF000000u | ch << 16 | ch << 8 | ch);
    ch = (255 * 1 + 0x1A * 254 + 255) >> 8;
    EXPECT_EQ(c.at(3, 0), 0xFF000000u | ch << 16 | ch << 8 | ch);

    // With alpha 0x80, full coverage blends at m = 128 and coverage 1 gives m 0.
    Canvas d(4, 1);
    blend_coverage(&d.buffer, buffer_rect(&d.buffer), cov, 4, 1, Point{0, 0}, 0x80FFFFFF);
    ch = (255 * 128 + 0x1A * 127 + 255) >> 8;
    EXPECT_EQ(d.at(1, 0), 0xFF000000u | ch << 16 | ch << 8 | ch);
    EXPECT_EQ(d.at(3, 0), BG);
    Canvas e(4, 1);
    blend_coverage(&e.buffer, buffer_rect(&e.buffer), cov, 4, 1, Point{0, 0}, 0x00FFFFFF);
    EXPECT_EQ(e.count_not(BG), 0);
}

TEST(Draw, CoverageClippedKeepsItsPlace) {
    // A 6 x 3 bitmap whose byte is 255 only in column k on row k % 3.
    u8 cov[3 * 6] = {};
    for (int k = 0; k < 6; k++) cov[(k % 3) * 6 + k] = 255;
    Canvas c(8, 4);
    blend_coverage(&c.buffer, buffer_rect(&c.buffer), cov, 6, 3, Point{-3, -1}, 0xFF00FF00);
    // Columns 3.. land from column 0; rows 1.. from row 0.
    for (int k = 3; k < 6; k++) {
        int row = k % 3 - 1;
        if (row >= 0) {
            EXPECT_EQ(c.at(k - 3, row), 0xFF00FF00u) << k;
        }
    }
    EXPECT_EQ(c.count_not(BG), 2);  // k = 4 (row 0) and k = 5 (row 1)
    Canvas d(8, 4);
    blend_coverage(&d.buffer, buffer_rect(&d.buffer), cov, 6, 3, Point{5, 2}, 0xFF00FF00);
    EXPECT_EQ(d.at(5, 2), 0xFF00FF00u);  // k = 0 and k = 1; the rest falls outside
    EXPECT_EQ(d.at(6, 3), 0xFF00FF00u);
    EXPECT_EQ(d.count_not(BG), 2);
    Canvas e(8, 4);
    blend_coverage(&e.buffer, buffer_rect(&e.buffer), cov, 6, 3, Point{-20, 0}, 0xFF00FF00);
    EXPECT_EQ(e.count_not(BG), 0);
}

TEST(Draw, ClearSetsEveryWord) {
    Canvas c(7, 3, 0);
    clear_buffer(&c.buffer, 0xFF1A1A1A);
    EXPECT_EQ(c.count_not(0xFF1A1A1A), 0);
}
}  // namespace
