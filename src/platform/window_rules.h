// The window layer's rules that both window backends (x11/, win32/) share
// and that need no window system: the double-click memory, UTF-16 surrogate
// joining, the pixel buffer's capacity and the nearest monitor. Pure; used
// only inside src/platform and by its tests.
#pragma once

#include "platform/os.h"

// One mouse button's last press that did not complete a double click.
// Time 0 means "no press remembered".
struct ClickMemory {
    u32 time_ms;
    i64 x, y;
};
// The system's double-click limits: the longest pause in milliseconds and
// the box the second press must fall inside (distances below width, height).
struct DoubleClickLimits {
    u32 time_ms;
    i64 width, height;
};
// True when a press at time t (the window system's milliseconds, which wrap)
// and client position x, y completes a double click with the remembered
// press; then the memory forgets its time, so that a third press starts a
// new pair. Otherwise the press is remembered. Each button has its own.
bool click_memory_press(ClickMemory *memory, u32 t, i64 x, i64 y, DoubleClickLimits limits);

// A high surrogate waiting for its low half; 0 when none waits.
struct SurrogateJoiner {
    u16 high;
};
// Feeds one UTF-16 unit of typed text. True, with *code_point set, when a
// whole character is complete. A high surrogate waits for the next unit; a
// low one completes it. A lone surrogate of either kind yields nothing.
bool surrogate_join(SurrogateJoiner *joiner, u32 unit, u32 *code_point);

// True for either value the window system takes as "place it yourself"
// (0x7FFFFFFF, WINDOW_POS_DEFAULT): the window is centred on the primary
// monitor's work area.
static inline bool is_default_position(i32 v) { return v == 0x7FFFFFFF || v == WINDOW_POS_DEFAULT; }

// Smallest power of two that holds width * height 32-bit pixels (at least 4).
u64 pixel_capacity_for(i64 width, i64 height);

// The frame the window system draws around a client area: its width on
// each side (the title bar is most of the top).
struct FrameExtents {
    i64 left, top, right, bottom;
};
// A client rectangle moved (and cut when the whole window is larger) so that
// the whole window, frame included, lies inside the work area: a window
// restored from its remembered client area never has its title bar above
// the top, where it could not be dragged or closed with the mouse. In place.
void fit_client_with_frame(i64 *x, i64 *y, i64 *width, i64 *height, FrameExtents frame, i64 work_x, i64 work_y,
                           i64 work_width, i64 work_height);

// Index of the monitor nearest to the point: the sum of the horizontal and
// vertical distances to its columns and rows (0 inside); the first on a
// tie; -1 when count is 0.
i64 nearest_monitor_index(Monitor *const *monitors, u64 count, i64 x, i64 y);
