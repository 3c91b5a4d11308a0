#include "render/font_metrics.h"

#include "render/font.h"

i32 font_baseline_px(i32 px, i32 line_px) {
    const Font *font = &the_font;
    if (!font->file_data || px < 1) return 0;
    // The same ascender and descender that size the glyph caches (hhea),
    // so the baseline matches the glyphs drawn.
    const u8 *hhea = font->file_data + font->font_info.hhea;
    i32 ascender = (i16)(hhea[4] << 8 | hhea[5]);
    i32 descender = (i16)(hhea[6] << 8 | hhea[7]);
    if (ascender - descender <= 0) return 0;
    i64 span = ascender - descender;
    i64 ascent = ((i64)ascender * px + span / 2) / span;  // nearest
    i32 extra = line_px - px;
    return (i32)ascent + (extra > 0 ? (extra + 1) / 2 : extra / 2);
}
