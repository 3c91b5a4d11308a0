// The frame: the whole window drawn in one immediate-mode pass, with the
// field rows, the suggestion and result list and the scroll bar.
// Interface thread only.
#pragma once

#include "platform/os.h"

void draw_frame(Window *window);
// Puts a folder suggestion into the path field (Enter or a click).
void apply_suggestion(Str text);
