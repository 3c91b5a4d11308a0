// The editing engine of the two fields: the cursor list of the focused field,
// moves, selections, deletions and what a change of the text sets off.
// Interface thread only; text changes are made holding results_lock.
#pragma once

#include "search/shared.h"
#include "ui/ui_state.h"

struct Cursor {
    i32 anchor;  // where the selection started
    i32 caret;   // where the caret is; moves act on it
};
static_assert(sizeof(Cursor) == 8, "Cursor layout");

enum { CURSOR_LIST_CAP = 16 };

enum MoveDirection { MOVE_LEFT = 0, MOVE_RIGHT = 1 };

void cursor_list_init(void);
static inline Cursor *cursor_at(i64 index) { return (Cursor *)array_at(&ui->cursor_list, sizeof(Cursor), index); }
// The list becomes one cursor (empty when array_push fails).
void set_single_cursor(i32 anchor, i32 caret);

// Handles one key or character event for the focused field; true when the
// text may have changed.
bool field_key_event(TextField *field, InputEvent *event);
// Moves every cursor one character or one word; extend moves only the caret.
void move_cursors(TextField *field, MoveDirection direction, bool by_word, bool extend);
// Replaces the selection of every cursor by text (empty: only deletes), then
// merges the cursors. Takes results_lock.
void replace_selections(TextField *field, Str text);
// Backspace (forward false) or Delete, by character or by word.
void delete_at_cursors(TextField *field, bool forward, bool by_word);
// Merges the cursors that overlap or touch.
void merge_cursors(void);
// The steps after a change of the focused field's text: saved marks, the
// saved-list file, the emptied hit list and a new search.
void field_text_changed(void);
// What every change a search depends on ends with: hit_store emptied
// (holding results_lock), a frame asked for and a request raised with the
// interface's order (ui/search_request.h). from_scratch: F5, the tree is
// walked again whatever answer the search thread keeps.
void restart_search(bool from_scratch = false);
// Makes the path field's text end with exactly one slash, then refreshes its
// saved mark; a path naming a file is left as it is. Takes results_lock.
void ensure_trailing_slash(TextField *field);

// The twenty bytes that end a word.
bool is_word_separator(u8 c);
// Offset of the character before offset (0 stays 0); looks at lead bytes only.
i64 utf8_step_back(Str text, i64 offset);
// UTF-8 of a code point into out; 0 bytes for 0, surrogates and values above
// 0x10FFFF.
u32 encode_utf8(u32 code_point, u8 out[4]);
// Undo and redo, one history per field: each edit of the keys (a run of
// typed characters counts as one), a paste, a cut, a picked entry or a
// dropped folder can be taken back with Ctrl+Z and made again with
// Ctrl+Shift+Z or Ctrl+Y. Records the field's text and first cursor before
// the change; a new change forgets what could be redone.
void field_history_record(TextField *field);
// True when there was something to undo (or redo); the text and cursor are
// then those recorded.
bool field_undo(TextField *field);
bool field_redo(TextField *field);
void field_history_clear(void);
enum { FIELD_HISTORY_LIMIT = 200 };

// Whether a character typed at now_us with the cursor at goes on with the
// run (one undo step) or starts a new one, as editors group typing by word:
// a run ends at a space (the space stays with the word before it), at a
// pause of TYPING_PAUSE_US, when the caret is not where the run left it or
// a selection is typed over (a move, a click), and at any other edit.
struct TypingRun;
bool typing_run_goes_on(const TypingRun *run, u64 now_us, Cursor at, bool is_space);
enum : u64 { TYPING_PAUSE_US = 1000000 };

// Offsets of every cursor clamped to 0..length of the field's text.
void clamp_cursors(TextField *field);
