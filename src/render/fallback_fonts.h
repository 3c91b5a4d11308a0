// Fonts that supply the code points the_font lacks: named by the platform
// (os_font_files_for_code_point), loaded and checked once each like the_font,
// and kept for the program's lifetime with the answer for every code asked.
// Interface thread only.
#pragma once

#include "platform/os.h"
#include "render/font.h"

enum { FALLBACK_FONTS_MAX = 32 };

// The fallback font with a glyph for the code (set in *glyph), or null when
// none has one. The fonts already loaded are asked first, in the order they
// were loaded; only when none has the code is the platform asked, once per
// code.
Font *fallback_font_for_code(u32 code, i32 *glyph);

// Where the candidate files come from; the platform's service by default.
// Tests point it at fixed files.
typedef void (*FontFileSource)(u32 code, FontFileFn fn, void *context);
extern FontFileSource fallback_font_source;

// Frees every fallback font and forgets every answer (tests and tools).
void fallback_fonts_release(void);
