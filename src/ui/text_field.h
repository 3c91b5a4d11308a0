// The editing engine of the two fields: the cursor list of the focused field,
// moves, selections, deletions and what a change of the text sets off.
// Interface thread only; text changes are made holding results_lock.
#pragma once

#include "search/shared.h"

struct Cursor {
    i32 anchor;
    i32 caret;
};
static_assert(sizeof(Cursor) == 8, "Cursor layout");

extern DynArray cursor_list;  // Cursor, room for 16 at start-up
enum { CURSOR_LIST_CAP = 16 };

void cursor_list_init(void);
// The list becomes one cursor.
void set_single_cursor(i32 anchor, i32 caret);
// Handles one key or character event for the focused field; true when the
// text may have changed.
bool field_key_event(TextField *field, InputEvent *event);
void field_text_changed(void);
// Makes the path field's text end with exactly one slash.
void ensure_trailing_slash(TextField *field);
