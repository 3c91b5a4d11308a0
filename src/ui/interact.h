// The one rule for how the pointer meets a clickable thing: hover, press,
// click and drag on a rectangle, decided the same way for the field rows,
// stars, the case toggle, the list rows and the scroll bar. A press is taken
// by the first thing drawn under it in a frame (FrameLayout::click_taken),
// and this is the one place that takes it: the press edges of both buttons
// are cleared there, so nothing else in the frame sees them.
// A thing that wants drags names itself with an id; while the left button
// stays down after a press on it, it stays the active one. Interface thread.
#pragma once

#include "ui/frame.h"

enum : u32 {
    HIT_LEFT = 1,     // reacts to the left button
    HIT_RIGHT = 2,    // and to the right one
    HIT_ROWS = 4,     // a list row: only the pointer's y is tested
    HIT_NO_TAKE = 8,  // reports the press without taking it
    // The click starts another program, which may take the focus before the
    // button's release arrives: the button counts as released at once.
    HIT_RELEASES = 16,
};

struct Interaction {
    bool hovered;
    u16 clicked;       // KEY_MOUSE_LEFT or KEY_MOUSE_RIGHT when pressed on it this frame, else 0
    bool double_click; // the left press completed a double click
    bool second_press; // the press (either button) completed a double click
    bool dragging;     // the left button is held since a press on this id
};

// Decides what the pointer does to r in this frame. id is 0 for things
// that are not dragged.
Interaction ui_interact(FrameLayout *layout, Rect r, u32 flags, u32 id = 0);
