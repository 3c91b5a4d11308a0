#include "render/text_draw.h"

#include "core/utf8.h"
#include "render/draw.h"
#include "render/glyph_cache.h"

// The cache key of the character at text[at]: its code point, the mark of a
// control character, or the replacement character for an invalid byte.
static u32 glyph_key(Str text, u64 at, u32 *len) {
    Utf8Char c = utf8_decode((const u8 *)text.data + at, text.len - at);
    *len = c.len;
    if (c.code < 32 || c.code == 127) return GLYPH_MARK_BASE + c.code;
    return c.code;
}

static Glyph *lookup(GlyphCache *cache, u32 code) {
    Glyph *g = glyph_cache_find(cache, code);
    return g ? g : glyph_cache_add(cache, code);
}

TextPen text_pen(PixelBuffer *buffer, i64 pen_x, i64 baseline_y, i32 pixel_size, u32 colour) {
    bool draw = buffer && buffer->pixels;
    return TextPen{draw ? buffer : nullptr, draw ? buffer_rect(buffer) : Rect{}, glyph_cache_for_size(pixel_size),
                   pen_x,
                   baseline_y,
                   pixel_size,
                   colour};
}

u64 text_pen_step(TextPen *pen, Str text, u64 at) {
    u32 len = 1;
    u32 key = glyph_key(text, at, &len);
    GlyphCache *cache = pen->cache;
    if (!cache) return at + len;
    Glyph *g = lookup(cache, key);
    if (!g || !g->bitmap) {
        pen->x += pen->pixel_size / 4 + 1;
        return at + len;
    }
    if (pen->buffer && g->bitmap_w && g->bitmap_h) {
        blend_coverage(pen->buffer, pen->clip, g->bitmap, g->bitmap_w, g->bitmap_h,
                       Point{pen->x + g->x_offset, pen->baseline + g->y_offset}, pen->colour);
    }
    // Taken first: looking up the next glyph may move the list.
    i32 advance = g->advance, index = g->glyph_index;
    u8 source = g->source;
    if (at + len < text.len && source == GLYPH_FROM_FONT) {
        u32 next_len = 1;
        Glyph *next = lookup(cache, glyph_key(text, at + len, &next_len));
        if (next && next->bitmap && next->source == GLYPH_FROM_FONT) {
            int kern = stbtt_GetGlyphKernAdvance(cache->font, index, next->glyph_index);
            pen->x += (i64)((f32)kern * cache->scale);
        }
    }
    pen->x += advance;
    return at + len;
}

TextSize draw_text(PixelBuffer *buffer, i64 pen_x, i32 baseline_y, i32 pixel_size, i32 line_height, u32 colour,
                   Str text) {
    TextPen pen = text_pen(buffer, pen_x, baseline_y, pixel_size, colour);
    i64 widest = 0, height = line_height;
    for (u64 i = 0; i < text.len;) {
        char byte = text.data[i];
        if (byte == '\n') {
            if (pen.x - pen_x > widest) widest = pen.x - pen_x;
            pen.baseline += line_height;
            pen.x = pen_x;
            height += line_height;
            i++;
            continue;
        }
        if (byte == '\t') {
            if (pen.cache) pen.x += 2 * (i64)pixel_size;
            i++;
            continue;
        }
        i = text_pen_step(&pen, text, i);
    }
    if (pen.x - pen_x > widest) widest = pen.x - pen_x;
    return TextSize{widest, height};
}

TextSize draw_text_line(PixelBuffer *buffer, i64 pen_x, i32 baseline_y, i32 pixel_size, i32 line_height, u32 colour,
                        Str text) {
    TextPen pen = text_pen(buffer, pen_x, baseline_y, pixel_size, colour);
    for (u64 i = 0; i < text.len;) i = text_pen_step(&pen, text, i);
    return TextSize{pen.x - pen_x, line_height};
}
