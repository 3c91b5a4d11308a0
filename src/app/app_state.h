// Program-wide state of the interface thread made at start-up: the window,
// the frame pacing numbers and the DPI-scaled text metrics.
#pragma once

#include "platform/os.h"

extern Window *the_window;
extern const u32 clear_colour;      // 0xFF1A1A1A
extern i32 refresh_hz;              // at least 30
extern i32 frame_period_us;
extern i32 font_size_px, line_height_px, text_y_offset_px;

// A length of n pixels at 96 DPI at the given DPI: (n * dpi + 48) / 96.
static inline i32 dpi_scale(i32 n, i32 dpi) { return (n * dpi + 48) / 96; }
// Recomputes font_size_px, line_height_px and text_y_offset_px from the
// settings for a DPI (start-up, DPI changes, resizes).
void compute_scaled_metrics(i32 dpi);
// The pacing rate for a monitor's refresh rate (never below 30 Hz) and the
// length of one loop turn at that rate.
static inline i32 pacing_hz(i32 monitor_hz) { return monitor_hz < 30 ? 30 : monitor_hz; }
static inline i32 frame_period_for(i32 hz) { return 1000000 / hz; }
