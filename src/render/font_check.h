// Checks a font file's bytes before stb_truetype reads them, since
// stb_truetype trusts its input: the table directory, every table it reads,
// and each glyph's outline and cmap lookup when first used.
// Pure functions over the bytes; safe on any thread.
#pragma once

#include "core/base.h"

struct stbtt_fontinfo;

// Where the tables stb_truetype reads lie in the file, all checked against
// its size. Offsets are from the start of the file.
struct FontLayout {
    u32 glyph_count;              // maxp numGlyphs, at least 1
    u32 cmap_sub, cmap_sub_end;   // the cmap subtable stb_truetype picks
    u32 loca, loca_end, loca_format;
    u32 glyf, glyf_end;           // TrueType outlines (0 when CFF)
    u32 cff, cff_end, fdselect;   // CFF outlines (0 when TrueType)
    bool kern_ok, gpos_ok;        // false: that table is left out of kerning
};

// True when the bytes are a font whose tables lie inside the file and hold
// what stb_truetype reads from them at start-up.
bool font_check_tables(const u8 *data, u64 size, FontLayout *layout);
// After stbtt_InitFont: bounds every CFF buffer by the CFF table and leaves
// out a kerning table that failed its check.
void font_bound_info(stbtt_fontinfo *info, const FontLayout *layout);
// The glyph index of a code as stbtt_FindGlyphIndex gives it, or 0 (the
// missing glyph) when the lookup would read outside the cmap subtable or the
// index is past the font's last glyph.
i32 font_glyph_index(const stbtt_fontinfo *info, const FontLayout *layout, u32 code);
// True when the glyph's outline can be read and rasterised safely.
bool font_glyph_ok(const u8 *data, const FontLayout *layout, i32 glyph);
