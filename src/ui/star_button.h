// The star: the save toggle drawn at the end of each field row and beside
// each saved-list entry; hover colours and the left click. The mask itself
// comes from the rendering module's star cache. Interface thread only.
#pragma once

#include "ui/frame.h"

// The square the star's shape fills: r inset by 18 % of its width on all
// four sides.
Rect star_inner_rect(Rect r);
// The star's colour for its state.
u32 star_colour(bool filled, bool hovered);
// Draws the star in r and reports a left click on it in this frame; the
// click is taken (nothing drawn later acts on it). A tip, when given, shows
// as the toggles' do.
bool star_button(FrameLayout *layout, Rect r, bool filled, Str tip = Str{0, nullptr});
