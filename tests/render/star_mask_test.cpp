#include "render/star_mask.h"

#include "render_test_support.h"

namespace {
TEST(StarMask, InsideFullOutsideEmpty) {
    StarMask m = star_mask_rasterise(16, 16);
    ASSERT_EQ(m.in_use, 1);
    ASSERT_EQ(m.w, 16);
    ASSERT_EQ(m.h, 16);
    auto at = [&](int x, int y) { return m.mask[y * 16 + x]; };
    EXPECT_EQ(at(8, 8), 255);  // the centre
    EXPECT_EQ(at(7, 10), 255);
    EXPECT_EQ(at(0, 0), 0);    // corners are outside
    EXPECT_EQ(at(15, 0), 0);
    EXPECT_EQ(at(0, 15), 0);
    EXPECT_EQ(at(15, 15), 0);
    EXPECT_EQ(at(8, 15), 0);   // between the two lower points
    // The top point is the only vertex near the top edge: the first row is
    // nearly empty, the last row holds the two lower points.
    int top = 0, bottom = 0, bottom_left = 0, bottom_right = 0;
    for (int x = 0; x < 16; x++) {
        top += at(x, 0) > 0;
        bottom += at(x, 15) > 0;
        if (x < 8) bottom_left += at(x, 15);
        else bottom_right += at(x, 15);
    }
    EXPECT_LE(top, 2);
    EXPECT_GE(bottom, 2);
    EXPECT_GT(bottom_left, 0);
    EXPECT_GT(bottom_right, 0);
    os_free(m.mask);
}

// Samples of pixel (px, py) of a w x h mask inside the star, counted in
// double precision with a crossing test of its own.
int count_samples(int px, int py, int w, int h) {
    static const double star[10][2] = {{0.5, 0.02}, {0.66, 0.33}, {1.0, 0.38}, {0.76, 0.63}, {0.81, 0.97},
                                       {0.5, 0.81}, {0.19, 0.97}, {0.24, 0.63}, {0.0, 0.38}, {0.34, 0.33}};
    int n = 0;
    for (int b = 0; b < 9; b++)
        for (int a = 0; a < 9; a++) {
            double sx = (px + (2 * a + 1) / 18.0) / w, sy = (py + (2 * b + 1) / 18.0) / h;
            bool inside = false;
            for (int i = 0, j = 9; i < 10; j = i++) {
                const double *v = star[i], *p = star[j];
                if ((v[1] > sy) != (p[1] > sy) && v[0] + (sy - v[1]) * (p[0] - v[0]) / (p[1] - v[1]) > sx) inside = !inside;
            }
            n += inside;
        }
    return n;
}

TEST(StarMask, CoverageCountsSamples) {
    // The byte is 0 for no sample, else n * 3.148148 + 0.5 truncated: 81
    // samples give 255, 40 give 126.
    EXPECT_EQ((u8)(40.0f * 3.148148f + 0.5f), 126);
    const int w = 48, h = 40;
    StarMask m = star_mask_rasterise(w, h);
    ASSERT_EQ(m.in_use, 1);
    int agree = 0, forty = 0, full = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int n = count_samples(x, y, w, h);
            u8 want = n == 0 ? 0 : (u8)((f32)n * 3.148148f + 0.5f);
            u8 got = m.mask[y * w + x];
            agree += got == want;
            if (n == 40) {
                forty++;
                EXPECT_EQ(got, 126) << x << "," << y;
            }
            full += n == 81 && got == 255;
        }
    // Float and double may part on a sample lying on an edge; nowhere else.
    EXPECT_GE(agree, w * h - 4);
    EXPECT_GT(forty, 0);
    EXPECT_GT(full, 100);
    os_free(m.mask);
    StarMask none = star_mask_rasterise(0, 5);
    EXPECT_EQ(none.in_use, 0);
    EXPECT_EQ(none.mask, nullptr);
}

TEST(StarMask, FieldRowSizesShareOneMask) {
    // 24 x 24: inset 4 (4.32); 22 x 22: inset 3 (3.96); both give 16 x 16.
    Canvas c(64, 32);
    i64 before = star_masks.count;
    draw_star(&c.buffer, Rect{0, 0, 24, 24}, 0xFFFFFF00);
    const StarMask *m16 = star_mask_for_size(16, 16);
    ASSERT_NE(m16, nullptr);
    i64 after_first = star_masks.count;
    EXPECT_LE(after_first, before + 1);
    draw_star(&c.buffer, Rect{30, 0, 22, 22}, 0xFFFFFF00);
    EXPECT_EQ(star_masks.count, after_first);  // found in the cache
    EXPECT_EQ(star_mask_for_size(16, 16), m16);
    // The 24-pixel star's centre pixel is opaque yellow at (4 + 8, 4 + 8),
    // the 22-pixel one's at (30 + 3 + 8, 3 + 8); corners untouched.
    EXPECT_EQ(c.at(12, 12), 0xFFFFFF00u);
    EXPECT_EQ(c.at(41, 11), 0xFFFFFF00u);
    EXPECT_EQ(c.at(4, 4), 0xFF1A1A1Au);
    EXPECT_EQ(c.at(0, 0), 0xFF1A1A1Au);
    // A translucent colour blends: white at 0x44 over the background.
    Canvas d(24, 24);
    draw_star(&d.buffer, Rect{0, 0, 24, 24}, 0x44FFFFFF);
    u32 ch = (255 * 0x44 + 0x1A * (255 - 0x44) + 255) >> 8;
    EXPECT_EQ(d.at(12, 12), 0xFF000000u | ch << 16 | ch << 8 | ch);
    // A new size is rasterised once and kept.
    star_mask_for_size(17, 9);
    i64 n = star_masks.count;
    star_mask_for_size(17, 9);
    EXPECT_EQ(star_masks.count, n);
    EXPECT_EQ(star_mask_for_size(0, 16), nullptr);
}
}  // namespace
