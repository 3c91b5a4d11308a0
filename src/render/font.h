// The one font all text is drawn with: the whole file in memory, the
// stb_truetype record over it and the glyph caches per pixel size.
// Loaded at start-up on the interface thread and kept for the program's
// lifetime; the_font.file_data == nullptr means there is no font.
#pragma once

#include "core/buffers.h"
#include "render/font_check.h"
#include "stb_truetype.h"

struct Font {
    i64 file_size;
    u8 *file_data;
    stbtt_fontinfo font_info;
    DynArray caches;     // GlyphCache, ascending pixel_size
    FontLayout layout;   // where the checked tables lie
};

extern Font the_font;

// A zero Font when the file cannot be read, is not a font, or is damaged
// (a table that does not fit the file, or that stb_truetype would misread).
Font load_font(Str path);

// Fills the_font from the first of these that loads: the configured file
// (when not empty), source_code_pro.otf beside the executable, then a
// monospace font of the system. False when none loads: text then draws
// nothing and measures zero width.
bool load_font_with_fallbacks(Str configured_path);

// The system fonts tried last, ended by a null entry.
extern const char *const system_monospace_fonts[];

// Frees a font's file, caches and pools and zeroes it. The program keeps its
// font for its lifetime; tests and tools that load many fonts release them.
void font_release(Font *font);
