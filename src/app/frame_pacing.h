// When the main loop draws: at most one frame per frame period, none while
// nothing changed, and a frame whose input asked for a search waits a little
// for that search's first results, which are drawn at once when they come
// (one frame more within the period). Pure decisions over times in microseconds
// since the loop began; the interface thread's main loop owns the state.
#pragma once

#include "core/base.h"

// The pacing rate for a monitor's refresh rate (never below 30 Hz) and the
// length of one loop turn at that rate.
static inline i32 pacing_hz(i32 monitor_hz) { return monitor_hz < 30 ? 30 : monitor_hz; }
static inline i32 frame_period_for(i32 hz) { return 1000000 / hz; }

struct FramePacing {
    i64 period_us;
    i64 first_results_wait_us;  // how long a frame may wait for them
    bool drawn;                 // a frame has been drawn
    i64 last_draw_us;
    bool holding;               // waiting for the first results of a request
    i64 hold_start_us;
    u64 hold_after_request;     // results of a later request end the wait
    // A search was asked for and its first results (or its end) are not
    // drawn yet: a wake for a request after awaiting_after draws at once.
    bool awaiting;
    u64 awaiting_after;
};

struct PacingStep {
    bool draw;       // draw now
    i64 wait_us;     // else: wait this long for input or a wake, then ask again
};

// A quarter of the period: a quick search's first hits show in the key's
// own frame, while a slow one delays the key's echo by at most this much.
FramePacing frame_pacing_make(i64 period_us);

// After a pump at now_us. dirty: input arrived or a redraw was asked for
// since the last frame; raised: a search was requested since the last step,
// while the search side served request_before; woken_request: the request
// whose results last woke the loop.
PacingStep frame_pacing_step(FramePacing *p, i64 now_us, bool dirty, bool raised, u64 request_before,
                             u64 woken_request);

// The frame is being drawn at now_us.
void frame_pacing_drawn(FramePacing *p, i64 now_us);
