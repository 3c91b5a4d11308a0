// Glyphs of the_font rasterised once per pixel size: one GlyphCache per size
// with a byte pool for the bitmaps and the glyph list sorted by code.
// Interface thread only; caches and glyphs are never freed.
#pragma once

#include "render/font.h"

struct Glyph {
    u32 code;
    i32 y_offset;     // top row of the bitmap relative to the baseline
    i32 x_offset;     // left column relative to the pen
    i32 glyph_index;  // for kerning
    i32 advance;      // whole pixels
    i32 bitmap_w;
    i32 bitmap_h;
    u8 *bitmap;       // in pool, stride bitmap_w; null for codes below 32
    u8 source;        // GLYPH_FROM_*: kerning applies between two glyphs of the_font
};

enum : u8 { GLYPH_FROM_FONT = 0, GLYPH_FROM_FALLBACK = 1, GLYPH_FROM_MARK = 2 };

// Keys past the last code point: the visible mark of a control character c
// (0 to 31 and 127) is cached under GLYPH_MARK_BASE + c, a box with the
// character's caret letter (J for a line feed, ? for DEL) cut out of it.
enum : u32 { GLYPH_MARK_BASE = 0x110000 };

struct GlyphCache {
    stbtt_fontinfo *font;
    f32 scale;        // font units to pixels
    i32 pixel_size;
    i64 pool_used;
    u8 *pool;         // pool_cap + 1 bytes
    i64 pool_cap;
    DynArray glyphs;  // Glyph; codes 0..126 at their own index, then ascending
};

// The cache of the_font for px pixels, made on first use; null when there
// is no font or px is below 1. The pointer holds until another size is made.
GlyphCache *glyph_cache_for_size(i32 px);
// Rasterises the code into the pool and inserts its entry in code order;
// null when the list could not grow. A code point the_font lacks comes from
// a fallback font (render/fallback_fonts.h), scaled to the font's em and
// kept within its ascender and descender; one no font has is the_font's
// missing glyph.
Glyph *glyph_cache_add(GlyphCache *cache, u32 code);
// The entry for the code, or null when it is not cached yet.
Glyph *glyph_cache_find(GlyphCache *cache, u32 code);
