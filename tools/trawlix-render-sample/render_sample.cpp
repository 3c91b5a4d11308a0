// Draws a sample frame with the program's own renderer (text in the default
// font, stars at the field-row sizes, the primitives) and writes it as PNG.
// Usage: trawlix-render-sample OUT.png [FONT]
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "core/log.h"
#include "render/draw.h"
#include "render/font.h"
#include "render/star_mask.h"
#include "render/text_draw.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// Paints one fixed 720 x 260 frame in memory, from top to bottom, then turns its pixels into RGBA
// bytes and hands them to the PNG writer. The exit status is 2 for a missing output path, 1 when
// the PNG cannot be written and 0 otherwise.
int main(int argc, char **argv) {
    if (argc < 2) {
        log_print("usage: %s OUT.png [FONT]\n", argv[0]);
        return 2;
    }
    // A missing font is reported but does not end the run: the stars and rectangles are still
    // drawn and the status stays 0.
    if (!load_font_with_fallbacks(str_cstr(argc > 2 ? argv[2] : ""))) log_print("no font found; drawing without text\n");

    const i64 w = 720, h = 260;
    std::vector<u32> pixels((size_t)(w * h));
    // The buffer points into the vector's storage, so pixels must not be resized while drawing
    // goes on.
    PixelBuffer buffer{w, h, pixels.data(), (u64)pixels.size() * 4};
    Rect clip = buffer_rect(&buffer);
    clear_buffer(&buffer, 0xFF1A1A1A);

    // A field row: text, its outline, a filled and an unfilled star.
    i32 px = 20, line = 24;
    fill_rect(&buffer, clip, Rect{10, 10, 700, 28}, 0xFF2A2A2A);
    draw_rect_outline(&buffer, clip, Rect{10, 10, 700, 28}, 1, 0xFF606060);
    draw_text(&buffer, 16, 30, px, line, 0xFFE0E0E0, STR_LIT("Path: /home/user/projects/trawlix/src"));
    // The row spans y 10 to 38, so a 24-pixel star at y 12 leaves 2 pixels above and below.
    draw_star(&buffer, Rect{650, 12, 24, 24}, 0xFFFFFF00);
    draw_star(&buffer, Rect{680, 12, 24, 24}, 0x44FFFFFF);

    const char sample[] =
        "src/render/text_draw.cpp\n"
        "  42:17  TextSize draw_text(PixelBuffer *buffer, i64 pen_x, ...)\n"
        "The quick brown fox jumps over the lazy dog 0123456789\n"
        "{}[]()<>;:,.!?@#$%^&*-+=_|\\/~`'\" tab:\tcr:\r e-acute: \xC3\xA9";
    TextSize size = draw_text(&buffer, 16, 70, px, line, 0xFFC8C8C8, STR_LIT(sample));
    // The box comes after the text because its size is what draw_text returned; x 14 and width + 4
    // leave 2 pixels on either side.
    fill_rect(&buffer, clip, Rect{14, 52, size.width + 4, size.height}, 0x33FFFFFF);
    draw_rect_outline(&buffer, clip, Rect{14, 52, size.width + 4, size.height}, 1, 0xFF4080FF);

    // Stars at 22 and 24 pixels (16 x 16 masks), hovered red, and a large one.
    draw_star(&buffer, Rect{16, 160, 22, 22}, 0xFFFFFF00);
    draw_star(&buffer, Rect{44, 160, 24, 24}, 0xFFFF0000);
    draw_star(&buffer, Rect{74, 160, 24, 24}, 0x99FFFFFF);
    draw_star(&buffer, Rect{110, 150, 100, 100}, 0xFFFFFF00);
    draw_text(&buffer, 230, 210, 32, 36, 0xFFFFFFFF, STR_LIT("Trawlix 32px"));

    std::vector<u8> rgba((size_t)(w * h * 4));
    for (i64 i = 0; i < w * h; i++) {
        u32 p = pixels[(size_t)i];
        // Shifts pick the channels out of 0xAARRGGBB whatever the machine's byte order: 0xFF4080FF
        // becomes 40 80 FF.
        rgba[(size_t)i * 4 + 0] = (u8)(p >> 16);
        rgba[(size_t)i * 4 + 1] = (u8)(p >> 8);
        rgba[(size_t)i * 4 + 2] = (u8)p;
        // The pixel's own alpha is dropped, so the PNG is opaque throughout.
        rgba[(size_t)i * 4 + 3] = 255;
    }
    if (!stbi_write_png(argv[1], (int)w, (int)h, 4, rgba.data(), (int)(w * 4))) {
        log_print("cannot write %s\n", argv[1]);
        return 1;
    }
    log_print("wrote %s (%lldx%lld)\n", argv[1], (long long)w, (long long)h);
    return 0;
}
