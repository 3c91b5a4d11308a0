// Pure helpers of the window procedure, kept apart so that they can be tested
// without a window: joining UTF-16 surrogate pairs into code points, and the
// per-button double-click test.
#pragma once

#include "core/base.h"

// A high surrogate waiting for its low half; 0 when none waits.
struct SurrogateJoiner {
    u16 high;
};
// Feeds one UTF-16 unit of typed text. True, with *code_point set, when a
// whole character is complete. A high surrogate waits for the next unit; a
// low one completes it. A lone surrogate of either kind yields nothing.
bool surrogate_join(SurrogateJoiner *joiner, u32 unit, u32 *code_point);

// The last press of one mouse button that did not complete a double click.
struct ClickMemory {
    u32 time;  // message time in milliseconds; 0 when nothing is remembered
    i32 x, y;  // client position
};
// True when the press at time t and client position x, y completes a double
// click with the remembered one; updates the memory either way.
bool double_click_test(ClickMemory *memory, u32 t, i32 x, i32 y, u32 double_click_ms, i32 max_dx, i32 max_dy);
