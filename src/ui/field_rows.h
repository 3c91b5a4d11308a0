// The two field rows with their labels, cursors, completion remainder, star
// and case toggle, and the saved-list popup. Interface thread only; field
// texts and the stores change only while results_lock is held.
#pragma once

#include "core/buffers.h"
#include "search/shared.h"
#include "ui/frame.h"
#include "ui/ui_commands.h"

// Geometry of a field row R (the layout's row at entry).
Rect row_star_rect(const FrameLayout *layout, Rect row);
Rect case_toggle_rect(const FrameLayout *layout, Rect row, i64 text_width);
// The star beside a popup entry whose row is entry_row.
Rect popup_star_rect(const FrameLayout *layout, Rect entry_row);
// The greyed rest of the first matching suggestion after the typed path;
// empty when the typed part is longer than the suggestion.
Str completion_remainder(Str path, Str suggestion);

// The offset of the character boundary whose measured pen position is
// nearest to x (pixels from the text's start).
i64 field_offset_at_x(Str text, i64 x);
// The word around offset at (bytes up to the separators on either side);
// on a separator, that one character.
void word_bounds_at(Str text, i64 at, i32 *lo, i32 *hi);
// The field's scroll (pixels) that keeps the caret at caret_x inside room
// pixels, moving as little as it can from scroll.
i64 field_scroll_for_caret(i64 scroll, i64 caret_x, i64 text_width, i64 room);

// The height one field row takes, the separator line under it included.
i64 field_row_pitch(const UiLengths &px, i32 line_height);

// Draws one field row and decides what the mouse over it does (queued as a
// UI_CMD_FIELD_ROW command, done after the frame); moves layout->row.y
// below the row (and below the popup, setting stop, when it is shown).
// The field's text runs up to its buttons, or to text_right when that is
// nearer (the query row's status keeps its room).
void draw_field_row(FrameLayout *layout, Str label, TextField *field, bool is_saved, i64 text_right = INT64_MAX);
// A toggle button B showing label, lit while its mode is on; true when it
// was clicked this frame (the click is taken). tip: the one line its
// tooltip shows when the pointer rests on it (a static text; none when empty).
bool draw_toggle_button(FrameLayout *layout, Rect b, Str label, bool lit, Str tip = Str{0, nullptr});
// The tooltip of a field row's label (empty: none).
Str field_label_tip(const TextField *field);
// The tip of a field row's star: what a click on it does now.
Str star_tip(const TextField *field, bool saved);
// One cursor mark: a caret or a framed selection.
void draw_cursor_mark(FrameLayout *layout, i64 pen_x, i64 sel_x, i64 y, i64 h, i32 lo, i32 hi);

// What a field row's click decides, done after the frame.
enum FieldRowAction : u8 {
    ROW_TOGGLE_SAVED,   // the row star (flag: the text is saved now)
    ROW_TOGGLE_CASE,    // the "A=a" button
    ROW_TOGGLE_IGNORE,  // the "ign" button
    ROW_TOGGLE_PATTERN, // the ".*" button
    ROW_TOGGLE_WORD,    // the "W" button
    ROW_FLIP_ITEM,      // a popup entry's star (index)
    ROW_PICK_ITEM,      // a popup entry (index)
    ROW_CLOSE_POPUP,    // a click below the popup's entries
    ROW_LEFT_CLICK,     // on the row (flag: then the cursor anchor..caret)
    ROW_RIGHT_CLICK,    // on the row: the popup opens or closes
};
void queue_field_row_action(FieldRowAction action, TextField *field, Window *window);
void run_field_row_action(const UiCommand *command);

// The row star's action: unsave every equal item, or save the text.
void toggle_saved(TextField *field, DynArray *list, bool is_saved);
// The saved list that belongs to a field.
DynArray *saved_list_for(TextField *field);
// The one dim line an empty list's popup shows: how to add an entry.
Str empty_saved_list_hint(const DynArray *list);
// Picking a popup entry: the field takes its text.
void pick_saved_item(TextField *field, DynArray *list, i64 index);
// The popup entry's star: flips that item only.
void flip_saved_item(TextField *field, DynArray *list, i64 index);
// The focus at start-up: the query with its whole text selected, or the
// path field when it is empty (nothing can be searched until it is filled).
void focus_at_start(void);
// Clicks on a field row.
void field_row_left_click(TextField *field);
void field_row_right_click(TextField *field);
// After a toggle changed how searches run: the mode is remembered, the list
// emptied and the search run again.
void search_mode_changed(Window *window);
// The "A=a" button's action.
void toggle_case_mode(Window *window);
