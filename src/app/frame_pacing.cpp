#include "app/frame_pacing.h"

FramePacing frame_pacing_make(i64 period_us) {
    FramePacing p{};
    p.period_us = period_us;
    p.first_results_wait_us = period_us / 4;
    return p;
}

PacingStep frame_pacing_step(FramePacing *p, i64 now_us, bool dirty, bool raised, u64 request_before,
                             u64 woken_request) {
    if (raised && !p->holding) {
        p->holding = true;
        p->hold_start_us = now_us;
        p->hold_after_request = request_before;
    }
    if (raised) {
        p->awaiting = true;
        p->awaiting_after = request_before;
    }
    i64 held_us = p->holding ? now_us - p->hold_start_us : 0;
    if (p->holding && (woken_request > p->hold_after_request || held_us >= p->first_results_wait_us))
        p->holding = false;
    // Idle: the period bounds the wait, so a flag raised without a wake is
    // still seen within one period.
    if (!dirty) return PacingStep{false, p->period_us};
    // A key's first hits wait for no period: with the key's own frame
    // drawn a moment before, they would wait for most of one.
    if (p->awaiting && woken_request > p->awaiting_after) {
        p->awaiting = false;
        return PacingStep{true, 0};
    }
    i64 since_draw = p->drawn ? now_us - p->last_draw_us : p->period_us;
    i64 wait_us = p->period_us - since_draw;
    if (p->holding && p->first_results_wait_us - held_us > wait_us) wait_us = p->first_results_wait_us - held_us;
    if (wait_us <= 0) return PacingStep{true, 0};
    return PacingStep{false, wait_us};
}

void frame_pacing_drawn(FramePacing *p, i64 now_us) {
    p->drawn = true;
    p->last_draw_us = now_us;
    p->holding = false;
}
