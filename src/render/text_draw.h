// Drawing and measuring text with the_font: UTF-8 decoded, one glyph per
// code point from the cache for the pixel size (fallback fonts for code
// points the font lacks), kerning between neighbouring glyphs of the font.
// Invalid bytes draw one replacement mark each; control characters draw as
// visible marks. Interface thread only; allocates only when a glyph is
// first cached.
#pragma once

#include "core/base.h"
#include "platform/os.h"
#include "render/draw.h"

struct GlyphCache;

struct TextSize {
    i64 width;
    i64 height;  // line_height per line
};

// Draws text with its first baseline at baseline_y, starting at pen_x, or
// only measures it when buffer is null; both give the same size. Line feeds
// start a new line line_height lower and a tab advances twice the pixel
// size; other control characters are marks. Without a font nothing is
// drawn and the width is 0.
TextSize draw_text(PixelBuffer *buffer, i64 pen_x, i32 baseline_y, i32 pixel_size, i32 line_height, u32 colour,
                   Str text);

// The same on one line, for names, fields and hit lines: every control
// character, line feed and tab included, is a visible mark and the row
// never moves. The height is line_height.
TextSize draw_text_line(PixelBuffer *buffer, i64 pen_x, i32 baseline_y, i32 pixel_size, i32 line_height, u32 colour,
                        Str text);

// One line laid out code point by code point, as draw_text_line does it,
// for callers that draw between code points (the cursors of a field).
struct TextPen {
    PixelBuffer *buffer;  // null: measure only
    Rect clip;
    GlyphCache *cache;    // null: no font, nothing advances
    i64 x;                // the pen
    i64 baseline;
    i32 pixel_size;
    u32 colour;
};
TextPen text_pen(PixelBuffer *buffer, i64 pen_x, i64 baseline_y, i32 pixel_size, u32 colour);
// Draws (or measures) the code point that starts at text.data[at] and moves
// the pen past it, kerning included; returns the offset after it.
u64 text_pen_step(TextPen *pen, Str text, u64 at);
