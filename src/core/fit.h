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
