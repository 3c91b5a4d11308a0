// Vertical metrics of the loaded font at a pixel size, for laying out rows.
// Interface thread (reads the_font).
#pragma once

#include "core/base.h"

// Where the baseline lies below a row's top for text of px pixels in rows
// of line_px pixels: the font's ascent at that size, rounded, plus half
// the row's extra height (rounded up). 0 when no font is loaded.
i32 font_baseline_px(i32 px, i32 line_px);
