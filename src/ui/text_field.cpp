#include "ui/text_field.h"

#include "config/portable.h"
#include "config/saved_lists.h"
#include "core/path_text.h"
#include "core/text.h"
#include "ui/clipboard_ops.h"
#include "ui/input.h"
#include "ui/path_accept.h"
#include "ui/search_request.h"
#include "ui/ui_state.h"

void cursor_list_init(void) {
    os_free(ui->cursor_list.items);
    ui->cursor_list = array_make(sizeof(Cursor), CURSOR_LIST_CAP);
}

void set_single_cursor(i32 anchor, i32 caret) {
    ui->cursor_list.count = 0;
    Cursor c{anchor, caret};
    array_push(&ui->cursor_list, sizeof(Cursor), &c);
}

// ---- Byte rules ---------------------------------------------------------

bool is_word_separator(u8 c) {
    switch (c) {
    case '\t': case '\n': case ' ': case '!': case '(': case ')': case '*':
    case '+': case ',': case '-': case '.': case '/': case ':': case ';':
    case '?': case '[': case '\\': case ']': case '{': case '}':
        return true;
    default:
        return false;
    }
}

i64 utf8_step_back(Str text, i64 offset) {
    if (offset > (i64)text.len) offset = (i64)text.len;
    if (offset <= 0) return 0;
    i64 q = offset - 1;
    while (q > 0 && ((u8)text.data[q] & 0xC0) == 0x80) q--;
    return q;
}

u32 encode_utf8(u32 cp, u8 out[4]) {
    if (cp == 0) return 0;
    if (cp <= 0x7F) {
        out[0] = (u8)cp;
        return 1;
    }
    if (cp <= 0x7FF) {
        out[0] = (u8)(0xC0 | (cp >> 6));
        out[1] = (u8)(0x80 | (cp & 0x3F));
        return 2;
    }
    // A lone surrogate is no character; the platform joins pairs before it
    // reports them.
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    if (cp <= 0xFFFF) {
        out[0] = (u8)(0xE0 | (cp >> 12));
        out[1] = (u8)(0x80 | ((cp >> 6) & 0x3F));
        out[2] = (u8)(0x80 | (cp & 0x3F));
        return 3;
    }
    if (cp <= 0x10FFFF) {
        out[0] = (u8)(0xF0 | (cp >> 18));
        out[1] = (u8)(0x80 | ((cp >> 12) & 0x3F));
        out[2] = (u8)(0x80 | ((cp >> 6) & 0x3F));
        out[3] = (u8)(0x80 | (cp & 0x3F));
        return 4;
    }
    return 0;
}

// ---- Cursor helpers -----------------------------------------------------

static i32 text_length(const TextField *field) {
    return field->len > (u64)INT32_MAX ? INT32_MAX : (i32)field->len;
}

static i32 clamp_offset(i64 p, i32 len) { return p < 0 ? 0 : p > len ? len : (i32)p; }

void clamp_cursors(TextField *field) {
    i32 len = text_length(field);
    for (i64 i = 0; i < ui->cursor_list.count; i++) {
        Cursor *c = cursor_at(i);
        c->anchor = clamp_offset(c->anchor, len);
        c->caret = clamp_offset(c->caret, len);
    }
}

static i32 cursor_lo(const Cursor *c) { return c->anchor < c->caret ? c->anchor : c->caret; }
static i32 cursor_hi(const Cursor *c) { return c->anchor < c->caret ? c->caret : c->anchor; }

static i64 step_forward(const TextField *field, i64 p, i32 len) {
    p += utf8_step((u8)field->data[p]);
    return p > len ? len : p;
}

// Right by word: the first character always goes, then up to the next
// separator or the end.
static i64 word_forward(const TextField *field, i64 p, i32 len) {
    while (p < len) {
        p = step_forward(field, p, len);
        if (is_word_separator((u8)field->data[p])) break;
    }
    return p;
}

// Left by word: the first character always goes, then back to just after a
// separator or to 0.
static i64 word_back(const TextField *field, i64 p) {
    Str text = strbuf_str(field);
    if (p <= 0) return 0;
    p = utf8_step_back(text, p);
    while (p > 0 && !is_word_separator((u8)text.data[utf8_step_back(text, p)])) p = utf8_step_back(text, p);
    return p;
}

// ---- Moves --------------------------------------------------------------

