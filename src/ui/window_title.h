// The window's title: the folder searched, the folder it lies in and the
// program with its version ("src — ~/code/project — Trawlix 0.9.8.6"), so
// that two windows can be told apart in a task bar. Interface thread only.
#pragma once

#include "core/arena.h"
#include "platform/os.h"

// The title for a path as the path field holds it: its last name, then the
// folder before it (the home folder written "~" unless backslashes), then
// "Trawlix" and the version; without a path only the program. With
// backslashes (Windows) the folder's slashes are shown as backslashes. In
// arena.
Str window_title_text(Arena *arena, Str path, Str home, bool backslashes);

// After a frame: sets the window's title when the path field's text is not
// the one it was last made for. Allocates nothing while the text stays.
void window_title_update(Window *window);
