// The window rules both window backends share: the double-click memory,
// surrogate joining, the pixel buffer's capacity and the nearest monitor.
#include <gtest/gtest.h>

#include <vector>

#include "platform/window_rules.h"

TEST(WindowRulesSurrogates, PairsJoinAndLoneHalvesVanish) {
    struct Case {
        std::vector<u32> units;
        std::vector<u32> code_points;
    };
    const Case cases[] = {
        {{'a'}, {'a'}},
        {{0xD83D, 0xDE00}, {0x1F600}},
        {{0xD800, 0xDC00}, {0x10000}},
        {{0xDBFF, 0xDFFF}, {0x10FFFF}},
        {{0xDE00}, {}},                           // a low half alone
        {{0xD83D}, {}},                           // a high half still waiting
        {{0xD83D, 'a'}, {'a'}},                   // a high half then no low one
        {{0xD83D, 0xD83D, 0xDE00}, {0x1F600}},    // the second high half pairs
        {{0xD83D, 0xDE00, 0xDE00}, {0x1F600}},    // a low half after a pair
        {{0xE9, 0xD83D, 0xDE00, 0x20AC}, {0xE9, 0x1F600, 0x20AC}},
        {{0xFFFF, 0xE000, 0xD7FF}, {0xFFFF, 0xE000, 0xD7FF}},
    };
    for (const Case &c : cases) {
        SurrogateJoiner j{};
        std::vector<u32> got;
        for (u32 u : c.units) {
            u32 cp = 0xFFFFFFFF;
            if (surrogate_join(&j, u, &cp)) got.push_back(cp);
        }
        EXPECT_EQ(got, c.code_points) << "first unit " << std::hex << c.units[0];
    }
}

TEST(WindowRulesDoubleClick, PairsThenStartsOverAndKeepsButtonsApart) {
    ClickMemory left{}, right{};
    const u32 t0 = 1000000;
    auto press = [](ClickMemory *m, u32 t, i64 x, i64 y) {
        return click_memory_press(m, t, x, y, DoubleClickLimits{500, 4, 4});
    };
    EXPECT_FALSE(press(&left, t0, 10, 10));
    EXPECT_TRUE(press(&left, t0 + 100, 10, 10));
    EXPECT_FALSE(press(&left, t0 + 200, 10, 10));  // a third press starts a new pair
    EXPECT_TRUE(press(&left, t0 + 300, 11, 9));
    // Left then right at the same spot: each button remembers its own press.
    EXPECT_FALSE(press(&left, t0 + 2000, 50, 50));
    EXPECT_FALSE(press(&right, t0 + 2050, 50, 50));
    EXPECT_TRUE(press(&right, t0 + 2100, 50, 50));
    // Too slow, or too far.
    EXPECT_FALSE(press(&left, t0 + 5000, 0, 0));
    EXPECT_FALSE(press(&left, t0 + 5500, 0, 0));
    EXPECT_FALSE(press(&left, t0 + 5600, 4, 0));
    EXPECT_FALSE(press(&left, t0 + 5700, 4, 4 + 4));
    // The message clock wraps around.
    ClickMemory wrap{};
    EXPECT_FALSE(press(&wrap, 0xFFFFFFF0u, 1, 1));
    EXPECT_TRUE(press(&wrap, 0x20u, 1, 1));
}

TEST(WindowRulesDoubleClick, DoubleClickMemoryPairsPressesAndStartsOverAfterAPair) {
    auto press = [](ClickMemory *m, u32 t, i64 x, i64 y) {
        return click_memory_press(m, t, x, y, DoubleClickLimits{500, 4, 4});
    };
    ClickMemory left = {};
    // Four presses 100 ms apart on one spot: the second and fourth complete.
    EXPECT_FALSE(press(&left, 10000, 50, 50));
    EXPECT_TRUE(press(&left, 10100, 50, 50));
    EXPECT_FALSE(press(&left, 10200, 50, 50));
    EXPECT_TRUE(press(&left, 10300, 50, 50));
    // Too late, too far (4 pixels is outside the box), 3 pixels is inside.
    ClickMemory m = {};
    EXPECT_FALSE(press(&m, 20000, 10, 10));
    EXPECT_FALSE(press(&m, 20500, 10, 10));
    EXPECT_FALSE(press(&m, 20600, 14, 10));
    EXPECT_FALSE(press(&m, 20700, 10, 10));
    EXPECT_TRUE(press(&m, 20800, 13, 7));
    // The server clock wraps around 2^32 milliseconds.
    ClickMemory w = {};
    EXPECT_FALSE(press(&w, 0xFFFFFF00u, 0, 0));
    EXPECT_TRUE(press(&w, 0x00000010u, 0, 0));
    // An empty memory never completes a pair, even at time 0 and (0, 0).
    ClickMemory fresh = {};
    EXPECT_FALSE(press(&fresh, 100, 0, 0));
}

