#include "render/star_mask.h"

#include "platform/os.h"

// Ten vertices alternating outer points and inner corners, y downward.
const f32 star_shape[] = {
    10,
    0.5f, 0.02f, 0.66f, 0.33f, 1.0f, 0.38f, 0.76f, 0.63f, 0.81f, 0.97f,
    0.5f, 0.81f, 0.19f, 0.97f, 0.24f, 0.63f, 0.0f, 0.38f, 0.34f, 0.33f,
    0,
};

DynArray star_masks;

static bool star_inside(f32 sx, f32 sy) {
    u32 crossings = 0;
    const f32 *c = star_shape;
    while (*c != 0) {
        i32 n = (i32)*c++;
        const f32 *v = c;
        for (i32 i = 0; i < n; i++) {
            i32 j = i == 0 ? n - 1 : i - 1;  // the previous vertex
            f32 vx = v[2 * i], vy = v[2 * i + 1], px = v[2 * j], py = v[2 * j + 1];
            if ((vy > sy) != (py > sy) && vx + (sy - vy) * (px - vx) / (py - vy) > sx) crossings++;
        }
        c += 2 * n;
    }
    return crossings & 1;
}

StarMask star_mask_rasterise(i64 w, i64 h) {
    StarMask m{};
    if (w < 1 || h < 1) return m;
    m.mask = (u8 *)os_alloc((u64)w * (u64)h);
    if (!m.mask) return m;
    m.in_use = 1;
    m.w = w;
    m.h = h;
    const f32 per_sample = 3.148148f;  // 255 / 81
    for (i64 py = 0; py < h; py++) {
        for (i64 px = 0; px < w; px++) {
            u32 n = 0;
            for (i32 b = 0; b < 9; b++) {
                f32 sy = ((f32)py + (f32)(2 * b + 1) / 18.0f) / (f32)h;
                for (i32 a = 0; a < 9; a++) {
                    f32 sx = ((f32)px + (f32)(2 * a + 1) / 18.0f) / (f32)w;
                    n += star_inside(sx, sy);
                }
            }
            m.mask[py * w + px] = n == 0 ? 0 : (u8)((f32)n * per_sample + 0.5f);
        }
    }
    return m;
}

const StarMask *star_mask_for_size(i64 w, i64 h) {
    if (w < 1 || h < 1) return nullptr;
    if (!star_masks.items) star_masks = array_make(sizeof(StarMask), 8);
    for (i64 i = 0; i < star_masks.count; i++) {
        StarMask *m = (StarMask *)star_masks.items + i;
        if (m->in_use == 1 && m->w == w && m->h == h) return m;
    }
    StarMask fresh = star_mask_rasterise(w, h);
    if (!fresh.in_use) return nullptr;
    StarMask *kept = (StarMask *)array_push(&star_masks, sizeof(StarMask), &fresh);
    if (!kept) os_free(fresh.mask);  // the program goes on without stars
    return kept;
}

void draw_star(PixelBuffer *buffer, Rect r, u32 colour) {
    i64 inset = (i64)((f64)r.w * 0.18);
    Rect inner{r.x + inset, r.y + inset, r.w - 2 * inset, r.h - 2 * inset};
    const StarMask *m = star_mask_for_size(inner.w, inner.h);
    if (!m || !buffer) return;
    blend_coverage(buffer, buffer_rect(buffer), m->mask, m->w, m->h, Point{inner.x, inner.y}, colour);
}
