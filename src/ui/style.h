// The interface's look in one table: every colour the frame draws with, by
// name, and the base lengths (pixels at 96 DPI) that the layout scales. New
// elements add their entries here. Read-only; any thread may read it.
#pragma once

#include "core/base.h"

enum UiColour {
    COL_FIELD_FOCUSED_BG,      // the focused field row's background
    COL_LABEL,                 // "Path: ", "Src: "
    COL_FIELD_TEXT,            // an unfocused field
    COL_FIELD_TEXT_FOCUSED,
    COL_FIELD_TEXT_HOVERED,
    COL_COMPLETION,            // the greyed rest of a path completion
    COL_SEPARATOR,             // lines under the rows and beside the scroll bar
    COL_CARET,                 // caret and selection frame
    COL_SELECTION_FILL,
    COL_TOGGLE_BG,             // the "A=a" button
    COL_TOGGLE_BG_HOVERED,
    COL_TOGGLE_OFF_TEXT,       // case-sensitive: the toggle is off
    COL_TOGGLE_OFF_TEXT_HOVERED,
    COL_TOGGLE_OFF_BORDER,
    COL_TOGGLE_ON,             // case ignored: text and border lit
    COL_POPUP_TEXT,
    COL_POPUP_TEXT_HOVERED,
    COL_STAR_EMPTY,
    COL_STAR_EMPTY_HOVERED,
    COL_STAR_FILLED,
    COL_STAR_FILLED_HOVERED,
    COL_HOVERED,               // a hovered list row's text
    COL_UP_ROW,                // the "<-" row
    COL_SUGGESTION_MATCHING,
    COL_SUGGESTION_OTHER,
    COL_HEADER_NAME,           // a file header's name
    COL_HEADER_FOLDER,         // and its folder
    COL_LINE_NUMBER,           // ":<line> " before a hit
    COL_HIT_TEXT,
    COL_RUNNING_BORDER,        // around the list while a search runs
    COL_SCROLL_TRACK,
    COL_SCROLL_THUMB,
    COL_SCROLL_THUMB_EDGE,
    COL_SCROLL_GRIP,
    COL_COUNT
};

struct UiStyle {
    u32 colours[COL_COUNT];  // 0xAARRGGBB; translucent ones are blended
    // Base lengths at 96 DPI.
    i32 row_pad_y;       // above and below a field row's text
    i32 field_pad_x;     // before a field row's label
    i32 toggle_pad_x;    // inside the "A=a" button
    i32 line_width;      // separators and outlines
    i32 border_width;    // the running-search border
    i32 list_margin;     // left of the list rows; the scroll bar's width
    i32 hit_indent;      // a hit row's line number after the margin
};

extern const UiStyle ui_style;

static inline u32 ui_colour(UiColour c) { return ui_style.colours[c]; }
