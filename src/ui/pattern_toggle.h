// The ".*" button left of "ign" in the query row: whether the query is a
// regular expression (query_is_pattern). Interface thread only; drawn and
// acted on inside the frame like the case and ignore toggles.
#pragma once

#include "ui/frame.h"

// The button's rectangle in a query row R: as high as the case toggle, one
// button gap left of "ign". Widths are the measured "A=a", "ign" and ".*".
Rect pattern_toggle_rect(const FrameLayout *layout, Rect row, i64 case_text_width, i64 ignore_text_width,
                         i64 text_width);

// Draws the button (lit while the query is a pattern) and acts on a click.
void draw_pattern_toggle(FrameLayout *layout, Rect row);

// The button's action: flips query_is_pattern, remembers it unless
// portable, empties the hits and asks for a new search.
void toggle_pattern_mode(Window *window);

// Start-up, after the settings are read: the remembered value, else the
// setting regex.
void pattern_toggle_init(void);
