// The pixel buffer's drawing primitives: clear, fill, outline and coverage
// blending. Interface thread only; none of them allocates.
// Colours are 0xAARRGGBB; every pixel of the buffer stays opaque.
#pragma once

#include "core/base.h"
#include "platform/os.h"

struct Rect {
    i64 x, y, w, h;
};
struct Point {
    i64 x, y;
};

static inline Rect buffer_rect(const PixelBuffer *buffer) { return Rect{0, 0, buffer->width, buffer->height}; }

void clear_buffer(PixelBuffer *buffer, u32 colour);
// Opaque colours are stored, translucent ones blended, alpha 0 draws nothing.
void fill_rect(PixelBuffer *buffer, Rect clip, Rect rect, u32 colour);
// Four bands of thickness t inside rect, stored unblended.
void draw_rect_outline(PixelBuffer *buffer, Rect clip, Rect rect, i64 thickness, u32 colour);
// A w x h coverage bitmap (stride w) with its top-left byte at `at`.
void blend_coverage(PixelBuffer *buffer, Rect clip, const u8 *coverage, i64 w, i64 h, Point at, u32 colour);
