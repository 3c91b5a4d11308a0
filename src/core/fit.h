// Fitting a span (one axis of a window's rectangle) into another, as both
// window backends do when a remembered placement lies partly off a monitor's
// work area. Pure; any thread.
#pragma once

#include "core/base.h"

// Moves *pos so that [*pos, *pos + *len) ends inside [start, start + size)
// and begins no earlier than start, then cuts *len to size.
static inline void fit_span(i64 *pos, i64 *len, i64 start, i64 size) {
    if (*pos + *len > start + size) *pos = start + size - *len;
    if (*pos < start) *pos = start;
    if (*len > size) *len = size;
}

// Both axes of a rectangle into an area, each with fit_span.
static inline void fit_rect(i64 *x, i64 *y, i64 *w, i64 *h, i64 area_x, i64 area_y, i64 area_w, i64 area_h) {
    fit_span(x, w, area_x, area_w);
    fit_span(y, h, area_y, area_h);
}

// A window's size across DPI changes. A change whose offered rectangle had
// to be cut to fit the work area (96 to 192 dpi on a small screen) leaves
// the window smaller than the change asked for; a change back would offer
// that cut size scaled down. So the size before the first cut is kept, with
// its DPI, while the window shows what the changes gave it, and a change
// back to that DPI offers it again. A resize by the user (the window no
// longer shows what it was given) forgets it.
struct DpiSizeMemory {
    bool kept;
    i64 before_width, before_height;  // the window's size before the first cut
    i32 dpi;                          // at this DPI
    i64 given_width, given_height;    // what the changes gave it since
};

// The rectangle for a DPI change from old_dpi to new_dpi: the offered one
// (x, y, w, h), or the size kept for new_dpi; then fitted into the work area.
// shown_width and shown_height are the window's size when the change comes.
static inline void dpi_change_rect(DpiSizeMemory *m, i32 old_dpi, i32 new_dpi, i64 shown_width, i64 shown_height,
                                   i64 *x, i64 *y, i64 *w, i64 *h, i64 area_x, i64 area_y, i64 area_w,
                                   i64 area_h) {
    bool still = m->kept && shown_width == m->given_width && shown_height == m->given_height;
    bool back = still && new_dpi == m->dpi;
    if (back) {
        // Centred where the offered rectangle was.
        *x += (*w - m->before_width) / 2;
        *y += (*h - m->before_height) / 2;
        *w = m->before_width;
        *h = m->before_height;
    }
    i64 offered_w = *w, offered_h = *h;
    fit_rect(x, y, w, h, area_x, area_y, area_w, area_h);
    bool cut = *w < offered_w || *h < offered_h;
    if (back) {
        m->kept = false;
    } else if (still) {
        m->given_width = *w;
        m->given_height = *h;
    } else if (cut) {
        *m = DpiSizeMemory{true, shown_width, shown_height, old_dpi, *w, *h};
    } else {
        m->kept = false;
    }
}
