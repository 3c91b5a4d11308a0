// The program's icon, drawn with the renderer at any size: the one picture
// behind packaging/icons (tools/trawlix-icon writes those files from it) and
// the window's own icon on X11. Pure drawing into the caller's buffer.
#pragma once

#include "platform/os.h"

// The icon at b->width (square, b->height the same) into b: the design,
// then its rounded corners as alpha (0xAARRGGBB, not premultiplied).
void draw_app_icon(PixelBuffer *b);

// The sizes the window carries, smallest first.
static const i32 APP_ICON_WINDOW_SIZES[] = {16, 24, 32, 48, 64};

// Draws the icon at APP_ICON_WINDOW_SIZES and hands it to the window
// (os_set_window_icon); false when memory is short.
bool set_app_window_icon(Window *window);
