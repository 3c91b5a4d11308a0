// The window rules both backends share, and the monitor and fitting
// services built on them and on the backend's monitor list.
#include "platform/window_rules.h"

#include "core/fit.h"
#include "platform/backend.h"

bool click_memory_press(ClickMemory *memory, u32 t, i64 x, i64 y, DoubleClickLimits limits) {
    i64 dx = x > memory->x ? x - memory->x : memory->x - x;
    i64 dy = y > memory->y ? y - memory->y : memory->y - y;
    // Unsigned difference, so that the 32-bit clock may wrap.
    bool in_time = memory->time_ms != 0 && (u32)(t - memory->time_ms) < limits.time_ms;
    if (in_time && dx < limits.width && dy < limits.height) {
        memory->time_ms = 0;  // a third press starts a new pair
        return true;
    }
    memory->time_ms = t ? t : 1;
    memory->x = x;
    memory->y = y;
    return false;
}

bool surrogate_join(SurrogateJoiner *joiner, u32 unit, u32 *code_point) {
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        joiner->high = (u16)unit;  // a high one still waiting is dropped
        return false;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        u32 high = joiner->high;
        joiner->high = 0;
        if (!high) return false;
        *code_point = 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00);
        return true;
    }
    joiner->high = 0;
    *code_point = unit;
    return true;
}

u64 pixel_capacity_for(i64 width, i64 height) {
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    u64 need = (u64)width * (u64)height * 4;
    u64 cap = 4;
    while (cap < need) cap <<= 1;
    return cap;
}

static i64 axis_distance(i64 p, i64 start, i64 size) {
    if (p < start) return start - p;
    i64 last = start + (size > 0 ? size - 1 : 0);
    if (p > last) return p - last;
    return 0;
}

i64 nearest_monitor_index(Monitor *const *monitors, u64 count, i64 x, i64 y) {
    i64 best = -1;
    i64 best_distance = 0;
    for (u64 i = 0; i < count; i++) {
        const Monitor *m = monitors[i];
        i64 d = axis_distance(x, m->x, m->width) + axis_distance(y, m->y, m->height);
        if (best < 0 || d < best_distance) {
            best = (i64)i;
            best_distance = d;
        }
    }
    return best;
}

Monitor *nearest_monitor(i64 x, i64 y) {
    u64 count = 0;
    Monitor **list = backend_monitors(&count);
    i64 best = nearest_monitor_index(list, count, x, y);
    return best >= 0 ? list[best] : nullptr;
}

Monitor *os_primary_monitor(void) {
    u64 count = 0;
    Monitor **list = backend_monitors(&count);
    for (u64 i = 0; i < count; i++)
        if (list[i]->flags & MONITOR_PRIMARY) return list[i];
    return count ? list[0] : nullptr;
}

Monitor *os_monitor_at(i32 x, i32 y) {
    if (is_default_position(x) || is_default_position(y)) return os_primary_monitor();
    return nearest_monitor(x, y);
}

void fit_client_with_frame(i64 *x, i64 *y, i64 *width, i64 *height, FrameExtents frame, i64 work_x, i64 work_y,
                           i64 work_width, i64 work_height) {
    i64 wx = *x - frame.left, wy = *y - frame.top;
    i64 ww = *width + frame.left + frame.right, wh = *height + frame.top + frame.bottom;
    fit_rect(&wx, &wy, &ww, &wh, work_x, work_y, work_width, work_height);
    *x = wx + frame.left;
    *y = wy + frame.top;
    *width = ww - frame.left - frame.right;
    *height = wh - frame.top - frame.bottom;
    if (*width < 1) *width = 1;
    if (*height < 1) *height = 1;
}

void os_fit_window_to_monitor(Window *window, bool client_area) {
    if (!window || !(window->flags & WINDOW_ALIVE)) return;
    Monitor *m = nearest_monitor(window->x + window->width / 2, window->y + window->height / 2);
    if (!m) return;
    i64 x = client_area ? window->client_x : window->x;
    i64 y = client_area ? window->client_y : window->y;
    i64 w = client_area ? window->client_width : window->width;
    i64 h = client_area ? window->client_height : window->height;
    i64 x0 = x, y0 = y, w0 = w, h0 = h;
    // The frame comes along: the client area is placed so that the whole
    // window fits (the frame grows outward from where the client was put).
    FrameExtents frame{};
    if (client_area) {
        frame.left = window->client_x - window->x;
        frame.top = window->client_y - window->y;
        frame.right = window->x + window->width - (window->client_x + window->client_width);
        frame.bottom = window->y + window->height - (window->client_y + window->client_height);
        if (frame.left < 0 || frame.top < 0 || frame.right < 0 || frame.bottom < 0) frame = FrameExtents{};
    }
    fit_client_with_frame(&x, &y, &w, &h, frame, m->work_x, m->work_y, m->work_width, m->work_height);
    if (x != x0 || y != y0 || w != w0 || h != h0) os_move_window(window, x, y, w, h, client_area);
}
