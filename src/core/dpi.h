// DPI scaling: lengths written for 96 DPI (the style table, the settings'
// font size and line height) at a window's or a monitor's DPI. The one
// place the rule lives; header-only and pure, any thread.
#pragma once

#include "core/base.h"

enum { BASE_DPI = 96 };

// n pixels at 96 DPI at the given DPI: (n * dpi + 48) / 96, the division
// truncating toward zero.
static inline i32 dpi_scale(i32 n, i32 dpi) { return (n * dpi + BASE_DPI / 2) / BASE_DPI; }

// The scale factor a Window or Monitor records for its DPI: dpi / 96.
static inline f32 dpi_scale_factor(i32 dpi) { return (f32)dpi * (1.0f / (f32)BASE_DPI); }
