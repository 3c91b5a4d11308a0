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
    COL_MATCH_BG,              // behind each occurrence of the query in a hit
    COL_CUT_MARK,              // "..." before a hit text drawn from its middle
    COL_FIELD_HINT,            // what to type, in an empty path field
    COL_STATUS,                // the status text: totals
    COL_STATUS_BUSY,           // while searching
    COL_STATUS_WARNING,        // files skipped, the hit limit, a note
    COL_STATUS_ERROR,          // "folder not found"
    COL_SELECTED_ROW,          // behind the hit the keyboard selected
    COL_SCROLL_THUMB_ACTIVE,   // the thumb under the pointer or dragged
    COL_TOOLTIP_BG,            // a toggle's or label's tip
    COL_TOOLTIP_BORDER,
    COL_TOOLTIP_TEXT,
    COL_PREVIEW_BG,            // the preview pane's text rows
    COL_PREVIEW_HEADER_BG,     // its first row: the file, the line, what is wrong
    COL_PREVIEW_HIT_LINE,      // behind the hit's line in the pane
    COL_DIVIDER,               // between the list and the pane
    COL_DIVIDER_ACTIVE,        // under the pointer or dragged
    COL_PREVIEW_FOCUS,         // the pane's edge while the keys scroll it
    COL_COUNT
};

// Base lengths at 96 DPI; the frame scales them for the window's DPI
// (ui_lengths_scaled) and every layout reads them by name.
struct UiLengths {
    i32 row_pad_y;         // above and below a field row's text; a button is the row less one
    i32 field_pad_x;       // before a field row's label, and a popup entry's text
    i32 button_pad_x;      // inside the "A=a" button, left and right of its text
    i32 button_gap;        // between the row's edge, the star and the toggle
    i32 line_width;        // separators, outlines, the toggle's border; 1-pixel insets
    i32 border_width;      // the running-search border
    i32 popup_pad_y;       // a popup entry's height beyond one text line
    i32 list_margin;       // left of the list rows
    i32 hit_indent;        // a hit row's line number after the margin
    i32 scroll_bar_width;
    i32 grip_height;       // the scroll thumb's three grip bars, and their spacing
    i32 grip_inset;        // a grip bar's inset from the thumb's sides
    i32 match_pad_x;       // a highlighted match's background beyond its glyphs
    i32 cut_lead;          // text kept before a match that is brought into view
    i32 status_gap;        // between the query text or the toggle and the status text
    i32 divider_height;    // the bar between the list and the preview pane
};

struct UiStyle {
    u32 colours[COL_COUNT];  // 0xAARRGGBB; translucent ones are blended
    UiLengths lengths;       // at 96 DPI
};

extern const UiStyle ui_style;

// The window's background, and the colour its pixel buffer is first filled with.
inline constexpr u32 clear_colour = 0xFF1A1A1A;

static inline u32 ui_colour(UiColour c) { return ui_style.colours[c]; }

// The base lengths at a DPI: n pixels at 96 DPI become (n * dpi + 48) / 96.
UiLengths ui_lengths_scaled(i32 dpi);
