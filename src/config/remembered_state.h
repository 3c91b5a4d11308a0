// remember.state: the window's client rectangle and the case mode, read at
// start-up and rewritten on moves, resizes, DPI changes and the case toggle.
#pragma once

#include "platform/os.h"

extern bool state_loaded;
// Where and how large the window opens; x, y unset is WINDOW_POS_DEFAULT.
extern i32 window_start_x, window_start_y, window_start_width, window_start_height;

void load_remembered_state(void);
void save_remembered_state(Window *window);
