// The star of the save toggle: its outline in the unit square, the
// rasteriser (81 samples per pixel, even-odd rule) and the cache of masks,
// one per size, kept for the program's lifetime. Interface thread only.
#pragma once

#include "core/buffers.h"
#include "render/draw.h"

struct StarMask {
    u8 in_use;   // 1 for a valid entry
    i64 w, h;
    u8 *mask;    // w * h coverage bytes, row by row
};

// Contours: a vertex count, then that many x, y pairs; a count of 0 ends it.
extern const f32 star_shape[];
extern DynArray star_masks;

// A fresh w x h mask of star_shape; empty (in_use 0) when w or h is below 1
// or memory is short.
StarMask star_mask_rasterise(i64 w, i64 h);
// The cached mask of that size, rasterised and kept on first use; null when
// there is nothing to draw.
const StarMask *star_mask_for_size(i64 w, i64 h);
// Draws the star inside r (inset by 18% of r's width on every side) in the
// colour, clipped to the buffer.
void draw_star(PixelBuffer *buffer, Rect r, u32 colour);
