// Drawing and measuring text with the_font, byte by byte (no UTF-8
// decoding): each byte is one glyph of the cache for the pixel size.
// Interface thread only; allocates only when a glyph is first cached.
#pragma once

#include "core/base.h"
#include "platform/os.h"

struct TextSize {
    i64 width;
    i64 height;  // line_height per line
};

// Draws text with its first baseline at baseline_y, starting at pen_x, or
// only measures it when buffer is null; both give the same size. Line feeds
// start a new line line_height lower. Without a font nothing is drawn and
// the width is 0.
TextSize draw_text(PixelBuffer *buffer, i64 pen_x, i32 baseline_y, i32 pixel_size, i32 line_height, u32 colour,
                   Str text);
