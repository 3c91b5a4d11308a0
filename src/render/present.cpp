#include "render/present.h"

void present_window(Window *window) {
    if (!window || !(window->flags & WINDOW_ALIVE) || !(window->flags & WINDOW_HAS_BUFFER)) return;
    if (!window->pixel_buffer.pixels) return;
    os_present_window(window);
}
