// When the main loop draws: at once after a quiet spell, at most once per
// period, never while nothing changed, and a key's frame waits up to a
// quarter period for the first results of the search it asked for.
#include <gtest/gtest.h>

#include "app/frame_pacing.h"

namespace {

const i64 PERIOD = 16666;  // 60 Hz

struct Step {
    const char *what;
    i64 now_us;
    bool dirty, raised;
    u64 request_before, woken_request;
    bool draw;       // expected
    i64 wait_us;     // expected when not drawing
};

void run(const char *name, const std::vector<Step> &steps) {
    SCOPED_TRACE(name);
    FramePacing p = frame_pacing_make(PERIOD);
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        PacingStep r = frame_pacing_step(&p, s.now_us, s.dirty, s.raised, s.request_before, s.woken_request);
        EXPECT_EQ(r.draw, s.draw);
        if (!s.draw) {
            EXPECT_EQ(r.wait_us, s.wait_us);
        }
        if (r.draw) frame_pacing_drawn(&p, s.now_us);
    }
}

TEST(FramePacing, QuietSpellsDrawAtOnceAndFramesStayOnePeriodApart) {
    run("pacing", {
        {"nothing changed: wait a period", 0, false, false, 0, 0, false, PERIOD},
        {"the first input draws at once", 100, true, false, 0, 0, true, 0},
        {"input 5 ms later waits for the period's end", 5100, true, false, 0, 0, false, PERIOD - 5000},
        {"at the period's end it draws", 16766, true, false, 0, 0, true, 0},
        {"nothing changed after it: a period, whatever the time", 20000, false, false, 0, 0, false, PERIOD},
        {"a redraw request long after draws at once", 60000, true, false, 0, 0, true, 0},
    });
}

TEST(FramePacing, AKeysFrameWaitsForItsSearchsFirstResultsAQuarterPeriodAtMost) {
    const i64 Q = PERIOD / 4;
    run("the first results arrive", {
        {"a key raises request 8's search", 1000000, true, true, 7, 7, false, Q},
        {"a wake for the old request does not end the wait", 1000300, true, false, 0, 7, false, Q - 300},
        {"the first results of the new one draw at once", 1000900, true, false, 0, 8, true, 0},
    });
    run("no results come", {
        {"a key raises a search", 1000000, true, true, 3, 3, false, Q},
        {"still nothing", 1000000 + Q - 1, true, false, 0, 3, false, 1},
        {"a quarter period on, the key's frame is drawn anyway", 1000000 + Q, true, false, 0, 3, true, 0},
    });
    run("the period is the longer wait", {
        {"a frame", 1000000, true, false, 0, 0, true, 0},
        {"a key 1 ms later raises a search", 1001000, true, true, 4, 4, false, PERIOD - 1000},
        {"its first results draw at once, within the period", 1002000, true, false, 0, 5, true, 0},
        {"its later results wait for the period", 1003000, true, false, 0, 5, false, PERIOD - 1000},
        {"at the period's end they draw", 1002000 + PERIOD, true, false, 0, 5, true, 0},
    });
    run("the first results come after the key's frame", {
        {"a key raises request 3's search", 1000000, true, true, 2, 2, false, Q},
        {"a quarter period on, the key's frame", 1000000 + Q, true, false, 0, 2, true, 0},
        {"the first results 1 ms later draw at once", 1000000 + Q + 1000, true, false, 0, 3, true, 0},
        {"the next ones wait for the period", 1000000 + Q + 2000, true, false, 0, 3, false, PERIOD - 1000},
    });
    run("a second key before the first one's results", {
        {"a key raises request 5's search", 1000000, true, true, 4, 4, false, Q},
        {"the key's frame", 1000000 + Q, true, false, 0, 4, true, 0},
        {"a second key while request 5 runs", 1000000 + Q + 500, true, true, 5, 5, false, PERIOD - 500},
        {"a wake for request 5 waits for the period", 1000000 + Q + 900, true, false, 0, 5, false, PERIOD - 900},
        {"request 6's first results draw at once", 1000000 + Q + 1500, true, false, 0, 6, true, 0},
    });
    run("the hold is one per frame", {
        {"a key raises a search", 1000000, true, true, 1, 1, false, Q},
        {"a second key does not restart the wait", 1000000 + Q - 100, true, true, 1, 1, false, 100},
        {"the first wait's end draws", 1000000 + Q, true, false, 0, 1, true, 0},
        {"after the frame a new raise waits again", 1000000 + 2 * PERIOD, true, true, 2, 1, false, Q},
    });
}

}  // namespace
