#include "render/draw.h"

namespace {
// Columns x0..x1-1 and rows y0..y1-1 left after clipping.
struct Span {
    i64 x0, y0, x1, y1;
};

bool clip_rect(Rect clip, Rect r, Span *out) {
    if (r.w <= 0 || r.h <= 0 || clip.w <= 0 || clip.h <= 0) return false;
    i64 x0 = r.x > clip.x ? r.x : clip.x;
    i64 y0 = r.y > clip.y ? r.y : clip.y;
    i64 x1 = r.x + r.w < clip.x + clip.w ? r.x + r.w : clip.x + clip.w;
    i64 y1 = r.y + r.h < clip.y + clip.h ? r.y + r.h : clip.y + clip.h;
    if (x0 >= x1 || y0 >= y1) return false;
    *out = Span{x0, y0, x1, y1};
    return true;
}

// The clip never reaches outside the buffer, whatever the caller passed.
Rect limit_clip(const PixelBuffer *buffer, Rect clip) {
    Span s;
    if (!buffer || !buffer->pixels || !clip_rect(buffer_rect(buffer), clip, &s)) return Rect{0, 0, 0, 0};
    return Rect{s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0};
}

inline u32 blend(u32 d, u32 colour, u32 a) {
    u32 ia = 255 - a;
    u32 r = (((colour >> 16) & 0xFF) * a + ((d >> 16) & 0xFF) * ia + 255) >> 8;
    u32 g = (((colour >> 8) & 0xFF) * a + ((d >> 8) & 0xFF) * ia + 255) >> 8;
    u32 b = ((colour & 0xFF) * a + (d & 0xFF) * ia + 255) >> 8;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

void store_span(PixelBuffer *buffer, Span s, u32 colour) {
    for (i64 y = s.y0; y < s.y1; y++) {
        u32 *row = buffer->pixels + y * buffer->width;
        for (i64 x = s.x0; x < s.x1; x++) row[x] = colour;
    }
}

void store_rect(PixelBuffer *buffer, Rect clip, Rect r, u32 colour) {
    Span s;
    if (clip_rect(clip, r, &s)) store_span(buffer, s, colour);
}
}  // namespace

void clear_buffer(PixelBuffer *buffer, u32 colour) {
    if (!buffer || !buffer->pixels || buffer->width <= 0 || buffer->height <= 0) return;
    u64 n = (u64)buffer->width * (u64)buffer->height;
    for (u64 i = 0; i < n; i++) buffer->pixels[i] = colour;
}

void fill_rect(PixelBuffer *buffer, Rect clip, Rect rect, u32 colour) {
    u32 a = colour >> 24;
    if (a == 0) return;
    clip = limit_clip(buffer, clip);
    Span s;
    if (!clip_rect(clip, rect, &s)) return;
    if (a == 255) {
        store_span(buffer, s, colour);
        return;
    }
    for (i64 y = s.y0; y < s.y1; y++) {
        u32 *row = buffer->pixels + y * buffer->width;
        for (i64 x = s.x0; x < s.x1; x++) row[x] = blend(row[x], colour, a);
    }
}

void draw_rect_outline(PixelBuffer *buffer, Rect clip, Rect rect, i64 t, u32 colour) {
    if (t <= 0 || rect.w <= 0 || rect.h <= 0) return;
    clip = limit_clip(buffer, clip);
    i64 x = rect.x, y = rect.y, w = rect.w, h = rect.h;
    store_rect(buffer, clip, Rect{x, y, w, t < h ? t : h}, colour);
    if (t < h) store_rect(buffer, clip, Rect{x, y + h - t, w, t}, colour);
    i64 side_h = h - 2 * t;  // 2t >= h leaves no side bands
    store_rect(buffer, clip, Rect{x, y + t, t, side_h}, colour);
    store_rect(buffer, clip, Rect{x + w - t, y + t, t, side_h}, colour);
}

void blend_coverage(PixelBuffer *buffer, Rect clip, const u8 *coverage, i64 w, i64 h, Point at, u32 colour) {
    u32 a = colour >> 24;
    if (a == 0 || !coverage) return;
    clip = limit_clip(buffer, clip);
    Span s;
    if (!clip_rect(clip, Rect{at.x, at.y, w, h}, &s)) return;
    u32 opaque = 0xFF000000u | colour;
    for (i64 y = s.y0; y < s.y1; y++) {
        u32 *row = buffer->pixels + y * buffer->width;
        const u8 *src = coverage + (y - at.y) * w + (s.x0 - at.x);
        for (i64 x = s.x0; x < s.x1; x++) {
            u32 m = (u32)*src++ * a / 255;
            if (m == 0) continue;
            row[x] = m == 255 ? opaque : blend(row[x], colour, m);
        }
    }
}