void move_cursors(TextField *field, MoveDirection direction, bool by_word, bool extend) {
    i32 len = text_length(field);
    Str text = strbuf_str(field);
    for (i64 i = 0; i < ui->cursor_list.count; i++) {
        Cursor *c = cursor_at(i);
        // A cursor left past the end by a shortened text steps from the end.
        c->anchor = clamp_offset(c->anchor, len);
        c->caret = clamp_offset(c->caret, len);
        if (!extend && c->anchor != c->caret) {
            i32 to = direction == MOVE_LEFT ? cursor_lo(c) : cursor_hi(c);
            c->anchor = c->caret = to;
            continue;
        }
        i64 p = c->caret;
        if (direction == MOVE_RIGHT) {
            if (by_word) p = word_forward(field, p, len);
            else if (p < len) p = step_forward(field, p, len);
        } else {
            if (by_word) p = word_back(field, p);
            else if (p > 0) p = utf8_step_back(text, p);
        }
        c->caret = clamp_offset(p, len);
        if (!extend) c->anchor = c->caret;
    }
}

// ---- Edits --------------------------------------------------------------

// Where an offset of another cursor goes when the bytes [s, e) are replaced by
// n bytes: before the edit it stays, inside the removed bytes it moves to the
// end of the new ones, after them it shifts by the change.
static i32 shift_offset(i32 o, i32 s, i32 e, i32 n) {
    if (o < s || (o == s && s != e)) return o;
    if (o < e) return s + n;
    return o + (n - (e - s));
}

void replace_selections(TextField *field, Str text) {
    os_lock_enter(&results_lock);
    for (i64 i = 0; i < ui->cursor_list.count; i++) {
        Cursor *c = cursor_at(i);
        i32 len = text_length(field);
        i32 s = clamp_offset(cursor_lo(c), len);
        i32 e = clamp_offset(cursor_hi(c), len);
        if (e > s) {
            memmove(field->data + s, field->data + e, (u64)(len - e));
            field->len -= (u64)(e - s);
            field->data[field->len] = 0;
        }
        i32 n = 0;
        if (text.len > 0 && text.data) {
            u64 before = field->len;
            strbuf_insert(field, (u64)s, text.len, text.data);
            // A failed growth leaves the text as it was; the cursor stays.
            n = (i32)(field->len - before);
        }
        c->anchor = c->caret = s + n;
        if (e == s && n == 0) continue;
        // The list is not sorted: every other cursor may lie after this edit.
        for (i64 j = 0; j < ui->cursor_list.count; j++) {
            if (j == i) continue;
            Cursor *o = cursor_at(j);
            o->anchor = shift_offset(o->anchor, s, e, n);
            o->caret = shift_offset(o->caret, s, e, n);
        }
    }
    if (ui->cursor_list.count > 0) merge_cursors();
    os_lock_leave(&results_lock);
}

void delete_at_cursors(TextField *field, bool forward, bool by_word) {
    if (ui->cursor_list.count == 0) return;
    bool any_selection = false;
    for (i64 i = 0; i < ui->cursor_list.count; i++) {
        Cursor *c = cursor_at(i);
        if (c->anchor != c->caret) any_selection = true;
    }
    if (any_selection) {
        replace_selections(field, Str{0, nullptr});
        return;
    }
    i32 len = text_length(field);
    Str text = strbuf_str(field);
    for (i64 i = 0; i < ui->cursor_list.count; i++) {
        Cursor *c = cursor_at(i);
        i64 p = clamp_offset(c->caret, len);
        c->anchor = c->caret = (i32)p;
        if (forward) {
            if (p >= len) continue;
            p = step_forward(field, p, len);
            if (by_word)
                while (p < len && !is_word_separator((u8)text.data[p])) p = step_forward(field, p, len);
        } else {
            if (p <= 0) continue;
            if (by_word) p = word_back(field, p);
            else p = utf8_step_back(text, p);
        }
        c->caret = clamp_offset(p, len);
    }
    merge_cursors();
    if (ui->cursor_list.count > 0) replace_selections(field, Str{0, nullptr});
}

void merge_cursors(void) {
    bool merged_any = true;
    while (merged_any) {
        merged_any = false;
        for (i64 i = 0; i < ui->cursor_list.count; i++) {
            Cursor *a = cursor_at(i);
            for (i64 j = i + 1; j < ui->cursor_list.count;) {
                Cursor *b = cursor_at(j);
                i32 alo = cursor_lo(a), ahi = cursor_hi(a), blo = cursor_lo(b), bhi = cursor_hi(b);
                if (ahi >= blo && alo <= bhi) {
                    i32 lo = alo < blo ? alo : blo;
                    i32 hi = ahi > bhi ? ahi : bhi;
                    if (a->anchor <= a->caret) a->anchor = lo, a->caret = hi;
                    else a->anchor = hi, a->caret = lo;
                    *b = *cursor_at(ui->cursor_list.count - 1);
                    ui->cursor_list.count--;
                    merged_any = true;
                    continue;  // the slot holds another cursor now
                }
                j++;
            }
            if (merged_any) break;
        }
    }
}

// ---- Undo and redo ------------------------------------------------------

