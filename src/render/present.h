// Showing the finished frame: one copy of the window's buffer to the screen.
// Kept apart from the primitives so that code drawing into a buffer does not
// need a window system. Interface thread only.
#pragma once

#include "platform/os.h"

void present_window(Window *window);
