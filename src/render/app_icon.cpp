#include "render/app_icon.h"

#include "render/draw.h"
#include "render/star_mask.h"

// A length of the 256-pixel design at size s, never below one pixel.
static i64 at(f64 design, int s) {
    i64 v = (i64)(design * s / 256.0 + 0.5);
    return v < 1 ? 1 : v;
}

// The picture: the program's own result list in miniature on its dark
// background: a file header in yellow, hit rows with their cyan line
// prefixes and grey text, one hit highlighted, and the yellow save star.
static void draw_design(PixelBuffer *b, int s) {
    Rect clip = buffer_rect(b);
    clear_buffer(b, 0xFF1A1A1A);
    draw_rect_outline(b, clip, Rect{0, 0, s, s}, at(8, s), 0xFF555555);
    // The query row and its separator.
    fill_rect(b, clip, Rect{at(28, s), at(30, s), at(130, s), at(26, s)}, 0xFFDDDDDD);
    draw_star(b, Rect{at(168, s), at(12, s), at(76, s), at(76, s)}, 0xFFFFFF00);
    fill_rect(b, clip, Rect{at(8, s), at(84, s), s - 2 * at(8, s), at(6, s)}, 0xFF555555);
    // A file header.
    fill_rect(b, clip, Rect{at(28, s), at(108, s), at(150, s), at(22, s)}, 0xFFFFFF00);
    // Three hits; the middle one under the pointer.
    const f64 rows[] = {146, 180, 214};
    const f64 text_w[] = {120, 150, 96};
    for (int r = 0; r < 3; r++) {
        i64 y = at(rows[r], s), h = at(20, s);
        if (r == 1) fill_rect(b, clip, Rect{at(16, s), y - at(7, s), s - 2 * at(16, s), h + at(14, s)}, 0xFF3A3A3A);
        fill_rect(b, clip, Rect{at(28, s), y, at(34, s), h}, 0xFF00FFFF);
        fill_rect(b, clip, Rect{at(72, s), y, at(text_w[r], s), h}, 0xFFAAAAAA);
    }
}

// The corners rounded off as alpha (coverage from 4 x 4 samples per pixel),
// so the icon sits on any desktop background.
static void round_corners(PixelBuffer *b, int s) {
    f64 radius = s * 28.0 / 256.0;
    for (int y = 0; y < s; y++) {
        for (int x = 0; x < s; x++) {
            int inside = 0;
            for (int sy = 0; sy < 4; sy++) {
                for (int sx = 0; sx < 4; sx++) {
                    f64 px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
                    f64 cx = px < radius ? radius : px > s - radius ? s - radius : px;
                    f64 cy = py < radius ? radius : py > s - radius ? s - radius : py;
                    inside += (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius;
                }
            }
            u32 *p = &b->pixels[(u64)y * (u64)s + (u64)x];
            *p = (*p & 0x00FFFFFF) | ((u32)(inside * 255 / 16) << 24);
        }
    }
}

void draw_app_icon(PixelBuffer *b) {
    int s = (int)b->width;
    draw_design(b, s);
    round_corners(b, s);
}

bool set_app_window_icon(Window *window) {
    // Each size as _NET_WM_ICON lays them out: width, height, pixels.
    u64 words = 0;
    for (i32 s : APP_ICON_WINDOW_SIZES) words += 2 + (u64)s * (u64)s;
    u32 *data = (u32 *)os_alloc(words * sizeof(u32));
    if (!data) return false;
    u32 *at = data;
    for (i32 s : APP_ICON_WINDOW_SIZES) {
        at[0] = (u32)s;
        at[1] = (u32)s;
        PixelBuffer b{s, s, at + 2, (u64)s * (u64)s * sizeof(u32)};
        draw_app_icon(&b);
        at += 2 + (u64)s * (u64)s;
    }
    os_set_window_icon(window, data, words);
    os_free(data);
    return true;
}

