// The one DPI rule: lengths written for 96 DPI at another DPI.
#include <gtest/gtest.h>

#include "core/dpi.h"

TEST(DpiScale, RoundsHalfUpAndTruncatesTheRest) {
    struct Case {
        i32 n, dpi, want;
    } cases[] = {
        {16, 96, 16},   {16, 144, 24}, {16, 120, 20}, {1, 144, 2},   // 1.5 rounds up
        {1, 120, 1},    {3, 120, 4},   {0, 192, 0},   {22, 192, 44}, {5, 72, 4},  // 3.75 + 0.5 gives 4
        {2, 48, 1},     {1, 47, 0},    {-4, 96, -3},  // toward zero: (-384 + 48) / 96
    };
    for (const Case &c : cases) EXPECT_EQ(dpi_scale(c.n, c.dpi), c.want) << c.n << " at " << c.dpi;
}

TEST(DpiScale, FactorIsDpiOver96) {
    EXPECT_FLOAT_EQ(dpi_scale_factor(96), 1.0f);
    EXPECT_FLOAT_EQ(dpi_scale_factor(144), 1.5f);
    EXPECT_FLOAT_EQ(dpi_scale_factor(192), 2.0f);
    EXPECT_FLOAT_EQ(dpi_scale_factor(120), 1.25f);
}
