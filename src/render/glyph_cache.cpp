#include "render/glyph_cache.h"

#include <stdint.h>

#include "platform/os.h"
#include "render/fallback_fonts.h"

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

// The glyph g of a font rasterised into the pool at the scale, as the entry's
// metrics and bitmap. A damaged outline or metric can give an absurd box;
// such a glyph keeps its advance and draws nothing.
static void rasterise(GlyphCache *cache, Glyph *entry, Font *font, i32 g, f32 scale) {
    stbtt_fontinfo *info = &font->font_info;
    bool outline = font_glyph_ok(font->file_data, &font->layout, g);
    if (!outline && g != 0) {
        g = 0;
        outline = font_glyph_ok(font->file_data, &font->layout, 0);
    }
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(info, g, &advance, &bearing);
    entry->advance = (i32)((f32)advance * scale);
    entry->glyph_index = g;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (outline) stbtt_GetGlyphBitmapBox(info, g, scale, scale, &x0, &y0, &x1, &y1);
    i64 limit = 8 * (i64)cache->pixel_size + 64;
    if (x1 - x0 < 0 || y1 - y0 < 0 || x1 - x0 > limit || y1 - y0 > limit) x0 = y0 = x1 = y1 = 0;
    entry->x_offset = x0;
    entry->y_offset = y0;
    entry->bitmap_w = x1 - x0;
    entry->bitmap_h = y1 - y0;
    i64 n = (i64)entry->bitmap_w * entry->bitmap_h;
    if (!pool_reserve(cache, n)) {
        entry->bitmap_w = entry->bitmap_h = 0;
        return;
    }
    entry->bitmap = cache->pool + cache->pool_used;
    cache->pool_used += n;
    if (n) {
        stbtt_MakeGlyphBitmap(info, entry->bitmap, entry->bitmap_w, entry->bitmap_h, entry->bitmap_w, scale, scale, g);
        // Fuller edges: c becomes 255 * (1 - (1 - c/255)^2).
        for (i64 i = 0; i < n; i++) {
            u32 c = entry->bitmap[i];
            entry->bitmap[i] = (u8)(c * (510 - c) / 255);
        }
    }
}

static i32 hhea_value(const Font *font, u32 at) {
    const u8 *hhea = font->file_data + font->font_info.hhea;
    return (i16)(hhea[at] << 8 | hhea[at + 1]);
}

// A fallback font's scale for this cache: its em as large as the_font's,
// made smaller when its ascender or descender would then pass the_font's,
// so that its glyphs sit on the row's baseline within the row.
static f32 fallback_scale(GlyphCache *cache, const Font *fallback) {
    const Font *font = &the_font;
    const u8 *head = font->file_data + font->font_info.head;
    const u8 *fhead = fallback->file_data + fallback->font_info.head;
    u32 em = (u32)(head[18] << 8 | head[19]), fem = (u32)(fhead[18] << 8 | fhead[19]);
    f32 scale = em && fem ? cache->scale * (f32)em / (f32)fem : cache->scale;
    f32 ascender = (f32)hhea_value(font, 4) * cache->scale, descender = (f32)-hhea_value(font, 6) * cache->scale;
    i32 fascender = hhea_value(fallback, 4), fdescender = -hhea_value(fallback, 6);
    if (fascender > 0 && (f32)fascender * scale > ascender) scale = ascender / (f32)fascender;
    if (fdescender > 0 && (f32)fdescender * scale > descender) scale = descender / (f32)fdescender;
    return scale > 0 ? scale : cache->scale;  // a damaged font's metrics can give no room at all
}

// The visible mark of control character c: a box from the top of the
// capitals to a little below the baseline, one cell wide, with the caret
// letter cut out of it at a smaller size.
static void make_mark(GlyphCache *cache, Glyph *entry, u32 c) {
    Font *font = &the_font;
    const Glyph *m = glyph_at(cache, 'M');
    i32 px = cache->pixel_size;
    // Kept near the pixel size whatever a damaged font's M says.
    i32 cell = m->advance > 4 && m->advance <= 2 * px + 4 ? m->advance : px / 2 + 2;
    i32 cap = m->y_offset < 0 && -m->y_offset <= 2 * px ? -m->y_offset : px * 2 / 3 + 1;
    i32 below = px / 8 > 1 ? px / 8 : 1;
    entry->advance = cell;
    entry->x_offset = 1;
    entry->y_offset = -cap;
    entry->bitmap_w = cell - 2;
    entry->bitmap_h = cap + below;
    i64 n = (i64)entry->bitmap_w * entry->bitmap_h;
    // The letter is rasterised into scratch room after the mark.
    u32 letter = c == 127 ? '?' : c + 64;
    i32 g = font_glyph_index(&font->font_info, &font->layout, letter);
    f32 scale = cache->scale * 0.7f;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (g && font_glyph_ok(font->file_data, &font->layout, g))
        stbtt_GetGlyphBitmapBox(&font->font_info, g, scale, scale, &x0, &y0, &x1, &y1);
    i32 lw = x1 - x0, lh = y1 - y0;
    if (lw <= 0 || lh <= 0 || lw > entry->bitmap_w || lh > entry->bitmap_h) lw = lh = 0;
    if (!pool_reserve(cache, n + (i64)lw * lh)) {
        entry->bitmap_w = entry->bitmap_h = 0;
        return;
    }
    u8 *box = cache->pool + cache->pool_used;
    memset(box, 255, (size_t)n);
    if (lw) {
        u8 *scratch = box + n;
        stbtt_MakeGlyphBitmap(&font->font_info, scratch, lw, lh, lw, scale, scale, g);
        i32 left = (entry->bitmap_w - lw) / 2, top = (entry->bitmap_h - lh) / 2;
        for (i32 y = 0; y < lh; y++)
            for (i32 x = 0; x < lw; x++) {
                u8 *p = box + (i64)(top + y) * entry->bitmap_w + left + x;
                *p = (u8)(255 - scratch[(i64)y * lw + x]);
            }
    }
    entry->bitmap = box;
    cache->pool_used += n;
}

Glyph *glyph_cache_add(GlyphCache *cache, u32 code) {
    if (!cache) return nullptr;
    Glyph entry{};
    entry.code = code;
    if (code >= GLYPH_MARK_BASE && code < GLYPH_MARK_BASE + 128 && cache->pool && cache->glyphs.count >= 127) {
        entry.source = GLYPH_FROM_MARK;
        make_mark(cache, &entry, code - GLYPH_MARK_BASE);
    } else if (code >= 32 && cache->pool) {
        Font *font = &the_font;
        i32 g = font_glyph_index(cache->font, &font->layout, code);
        i32 fallback_glyph = 0;
        Font *fallback = g == 0 && code < GLYPH_MARK_BASE ? fallback_font_for_code(code, &fallback_glyph) : nullptr;
        if (fallback) {
            entry.source = GLYPH_FROM_FALLBACK;
            rasterise(cache, &entry, fallback, fallback_glyph, fallback_scale(cache, fallback));
        } else {
            rasterise(cache, &entry, font, g, cache->scale);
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
