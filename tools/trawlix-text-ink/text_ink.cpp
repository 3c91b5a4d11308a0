// Draws one line of text with the program's renderer and prints
// "width W ink N missing M": the text's width, the pixels of its colour
// blended over the list background (counted as the screenshot tool counts
// them) and the code points that drew the font's missing glyph. The text is
// given in hex, so that no command line's code page touches its bytes.
#include <stdio.h>
#include <stdlib.h>

#include "core/utf8.h"
#include "ink_pixels.h"
#include "render/glyph_cache.h"
#include "render/text_draw.h"

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int main(int argc, char **argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s FONT PX HEX-TEXT [0xRRGGBB]\n", argv[0]);
        return 2;
    }
    the_font = load_font(str_cstr(argv[1]));
    if (!the_font.file_data) {
        fprintf(stderr, "not a font: %s\n", argv[1]);
        return 1;
    }
    i32 px = atoi(argv[2]);
    u32 colour = argc > 4 ? (u32)strtoul(argv[4], nullptr, 16) | 0xFF000000u : 0xFFFFFFFFu;
    const char *hex = argv[3];
    static char text[4096];
    u64 len = 0;
    for (; hex[0] && hex[1] && len < sizeof(text); hex += 2) {
        int hi = hex_digit(hex[0]), lo = hex_digit(hex[1]);
        if (hi < 0 || lo < 0) return 2;
        text[len++] = (char)(hi << 4 | lo);
    }
    Str s{len, text};
    const u32 bg = 0xFF1A1A1A;
    TextSize size = draw_text_line(nullptr, 0, 0, px, px, colour, s);
    i64 w = size.width + 4 * (i64)px, h = 4 * (i64)px;
    u32 *pixels = (u32 *)malloc((size_t)(w * h) * sizeof(u32));
    if (!pixels) return 1;
    for (i64 i = 0; i < w * h; i++) pixels[i] = bg;
    PixelBuffer buffer{w, h, pixels, (u64)(w * h) * sizeof(u32)};
    draw_text_line(&buffer, 2 * px, (i32)(2 * px), px, px, colour, s);
    i64 ink = 0;
    for (i64 i = 0; i < w * h; i++) ink += is_ink(pixels[i], colour, bg);
    i32 missing = 0;
    GlyphCache *cache = glyph_cache_for_size(px);
    for (u64 i = 0; i < len && cache;) {
        Utf8Char c = utf8_decode((const u8 *)text + i, len - i);
        Glyph *g = glyph_cache_find(cache, c.code < 32 || c.code == 127 ? GLYPH_MARK_BASE + c.code : c.code);
        if (g && g->source == GLYPH_FROM_FONT && g->glyph_index == 0) missing++;
        i += c.len;
    }
    printf("width %lld ink %lld missing %d\n", (long long)size.width, (long long)ink, missing);
    return 0;
}
