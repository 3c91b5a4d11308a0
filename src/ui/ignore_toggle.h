// The "ign" button left of the case toggle in the query row: whether
// searches leave out what ignore files exclude (ui->search_modes.respect_ignore).
// Interface thread only; drawn and acted on inside the frame like the case
// toggle.
#pragma once

#include "ui/frame.h"

// The button's rectangle in a query row R: as high as the case toggle, one
// one button gap left of it. Widths are the measured "A=a" and "ign".
Rect ignore_toggle_rect(const FrameLayout *layout, Rect row, i64 case_text_width, i64 text_width);

// Draws the button (lit while ignore files are respected) and acts on a click.
void draw_ignore_toggle(FrameLayout *layout, Rect row);

// The button's action: flips ui->search_modes.respect_ignore, remembers it unless portable,
// empties the hits and asks for a new search.
void toggle_ignore_mode(Window *window);

// Start-up, after the settings are read: the remembered value, else the
// setting respect_ignore_files.
void ignore_toggle_init(void);
