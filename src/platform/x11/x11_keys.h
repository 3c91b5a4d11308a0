// X11 key presses as the program's key codes and text: Windows virtual-key
// codes and code points from keysyms, and the modifier rule for typed text.
// Pure; used only by the files of src/platform/x11 and by their tests.
#pragma once

#include "core/base.h"

// Windows virtual-key code (1..254) for an X keysym, 0 when it has none.
u16 x11_keysym_to_vk(u32 keysym);

// Unicode code point for a keysym, 0 when it has none (used when no input
// method could be opened).
u32 x11_keysym_to_ucs(u32 keysym);

// True when a key press with this modifier state (X's state bits) types no
// text: Alt held without Ctrl is a shortcut, as a system key is on Windows.
// AltGr is its own modifier (Mod5) and still types.
bool x11_alt_blocks_text(u32 state);