struct FieldSnapshot {
    StrBuf text;
    Cursor cursor;
};
static FieldHistory *history_for(TextField *field) { return &ui->histories[field_index(field)]; }

static void free_snapshots(DynArray *list) {
    for (i64 i = 0; i < list->count; i++) os_free(((FieldSnapshot *)array_at(list, sizeof(FieldSnapshot), i))->text.data);
    list->count = 0;
}

static FieldSnapshot snapshot_of(TextField *field) {
    FieldSnapshot s{};
    s.text = strbuf_from_str(strbuf_str(field));
    bool focused = ui->focused_field == field;
    s.cursor = focused && ui->cursor_list.count > 0 ? *cursor_at(0) : Cursor{(i32)field->len, (i32)field->len};
    return s;
}

static void push_snapshot(DynArray *list, FieldSnapshot s) {
    if (!list->items) *list = array_make(sizeof(FieldSnapshot), 16);
    if (list->count >= FIELD_HISTORY_LIMIT) {
        FieldSnapshot *oldest = (FieldSnapshot *)array_at(list, sizeof(FieldSnapshot), 0);
        os_free(oldest->text.data);
        memmove(oldest, oldest + 1, (u64)(list->count - 1) * sizeof(FieldSnapshot));
        list->count--;
    }
    if (!array_push(list, sizeof(FieldSnapshot), &s)) os_free(s.text.data);
}

void field_history_record(TextField *field) {
    FieldHistory *h = history_for(field);
    h->run.open = false;
    push_snapshot(&h->undo, snapshot_of(field));
    free_snapshots(&h->redo);
}

static bool history_step(TextField *field, bool undo) {
    FieldHistory *h = history_for(field);
    DynArray *from = undo ? &h->undo : &h->redo;
    DynArray *to = undo ? &h->redo : &h->undo;
    h->run.open = false;
    if (from->count == 0) return false;
    FieldSnapshot s = *(FieldSnapshot *)array_at(from, sizeof(FieldSnapshot), from->count - 1);
    from->count--;
    push_snapshot(to, snapshot_of(field));
    os_lock_enter(&results_lock);
    strbuf_set(field, strbuf_str(&s.text));
    os_lock_leave(&results_lock);
    os_free(s.text.data);
    set_single_cursor(s.cursor.anchor, s.cursor.caret);
    clamp_cursors(field);
    return true;
}

bool typing_run_goes_on(const TypingRun *run, u64 now_us, Cursor at, bool is_space) {
    if (!run->open) return false;
    if (now_us - run->last_us >= TYPING_PAUSE_US) return false;
    if (at.anchor != at.caret || at.caret != run->caret) return false;
    // Spaces after a word stay with it; the next word is a step of its own.
    return !(run->after_space && !is_space);
}

bool field_undo(TextField *field) { return history_step(field, true); }
bool field_redo(TextField *field) { return history_step(field, false); }

void field_history_clear(void) {
    for (FieldHistory &h : ui->histories) {
        free_snapshots(&h.undo);
        free_snapshots(&h.redo);
        h.run = TypingRun{};
    }
}

// ---- What a change sets off ---------------------------------------------

