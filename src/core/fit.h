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
