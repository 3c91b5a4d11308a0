#include <gtest/gtest.h>

#include "core/fit.h"

TEST(FitSpan, MovesInsideThenCuts) {
    struct Case {
        i64 pos, len, start, size, want_pos, want_len;
    } cases[] = {
        {100, 600, 0, 1280, 100, 600},    // inside: unchanged
        {1000, 600, 0, 1280, 680, 600},   // past the end: moved back
        {-50, 600, 0, 1280, 0, 600},      // before the start: moved forward
        {-50, 2000, 0, 1280, 0, 1280},    // too long: at the start, cut
        {1500, 100, 1280, 1920, 1500, 100},  // a second monitor's area
        {-32000, 500, 0, 800, 0, 500},    // a minimized window's place
    };
    for (const Case &c : cases) {
        i64 pos = c.pos, len = c.len;
        fit_span(&pos, &len, c.start, c.size);
        EXPECT_EQ(pos, c.want_pos) << c.pos << " " << c.len;
        EXPECT_EQ(len, c.want_len) << c.pos << " " << c.len;
    }
}
