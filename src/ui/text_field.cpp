#include "ui/text_field.h"

// Placeholder bodies until the editing engine lands.
DynArray cursor_list;
void cursor_list_init(void) { cursor_list = array_make(sizeof(Cursor), CURSOR_LIST_CAP); }
void set_single_cursor(i32 anchor, i32 caret) {
    cursor_list.count = 0;
    Cursor c{anchor, caret};
    array_push(&cursor_list, sizeof(Cursor), &c);
}
bool field_key_event(TextField *, InputEvent *) { return false; }
void field_text_changed(void) {}
void ensure_trailing_slash(TextField *) {}
