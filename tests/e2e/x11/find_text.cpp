// Test helper for the desktop tests: reads text back from the screen. It
// draws TEXT with the program's own renderer and font, in a colour over a
// background, and looks for those pixels inside a rectangle of a window,
// so a test can tell that the program shows exactly these words.
//
//   trawlix_find_text FONT PIXEL-SIZE 0xRRGGBB 0xBACKGROUND TEXT X Y W H WINDOW-ID
//       prints "x y" of the first place where the text lies and exits 0;
//       exits 1 when the rectangle does not show it
//
// A pixel matches when each channel is within a few levels of the drawing,
// and a few stray pixels may differ, so that a program built by another
// compiler (trawlix.exe under Wine) reads the same; one glyph changed does
// not.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "render/draw.h"
#include "render/font.h"
#include "render/text_draw.h"

// In grab_x11.cpp, away from the X headers, whose Window and Font clash
// with the program's: a rectangle of a window as 0xRRGGBB words.
bool grab_window_rect(unsigned long window, long x, long y, long w, long h, std::vector<unsigned> *rgb,
                      long *out_w, long *out_h);

namespace {

struct Image {
    i64 w = 0, h = 0;
    std::vector<u32> rgb;  // 0xRRGGBB
    u32 at(i64 x, i64 y) const { return rgb[(size_t)(y * w + x)]; }
};

// The text drawn over the background, cut to the box of its ink.
bool render(i32 px, u32 colour, u32 bg, Str text, Image *out) {
    i64 width = draw_text_line(nullptr, 0, 0, px, px, 0, text).width;
    if (width <= 0) return false;
    i64 w = width + 2 * px, h = 3 * px;
    std::vector<u32> pixels((size_t)(w * h));
    PixelBuffer buffer{w, h, pixels.data(), (u64)pixels.size() * 4};
    clear_buffer(&buffer, 0xFF000000 | bg);
    draw_text_line(&buffer, px, (i32)(2 * px), px, px, 0xFF000000 | colour, text);
    i64 x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (i64 y = 0; y < h; y++)
        for (i64 x = 0; x < w; x++)
            if ((pixels[(size_t)(y * w + x)] & 0xFFFFFFu) != bg) {
                if (x < x0) x0 = x;
                if (y < y0) y0 = y;
                if (x > x1) x1 = x;
                if (y > y1) y1 = y;
            }
    if (x1 < 0) return false;
    out->w = x1 - x0 + 1;
    out->h = y1 - y0 + 1;
    out->rgb.resize((size_t)(out->w * out->h));
    for (i64 y = 0; y < out->h; y++)
        for (i64 x = 0; x < out->w; x++)
            out->rgb[(size_t)(y * out->w + x)] = pixels[(size_t)((y + y0) * w + x + x0)] & 0xFFFFFFu;
    return true;
}

bool close(u32 a, u32 b) {
    for (int s = 0; s < 24; s += 8) {
        int d = (int)((a >> s) & 255) - (int)((b >> s) & 255);
        if (d < -24 || d > 24) return false;
    }
    return true;
}

// A few stray pixels are forgiven, far fewer than one glyph changed would
// give (a 3 read as a 4 differs in dozens).
bool matches_at(const Image &screen, const Image &t, i64 ox, i64 oy, i64 allowed) {
    i64 bad = 0;
    for (i64 y = 0; y < t.h; y++)
        for (i64 x = 0; x < t.w; x++)
            if (!close(screen.at(ox + x, oy + y), t.at(x, y)) && ++bad > allowed) return false;
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 11) {
        fprintf(stderr, "usage: %s FONT PIXEL-SIZE 0xRRGGBB 0xBACKGROUND TEXT X Y W H WINDOW-ID\n", argv[0]);
        return 2;
    }
    // The program's own choice: this file, else the font beside the tool,
    // else a system monospace font.
    if (!load_font_with_fallbacks(str_cstr(argv[1]))) {
        fprintf(stderr, "cannot load the font %s\n", argv[1]);
        return 2;
    }
    i32 px = atoi(argv[2]);
    u32 colour = (u32)strtoul(argv[3], nullptr, 16) & 0xFFFFFFu, bg = (u32)strtoul(argv[4], nullptr, 16) & 0xFFFFFFu;
    Image t;
    if (!render(px, colour, bg, str_cstr(argv[5]), &t)) {
        fprintf(stderr, "nothing to look for\n");
        return 2;
    }
    Image screen;
    long x0 = atol(argv[6]), y0 = atol(argv[7]), w = 0, h = 0;
    std::vector<unsigned> rgb;
    if (!grab_window_rect(strtoul(argv[10], nullptr, 0), x0, y0, atol(argv[8]), atol(argv[9]), &rgb, &w, &h)) return 2;
    screen.w = w;
    screen.h = h;
    screen.rgb.assign(rgb.begin(), rgb.end());
    i64 ink = 0;
    for (u32 p : t.rgb) ink += p != bg;
    i64 allowed = 2 + ink / 200;
    for (i64 y = 0; y + t.h <= screen.h; y++)
        for (i64 x = 0; x + t.w <= screen.w; x++)
            if (matches_at(screen, t, x, y, allowed)) {
                printf("%lld %lld\n", (long long)(x0 + x), (long long)(y0 + y));
                return 0;
            }
    return 1;
}
