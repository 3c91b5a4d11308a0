// The "W" button left of ".*" in the query row: whether matches count only
// as whole words (ui->search_modes.whole_word). Interface thread only; drawn and
// acted on inside the frame like the other toggles.
#pragma once

#include "ui/frame.h"

// The button's rectangle in a query row R: as high as the case toggle, one
// button gap left of ".*". Widths are the measured "A=a", "ign", ".*" and "W".
Rect word_toggle_rect(const FrameLayout *layout, Rect row, i64 case_text_width, i64 ignore_text_width,
                      i64 pattern_text_width, i64 text_width);

// Draws the button (lit while matches are whole words) and acts on a click.
void draw_word_toggle(FrameLayout *layout, Rect row);

// The button's action: flips ui->search_modes.whole_word, remembers it unless portable,
// empties the hits and asks for a new search.
void toggle_word_mode(Window *window);

// Start-up, after the settings are read: the remembered value, else the
// setting whole_word.
void word_toggle_init(void);
