#include "ui/input.h"

// Placeholder bodies until input handling lands.
static KeyState table[KEY_COUNT];
KeyState *key_states_table(void) { return table; }
void on_input_event(InputEvent *) {}
void release_key(u16) {}
void end_input_frame(void) {}
