// The key-state table and the window's one event callback. Interface thread
// only: the platform layer calls on_input_event from os_pump_messages (and
// from the window system's modal loops while the window is dragged).
#pragma once

#include "core/buffers.h"
#include "platform/os.h"

enum { KEY_PRESSED = 1, KEY_REPEATED = 2, KEY_RELEASED = 4, KEY_DOWN = 8 };
enum { KEY_COUNT = 500, KEY_POINTER = 264 };

struct KeyState {
    u8 flags;  // KEY_PRESSED, KEY_REPEATED, KEY_RELEASED: edges of this frame; KEY_DOWN: level
    i64 x, y;  // last press of a mouse button, or the pointer for KEY_POINTER
};

// The table of ui->keys; the first call also makes ui->changed_keys.
KeyState *key_states_table(void);
#define key_states (key_states_table())
// Room for the codes whose flags changed in one frame (a code may appear
// twice); more grow the list.
enum { CHANGED_KEYS_CAP = 32 };

void on_input_event(InputEvent *event);
// Marks a key released in this frame (the press edge of this frame stays).
void release_key(u16 key);
// Clears the edges of the keys that changed since the last call.
void end_input_frame(void);

// What the callback does to the world outside the interface. The program uses
// the real services; tests put recorders here to run without a window.
struct InputEffects {
    OsStartReport (*shell_open)(Str path);  // Escape: the desktop opens a folder
    void (*move_window)(Window *window, i64 x, i64 y, i64 width, i64 height, bool client_area);
    void (*save_state)(Window *window);
    void (*draw)(Window *window);
    void (*accept_suggestion)(Str text);  // Enter in the path field
    Monitor *(*monitor_at)(i32 x, i32 y);  // whose work area a moved window keeps to
};

// Scrolls what the wheel is over: the open saved-list popup, the folder
// suggestions while the path field has the focus, else the result list,
// which stops with its last record on the bottom row.
void scroll_by_wheel(Window *window, i32 wheel);

// Result rows one wheel step scrolls for a client height: a fifth of the
// height in lines, at least 1.
i64 wheel_step_rows(i64 client_height);
