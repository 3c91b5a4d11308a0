#include "render/glyph_cache.h"

#include <stdint.h>

#include "platform/os.h"

static const i64 POOL_FIRST_CAP = 0x20000;
static const i64 POOL_STEP = 0x4000000;  // 64 MiB

static inline Glyph *glyph_at(GlyphCache *cache, i64 i) { return (Glyph *)cache->glyphs.items + i; }

GlyphCache *glyph_cache_for_size(i32 px) {
    Font *font = &the_font;
    if (!font->file_data || px < 1) return nullptr;
    i64 at = 0;
    for (; at < font->caches.count; at++) {
        GlyphCache *c = (GlyphCache *)font->caches.items + at;
        if (c->pixel_size == px) return c;
        if (c->pixel_size > px) break;
    }
    GlyphCache fresh{};
    const u8 *hhea = font->file_data + font->font_info.hhea;
    i32 ascender = (i16)(hhea[4] << 8 | hhea[5]);
    i32 descender = (i16)(hhea[6] << 8 | hhea[7]);
    fresh.scale = (f32)px / (f32)(ascender - descender);  // checked positive at load
    fresh.pool = (u8 *)os_alloc((u64)POOL_FIRST_CAP + 1);
    if (fresh.pool) {
        fresh.pool[0] = 0;
        fresh.pool_cap = POOL_FIRST_CAP;
    }
    fresh.glyphs = array_make(sizeof(Glyph), 128);
    fresh.pixel_size = px;
    fresh.font = &font->font_info;
    GlyphCache *cache = (GlyphCache *)array_insert(&font->caches, sizeof(GlyphCache), at, &fresh);
    if (!cache) {
        os_free(fresh.pool);
        os_free(fresh.glyphs.items);
        return nullptr;
    }
    for (u32 code = 0; code < 127; code++) glyph_cache_add(cache, code);
    return cache;
}

// Room for n more bytes in the pool; bitmaps follow the pool when it moves.
static bool pool_reserve(GlyphCache *cache, i64 n) {
    if (!cache->pool) return false;
    if (cache->pool_used + n <= cache->pool_cap) return true;
    i64 cap = cache->pool_cap ? cache->pool_cap : POOL_FIRST_CAP;
    while (cap < cache->pool_used + n) cap = cap >= POOL_STEP ? cap + POOL_STEP : cap * 2;
    uintptr_t old = (uintptr_t)cache->pool;
    u8 *p = (u8 *)os_realloc(cache->pool, (u64)cap + 1);
    if (!p) return false;
    if ((uintptr_t)p != old) {
        for (i64 i = 0; i < cache->glyphs.count; i++) {
            Glyph *g = glyph_at(cache, i);
            if (g->bitmap) g->bitmap = p + ((uintptr_t)g->bitmap - old);
        }
    }
    cache->pool = p;
    cache->pool_cap = cap;
    return true;
}

Glyph *glyph_cache_add(GlyphCache *cache, u32 code) {
    if (!cache) return nullptr;
    Glyph entry{};
    entry.code = code;
    if (code >= 32 && cache->pool) {
        Font *font = &the_font;
        stbtt_fontinfo *info = cache->font;
        i32 g = font_glyph_index(info, &font->layout, code);
        bool outline = font_glyph_ok(font->file_data, &font->layout, g);
        if (!outline && g != 0) {
            g = 0;
            outline = font_glyph_ok(font->file_data, &font->layout, 0);
        }
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(info, g, &advance, &bearing);
        entry.advance = (i32)((f32)advance * cache->scale);
        entry.glyph_index = g;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (outline) stbtt_GetGlyphBitmapBox(info, g, cache->scale, cache->scale, &x0, &y0, &x1, &y1);
        // A damaged outline or metric can give an absurd box; such a glyph
        // keeps its advance and draws nothing.
        i64 limit = 8 * (i64)cache->pixel_size + 64;
        if (x1 - x0 < 0 || y1 - y0 < 0 || x1 - x0 > limit || y1 - y0 > limit) x0 = y0 = x1 = y1 = 0;
        entry.x_offset = x0;
        entry.y_offset = y0;
        entry.bitmap_w = x1 - x0;
        entry.bitmap_h = y1 - y0;
        i64 n = (i64)entry.bitmap_w * entry.bitmap_h;
        if (pool_reserve(cache, n)) {
            entry.bitmap = cache->pool + cache->pool_used;
            cache->pool_used += n;
            if (n) {
                stbtt_MakeGlyphBitmap(info, entry.bitmap, entry.bitmap_w, entry.bitmap_h, entry.bitmap_w, cache->scale,
                                      cache->scale, g);
                // Fuller edges: c becomes 255 * (1 - (1 - c/255)^2).
                for (i64 i = 0; i < n; i++) {
                    u32 c = entry.bitmap[i];
                    entry.bitmap[i] = (u8)(c * (510 - c) / 255);
                }
            }
        } else {
            entry.bitmap_w = entry.bitmap_h = 0;
        }
    }
    // Insert before the first larger code.
    i64 lo = 0, hi = cache->glyphs.count;
    while (lo < hi) {
        i64 mid = lo + (hi - lo) / 2;
        if (glyph_at(cache, mid)->code <= code) lo = mid + 1;
        else hi = mid;
    }
    return (Glyph *)array_insert(&cache->glyphs, sizeof(Glyph), lo, &entry);
}

Glyph *glyph_cache_find(GlyphCache *cache, u32 code) {
    i64 count = cache->glyphs.count;
    if (code < 127 && code < count) {
        Glyph *g = glyph_at(cache, code);
        if (g->code == code) return g;
    }
    i64 lo = count >= 127 ? 127 : 0, hi = count;
    while (lo < hi) {
        i64 mid = lo + (hi - lo) / 2;
        u32 c = glyph_at(cache, mid)->code;
        if (c == code) return glyph_at(cache, mid);
        if (c < code) lo = mid + 1;
        else hi = mid;
    }
    return nullptr;
}
