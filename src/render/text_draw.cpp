#include "render/text_draw.h"

#include "render/draw.h"
#include "render/glyph_cache.h"

// Bytes 0x80..0xFF are read as signed and widened, so they become the codes
// 0xFFFFFF80..0xFFFFFFFF, which no font maps: each draws the missing glyph.
static inline u32 byte_code(char byte) { return (u32)(i32)(i8)byte; }

static Glyph *lookup(GlyphCache *cache, u32 code) {
    Glyph *g = glyph_cache_find(cache, code);
    return g ? g : glyph_cache_add(cache, code);
}

TextSize draw_text(PixelBuffer *buffer, i64 pen_x, i32 baseline_y, i32 pixel_size, i32 line_height, u32 colour,
                   Str text) {
    GlyphCache *cache = glyph_cache_for_size(pixel_size);
    i64 x0 = pen_x, pen = pen_x, widest = 0;
    i64 baseline = baseline_y, height = line_height;
    bool draw = buffer && buffer->pixels;
    Rect clip = draw ? buffer_rect(buffer) : Rect{};
    for (u64 i = 0; i < text.len; i++) {
        char byte = text.data[i];
        if (byte == '\n') {
            if (pen - x0 > widest) widest = pen - x0;
            baseline += line_height;
            pen = x0;
            height += line_height;
            continue;
        }
        if (!cache) continue;  // no font: layout keeps its lines, nothing else
        if (byte == '\t') {
            pen += 2 * (i64)pixel_size;
            continue;
        }
        Glyph *g = lookup(cache, byte_code(byte));
        if (!g || !g->bitmap) {
            pen += pixel_size / 4 + 1;
            continue;
        }
        if (draw && g->bitmap_w && g->bitmap_h) {
            blend_coverage(buffer, clip, g->bitmap, g->bitmap_w, g->bitmap_h,
                           Point{pen + g->x_offset, baseline + g->y_offset}, colour);
        }
        // Taken first: looking up the next byte may move the list.
        i32 advance = g->advance, index = g->glyph_index;
        if (i + 1 < text.len) {
            char next_byte = text.data[i + 1];
            if (next_byte != '\n' && next_byte != '\t') {
                Glyph *next = lookup(cache, byte_code(next_byte));
                if (next && next->bitmap) {
                    int kern = stbtt_GetGlyphKernAdvance(cache->font, index, next->glyph_index);
                    pen += (i64)((f32)kern * cache->scale);
                }
            }
        }
        pen += advance;
    }
    if (pen - x0 > widest) widest = pen - x0;
    return TextSize{widest, height};
}
