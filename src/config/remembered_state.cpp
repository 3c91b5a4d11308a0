#include "config/remembered_state.h"

// Placeholder bodies until the remembered-state file lands.
bool state_loaded = false;
i32 window_start_x = WINDOW_POS_DEFAULT, window_start_y = WINDOW_POS_DEFAULT;
i32 window_start_width = 500, window_start_height = 500;

void load_remembered_state(void) {}
void save_remembered_state(Window *) {}