TEST(WindowRulesBuffer, CapacityIsThePowerOfTwoAboveTheClientSize) {
    EXPECT_EQ(pixel_capacity_for(800, 600), 2097152u);
    EXPECT_EQ(pixel_capacity_for(801, 600), 2097152u);
    EXPECT_EQ(pixel_capacity_for(1024, 600), 4194304u);
    EXPECT_EQ(pixel_capacity_for(1024, 512), 2097152u);
    EXPECT_EQ(pixel_capacity_for(0, 0), 4u);
}

// Monitors at the given rectangles, for nearest_monitor_index.
namespace {
struct MonitorSet {
    std::vector<Monitor> monitors;
    std::vector<Monitor *> list;
    MonitorSet(std::initializer_list<Monitor> rects) : monitors(rects) {
        for (Monitor &m : monitors) list.push_back(&m);
    }
    i64 nearest(i64 x, i64 y, u64 count) const { return nearest_monitor_index(list.data(), count, x, y); }
    i64 nearest(i64 x, i64 y) const { return nearest(x, y, list.size()); }
};
Monitor at(i64 x, i64 y, i64 width, i64 height) {
    Monitor m{};
    m.x = x, m.y = y, m.width = width, m.height = height;
    return m;
}
}  // namespace

TEST(WindowRulesMonitors, NearestRectangleBySumOfDistancesFirstOnATie) {
    MonitorSet rects{at(0, 0, 1920, 1080), at(1920, 0, 1280, 1024)};
    EXPECT_EQ(rects.nearest(100, 100), 0);
    EXPECT_EQ(rects.nearest(2000, 1050), 1);   // inside the second's columns, 27 below it
    EXPECT_EQ(rects.nearest(1919, 2000), 0);
    MonitorSet apart{at(100, 100, 10, 10), at(300, 100, 10, 10)};
    EXPECT_EQ(apart.nearest(50, 40), 0);       // left of and above: 50 + 60
    EXPECT_EQ(apart.nearest(204, 105), 0);     // 95 from each: the first
    EXPECT_EQ(apart.nearest(206, 105), 1);
    EXPECT_EQ(apart.nearest(0, 0, 0), -1);
}

// A window opens from its remembered client area; its frame grows outward
// from there, so it is the whole window that must end up on the screen.
TEST(WindowRulesPlacement, ARememberedClientAreaOpensWithItsWholeFrameOnTheScreen) {
    const FrameExtents frame{8, 31, 8, 8};
    struct Case {
        const char *what;
        i64 x, y, width, height;          // remembered client area
        i64 work_x, work_y, work_w, work_h;
        i64 want_x, want_y, want_w, want_h;
    } cases[] = {
        // Saved on a 640 x 480 screen with the client at its top: the title
        // bar would be above the screen.
        {"client at the top", 100, 0, 400, 300, 0, 0, 640, 480, 100, 31, 400, 300},
        {"frame above the top", 100, -20, 400, 300, 0, 0, 640, 480, 100, 31, 400, 300},
        {"frame off the left", 0, 50, 400, 300, 0, 0, 640, 480, 8, 50, 400, 300},
        {"frame off the bottom right", 300, 200, 400, 300, 0, 0, 640, 480, 232, 172, 400, 300},
        // As large as the screen: cut so that the frame fits as well.
        {"client the screen's size", 0, 0, 640, 480, 0, 0, 640, 480, 8, 31, 624, 441},
        {"larger than the screen", -50, -50, 2000, 1500, 0, 0, 640, 480, 8, 31, 624, 441},
        // A work area below a top task bar and on a monitor left of the primary.
        {"below a task bar", 10, 40, 400, 300, 0, 40, 640, 440, 10, 71, 400, 300},
        {"monitor at negative x", -1300, -5, 400, 300, -1280, 0, 1280, 1024, -1272, 31, 400, 300},
        {"already inside", 100, 100, 400, 300, 0, 0, 640, 480, 100, 100, 400, 300},
    };
    for (const Case &c : cases) {
        i64 x = c.x, y = c.y, w = c.width, h = c.height;
        fit_client_with_frame(&x, &y, &w, &h, frame, c.work_x, c.work_y, c.work_w, c.work_h);
        EXPECT_EQ(x, c.want_x) << c.what;
        EXPECT_EQ(y, c.want_y) << c.what;
        EXPECT_EQ(w, c.want_w) << c.what;
        EXPECT_EQ(h, c.want_h) << c.what;
        // The whole window lies in the work area.
        EXPECT_GE(y - frame.top, c.work_y) << c.what;
        EXPECT_GE(x - frame.left, c.work_x) << c.what;
        EXPECT_LE(x + w + frame.right, c.work_x + c.work_w) << c.what;
        EXPECT_LE(y + h + frame.bottom, c.work_y + c.work_h) << c.what;
    }
    // No frame (a window manager that has not said yet): the client alone fits.
    i64 x = 100, y = -20, w = 400, h = 300;
    fit_client_with_frame(&x, &y, &w, &h, FrameExtents{}, 0, 0, 640, 480);
    EXPECT_EQ(y, 0);
}
