// Program-wide state of the interface thread made at start-up: the frame
// pacing numbers. The window and the text metrics belong to the interface
// (ui/ui_state.h).
#pragma once

#include "platform/os.h"

extern i32 refresh_hz;  // at least 30
extern i32 frame_period_us;

// The pacing rate for a monitor's refresh rate (never below 30 Hz) and the
// length of one loop turn at that rate.
static inline i32 pacing_hz(i32 monitor_hz) { return monitor_hz < 30 ? 30 : monitor_hz; }
static inline i32 frame_period_for(i32 hz) { return 1000000 / hz; }
