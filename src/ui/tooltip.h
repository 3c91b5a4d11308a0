// Tooltips: one line saying what a toggle or a field label does, shown once
// the pointer has rested on it for TOOLTIP_DELAY_MS. A thing offers its tip
// while it is drawn; the frame draws the tip under the pointer last, over
// everything else. The state lives in UiState; interface thread only.
#pragma once

#include "ui/frame.h"

enum { TOOLTIP_DELAY_MS = 500 };

struct TooltipState {
    u64 (*now_ticks)(void);  // the clock (os_now_ticks); tests put a fake one here
    Str offered;             // this frame's tip under the pointer (a static text)
    Rect offered_at;         // and the thing it belongs to
    Str resting;             // the tip whose thing the pointer rests on
    u64 resting_since;       // since when (ticks)
    bool dismissed;          // a click on the thing hides its tip until the pointer leaves it
    bool due_pending;        // a rest has begun and its tip is not shown yet
};

// While drawing a thing at r: its tip, if the pointer is on it (hovered).
void tooltip_offer(Rect r, bool hovered, Str tip);
// At the frame's end: follows the rest and draws the tip when it is due.
// Allocates nothing.
void draw_tooltip(FrameLayout *layout);
// The main loop, each pass: true once when a rest has lasted long enough
// and the frame that shows its tip is due.
bool tooltip_due(u64 now_ticks);

// Where a tip of text_width pixels goes for a thing at anchor: below it,
// or above it when there is no room below, kept inside the window.
Rect tooltip_rect(const FrameLayout *layout, Rect anchor, i64 text_width, i64 client_width, i64 client_height);
