// The key-state table and the window's one event callback. Interface thread
// only: the platform layer calls on_input_event from os_pump_messages.
#pragma once

#include "platform/os.h"

enum { KEY_PRESSED = 1, KEY_REPEATED = 2, KEY_RELEASED = 4, KEY_DOWN = 8 };
enum { KEY_COUNT = 500, KEY_POINTER = 264 };
enum { VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18,
       VK_ESCAPE = 27, VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39,
       VK_DOWN = 40, VK_DELETE = 46 };

struct KeyState {
    u8 flags;
    i64 x, y;  // last press of a mouse button, or the pointer for KEY_POINTER
};

// 500 entries, zero-filled on first use.
KeyState *key_states_table(void);
#define key_states (key_states_table())

void on_input_event(InputEvent *event);
void release_key(u16 key);
void end_input_frame(void);