static bool becomes_space_in_path(u8 c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"'; }

void field_text_changed(void) {
    TextField *field = ui->focused_field;
    if (field) {
        os_lock_enter(&results_lock);
        // The path's clean-up drops its leading spaces; the cursors follow the
        // text down so that they stay on the characters they were at.
        u64 leading = 0;
        if (field == &ui->path_field)
            while (leading < field->len && becomes_space_in_path((u8)field->data[leading])) leading++;
        u64 before = field->len;
        refresh_saved_marks(field);
        if (field->len < before) {
            u64 removed = before - field->len;
            i32 shift = (i32)(removed < leading ? removed : leading);
            for (i64 i = 0; i < ui->cursor_list.count; i++) {
                Cursor *c = cursor_at(i);
                c->anchor -= shift;
                c->caret -= shift;
            }
        }
        clamp_cursors(field);
        os_lock_leave(&results_lock);
    }
    restart_search();
    // After the request, and in the main loop after the frame: a slow disk
    // holds back neither the search nor the key's frame.
    if (field && !portable)
        save_saved_list_soon(saved_list_of(field));
}

void restart_search(bool from_scratch) {
    os_lock_enter(&results_lock);
    hit_store.count = 0;
    post_search_order_locked(from_scratch);
    // Raised in the same hold: from here on the stores take no record of
    // the search still running, so the emptied list stays empty.
    request_search();
    os_lock_leave(&results_lock);
    redraw_requested = true;
}

void ensure_trailing_slash(TextField *field) {
    // Leaving the field accepts its path: "~" and relative paths become
    // the absolute folder they name.
    if (field == &ui->path_field) accept_path_field();
    os_lock_enter(&results_lock);
    // A path naming a file is searched as that one file: no slash after it.
    Str text = strbuf_str(field);
    if (field == &ui->path_field && text.len && text.data[text.len - 1] != '/' && os_path_exists(text) &&
        !os_path_is_folder(text)) {
        os_lock_leave(&results_lock);
        return;
    }
    strbuf_end_with_slash(field);
    refresh_saved_marks(field);
    os_lock_leave(&results_lock);
}

// ---- Key bindings -------------------------------------------------------

static bool key_is_down(u16 key) { return (key_states[key].flags & KEY_DOWN) != 0; }

bool field_key_event(TextField *field, InputEvent *event) {
    if (!field) return false;
    bool shift = key_is_down(KEY_SHIFT), ctrl = key_is_down(KEY_CONTROL), alt = key_is_down(KEY_ALT);
    if (event->type == EVENT_CHARACTER) {
        // Ctrl+letter is a shortcut, not text; AltGr (Ctrl with Alt) types.
        if (ctrl && !alt) return false;
        u8 bytes[4];
        u32 n = encode_utf8(event->character, bytes);
        // A run of typed characters is one step of the history.
        FieldHistory *h = history_for(field);
        u64 now_us = os_ticks_to_us(os_now_ticks());
        bool one = ui->cursor_list.count == 1;
        Cursor at = one ? *cursor_at(0) : Cursor{-1, -2};
        bool is_space = event->character == ' ';
        if (!typing_run_goes_on(&h->run, now_us, at, is_space)) field_history_record(field);
        replace_selections(field, Str{n, (const char *)bytes});
        h->run.open = true;
        h->run.after_space = is_space;
        h->run.last_us = now_us;
        h->run.caret = ui->cursor_list.count == 1 ? cursor_at(0)->caret : -1;
        return true;
    }
    if (event->type != EVENT_KEY) return false;
    if (event->action == ACTION_RELEASED) {
        if (event->key == KEY_SHIFT && ui->cursor_list.count > 0) merge_cursors();
        return false;
    }
    // The letter shortcuts want Ctrl alone: AltGr+A, +C, +X or +V types a
    // character on some layouts and must not also select, copy, cut or paste.
    bool shortcut = ctrl && !alt;
    i32 len = text_length(field);
    // A key that moves or edits ends the run of typing; the key of a typed
    // letter or space, which comes before its character, does not.
    bool modifier = event->key == KEY_SHIFT || event->key == KEY_CONTROL || event->key == KEY_ALT;
    bool acts = event->key == KEY_ARROW_LEFT || event->key == KEY_ARROW_RIGHT || event->key == KEY_HOME ||
                event->key == KEY_END || event->key == KEY_BACKSPACE || event->key == KEY_DELETE || shortcut;
    if (acts && !modifier) history_for(field)->run.open = false;
    switch (event->key) {
    case KEY_ARROW_LEFT:
        move_cursors(field, MOVE_LEFT, ctrl, shift);
        return false;
    case KEY_ARROW_RIGHT:
        move_cursors(field, MOVE_RIGHT, ctrl, shift);
        return false;
    case KEY_HOME:
        if (ui->cursor_list.count == 0) return false;
        if (shift) {
            i32 anchor = 0;
            for (i64 i = 0; i < ui->cursor_list.count; i++)
                if (cursor_at(i)->anchor > anchor) anchor = cursor_at(i)->anchor;
            set_single_cursor(clamp_offset(anchor, len), 0);
        } else {
            set_single_cursor(0, 0);
        }
        return false;
    case KEY_END:
        if (ui->cursor_list.count == 0) return false;
        if (shift) {
            i32 anchor = len;
            for (i64 i = 0; i < ui->cursor_list.count; i++)
                if (cursor_at(i)->anchor < anchor) anchor = cursor_at(i)->anchor;
            set_single_cursor(clamp_offset(anchor, len), len);
        } else {
            set_single_cursor(len, len);
        }
        return false;
    case KEY_BACKSPACE:
        field_history_record(field);
        delete_at_cursors(field, false, ctrl);
        return true;
    case KEY_DELETE:
        field_history_record(field);
        delete_at_cursors(field, true, ctrl);
        return true;
    case KEY_Z:
        if (!shortcut) return false;
        return shift ? field_redo(field) : field_undo(field);
    case KEY_Y:
        return shortcut && field_redo(field);
    case 'A':
        if (shortcut && ui->cursor_list.count > 0) set_single_cursor(0, len);
        return false;
    case 'C':
        if (shortcut) clipboard_copy(field);
        return false;
    case 'X':
        if (!shortcut) return false;
        field_history_record(field);
        clipboard_cut(field);
        return true;
    case 'V':
        if (!shortcut) return false;
        field_history_record(field);
        return clipboard_paste(field);
    default:
        return false;
    }
}
