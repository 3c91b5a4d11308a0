#include "ui/field_rows.h"

#include "app/app_state.h"
#include "config/portable.h"
#include "config/remembered_state.h"
#include "config/saved_lists.h"
#include "core/arena.h"
#include "core/text.h"
#include "render/glyph_cache.h"
#include "render/text_draw.h"
#include "ui/input.h"
#include "ui/star_button.h"
#include "ui/style.h"
#include "ui/text_field.h"

bool saved_list_open = false;

enum { UNSAVED_KEEP_LIMIT = 21 };

// ---- Geometry ---------------------------------------------------------------

Rect row_star_rect(const FrameLayout *l, Rect r) {
    i64 t = r.h - l->px.row_pad_y;
    return Rect{r.x + r.w - l->px.button_gap - t, r.y + l->px.button_gap, t, t};
}

Rect case_toggle_rect(const FrameLayout *l, Rect r, i64 text_width) {
    i64 t = r.h - l->px.row_pad_y;
    i64 bw = text_width + 2 * l->px.button_pad_x;
    i64 xr = r.x + r.w - t - 2 * l->px.button_gap;
    return Rect{xr - bw, r.y + l->px.button_gap, bw, t};
}

Rect popup_star_rect(const FrameLayout *l, Rect e) {
    i64 t = e.h - l->px.popup_pad_y;
    return Rect{e.x + e.w - t - l->px.line_width, e.y + l->px.line_width, t, t};
}

Str completion_remainder(Str path, Str s) {
    u64 k = path.len;
    for (u64 i = path.len; i > 0; i--) {
        if (path.data[i - 1] == '/') {
            k = path.len - i;
            break;
        }
    }
    if (k > s.len) return Str{0, nullptr};
    return Str{s.len - k, s.data + k};
}

// ---- Actions ----------------------------------------------------------------

DynArray *saved_list_for(TextField *field) { return field == &path_field ? &saved_paths : &saved_queries; }

static SavedItem *item_at(DynArray *list, i64 i) { return (SavedItem *)array_at(list, sizeof(SavedItem), i); }

// The refresh cleans the path field's text in place, and the search thread
// may be copying it: held under results_lock, as every field change is.
static void refresh_both_marks(void) {
    os_lock_enter(&results_lock);
    refresh_saved_marks(&path_field);
    refresh_saved_marks(&query_field);
    os_lock_leave(&results_lock);
}

static void save_list(DynArray *list) {
    if (!portable) save_saved_list(list);
}

static void select_whole(TextField *field) { set_single_cursor(0, (i32)field->len); }

void toggle_saved(TextField *field, DynArray *list, bool is_saved) {
    Str v = strbuf_str(field);
    if (field == &path_field) {
        // Compared in a copy: the field keeps its trailing spaces.
        char *copy = (char *)arena_push(&frame_arena, field->len + 1);
        if (!copy) return;
        memcpy(copy, field->data, field->len);
        v = clean_path_text(copy, field->len, true, false);
    }
    if (is_saved) {
        bool any = false;
        for (i64 i = 0; i < list->count; i++) {
            SavedItem *item = item_at(list, i);
            if (str_equal(strbuf_str(&item->text), v)) {
                item->saved = 0;
                any = true;
            }
        }
        if (any) {
            save_list(list);
            refresh_both_marks();
        }
        return;
    }
    if (v.len == 0) return;
    i64 unsaved = 0, first_unsaved = -1;
    for (i64 i = 0; i < list->count; i++) {
        SavedItem *item = item_at(list, i);
        if (str_equal(strbuf_str(&item->text), v)) {
            item->saved = 1;
            save_list(list);
            refresh_both_marks();
            return;
        }
        if (item->saved == 0) {
            if (first_unsaved < 0) first_unsaved = i;
            unsaved++;
        }
    }
    if (unsaved >= UNSAVED_KEEP_LIMIT) {
        SavedItem *gone = item_at(list, first_unsaved);
        os_free(gone->text.data);
        memmove(gone, gone + 1, (u64)(list->count - first_unsaved - 1) * sizeof(SavedItem));
        list->count--;
    }
    SavedItem fresh{1, strbuf_from_str(v)};
    array_push(list, sizeof(SavedItem), &fresh);
    save_list(list);
    refresh_both_marks();
}

void pick_saved_item(TextField *field, DynArray *list, i64 index) {
    os_lock_enter(&results_lock);
    SavedItem *item = item_at(list, index);
    strbuf_set(field, strbuf_str(&item->text));
    saved_list_open = false;
    refresh_saved_marks(field);
    hit_store.count = 0;
    os_lock_leave(&results_lock);
    redraw_requested = true;
    request_search();
    save_list(list);
    select_whole(field);
}

void flip_saved_item(TextField *field, DynArray *list, i64 index) {
    SavedItem *item = item_at(list, index);
    item->saved = item->saved ? 0 : 1;
    os_lock_enter(&results_lock);
    refresh_saved_marks(field);
    os_lock_leave(&results_lock);
    save_list(list);
}

void field_row_left_click(TextField *field) {
    redraw_requested = true;
    if (focused_field.load() == field && !saved_list_open) {
        select_whole(field);
        return;
    }
    os_lock_enter(&results_lock);
    if (focused_field.load() == &path_field) ensure_trailing_slash(&path_field);
    saved_list_open = false;
    matching_suggestion_store.count = 0;
    other_suggestion_store.count = 0;
    focused_field = field;
    hit_store.count = 0;
    os_lock_leave(&results_lock);
    redraw_requested = true;
    request_search();
    select_whole(field);
}

void field_row_right_click(TextField *field) {
    redraw_requested = true;
    os_lock_enter(&results_lock);
    matching_suggestion_store.count = 0;
    other_suggestion_store.count = 0;
    if (saved_list_open) {
        if (focused_field.load() == field) saved_list_open = false;
        hit_store.count = 0;
        request_search();
    } else {
        saved_list_open = true;
    }
    focused_field = field;
    os_lock_leave(&results_lock);
    select_whole(field);
}

void toggle_case_mode(Window *window) {
    case_sensitive = !case_sensitive.load();
    if (!portable && window) save_remembered_state(window);
    os_lock_enter(&results_lock);
    hit_store.count = 0;
    os_lock_leave(&results_lock);
    redraw_requested = true;
    request_search();
}

// ---- Drawing ------------------------------------------------------------------

static bool pointer_in(const FrameLayout *l, Rect r) {
    return r.x <= l->mouse.x && l->mouse.x < r.x + r.w && r.y <= l->mouse.y && l->mouse.y < r.y + r.h;
}

static i64 text_at(FrameLayout *l, i64 x, i64 top, u32 colour, Str text) {
    return draw_text_line(l->buffer, x, (i32)(top + text_y_offset_px), font_size_px, line_height_px, colour, text).width;
}

void draw_cursor_mark(FrameLayout *l, i64 pen_x, i64 sel_x, i64 y, i64 h, i32 lo, i32 hi) {
    if (lo == hi) {
        fill_rect(l->buffer, l->clip, Rect{sel_x, y, 2, h}, ui_colour(COL_CARET));
        return;
    }
    i64 w = pen_x - sel_x;
    u32 edge = ui_colour(COL_CARET);
    fill_rect(l->buffer, l->clip, Rect{sel_x, y, w, h}, ui_colour(COL_SELECTION_FILL));
    if (h <= 2 || w <= 2) fill_rect(l->buffer, l->clip, Rect{sel_x, y, w, h}, edge);
    fill_rect(l->buffer, l->clip, Rect{sel_x, y, w, 1}, edge);
    fill_rect(l->buffer, l->clip, Rect{sel_x, y + h - 1, w, 1}, edge);
    fill_rect(l->buffer, l->clip, Rect{sel_x, y + 1, 1, h - 2}, edge);
    fill_rect(l->buffer, l->clip, Rect{sel_x + w - 1, y + 1, 1, h - 2}, edge);
}

struct FieldTextLayout {
    i64 widest;  // widest finished line, relative to the start
    i64 pen_x;   // where the text ends
    i64 start_x;
};

// Lays the field's text out on one line as text drawing does, drawing the
// focused field's cursors in the same pass. A cursor inside a code point
// shows after it.
static FieldTextLayout draw_field_text(FrameLayout *l, TextField *field, i64 x, i64 y1, u32 colour, bool focused) {
    FieldTextLayout out{0, x, x};
    TextPen tp = text_pen(l->buffer, x, y1 + text_y_offset_px, font_size_px, colour);
    i64 line_top = y1;
    i64 k = 0;
    i64 cursors = focused ? cursor_list.count : 0;
    i32 lo = 0, hi = 0;
    i64 sel_x = 0;
    auto load = [&](i64 index) {
        if (index >= cursors) return;
        Cursor *c = (Cursor *)array_at(&cursor_list, sizeof(Cursor), index);
        lo = c->anchor < c->caret ? c->anchor : c->caret;
        hi = c->anchor < c->caret ? c->caret : c->anchor;
    };
    load(0);
    Str text = strbuf_str(field);
    u64 len = field->len;
    u64 next = 0;  // where the next code point starts
    for (u64 i = 0; i < len; i++) {
        if (k < cursors) {
            if ((i64)i == lo) sel_x = tp.x;
            if ((i64)i == hi) {
                draw_cursor_mark(l, tp.x, sel_x, line_top, line_height_px, lo, hi);
                k++;
                load(k);
                if (k < cursors && (i64)i == lo) sel_x = tp.x;
            }
        }
        if (i == next) next = text_pen_step(&tp, text, i);
    }
    if (k < cursors) {
        if (lo == (i32)len) sel_x = tp.x;
        draw_cursor_mark(l, tp.x, sel_x, line_top, line_height_px, lo, hi);
    }
    out.pen_x = tp.x;
    return out;
}

static void draw_case_toggle(FrameLayout *l, Rect r) {
    i64 tw = draw_text(nullptr, 0, 0, font_size_px, line_height_px, 0, STR_LIT("A=a")).width;
    Rect b = case_toggle_rect(l, r, tw);
    bool hovered = pointer_in(l, b);
    bool clicked = hovered && !l->click_taken && (key_states[KEY_MOUSE_LEFT].flags & KEY_PRESSED);
    if (clicked) {
        key_states[KEY_MOUSE_LEFT].flags &= (u8)~KEY_PRESSED;
        key_states[KEY_MOUSE_RIGHT].flags &= (u8)~KEY_PRESSED;
        redraw_requested = true;
    }
    bool sensitive = case_sensitive.load();
    u32 background = ui_colour(hovered ? COL_TOGGLE_BG_HOVERED : COL_TOGGLE_BG);
    u32 text = ui_colour(sensitive ? (hovered ? COL_TOGGLE_OFF_TEXT_HOVERED : COL_TOGGLE_OFF_TEXT) : COL_TOGGLE_ON);
    u32 border = ui_colour(sensitive ? COL_TOGGLE_OFF_BORDER : COL_TOGGLE_ON);
    fill_rect(l->buffer, l->clip, b, background);
    i64 p = l->px.line_width;
    if (p != 0 && 2 * p >= (b.w < b.h ? b.w : b.h)) fill_rect(l->buffer, l->clip, b, border);
    if (p > 0) {
        fill_rect(l->buffer, l->clip, Rect{b.x, b.y, b.w, p}, border);
        fill_rect(l->buffer, l->clip, Rect{b.x, b.y + b.h - p, b.w, p}, border);
        fill_rect(l->buffer, l->clip, Rect{b.x, b.y + p, p, b.h - 2 * p}, border);
        fill_rect(l->buffer, l->clip, Rect{b.x + b.w - p, b.y + p, p, b.h - 2 * p}, border);
    }
    text_at(l, b.x + l->px.button_pad_x, b.y + l->px.line_width, text, STR_LIT("A=a"));
    if (clicked) {
        l->click_taken = true;
        toggle_case_mode(l->window);
    }
}

static void draw_popup(FrameLayout *l, TextField *field) {
    DynArray *list = saved_list_for(field);
    l->stop = true;
    l->row.h = l->px.popup_pad_y + line_height_px;
    for (i64 i = 0; i < list->count; i++) {
        i64 y = l->row.y;
        bool hovered = y <= l->mouse.y && l->mouse.y < y + l->row.h;
        SavedItem *item = item_at(list, i);
        text_at(l, l->row.x + l->px.field_pad_x, y, ui_colour(hovered ? COL_POPUP_TEXT_HOVERED : COL_POPUP_TEXT),
                strbuf_str(&item->text));
        if (star_button(l, popup_star_rect(l, l->row), item->saved == 1)) {
            l->click_taken = true;
            flip_saved_item(field, list, i);
        }
        if (hovered && !l->click_taken && (key_states[KEY_MOUSE_LEFT].flags & KEY_PRESSED)) {
            l->click_taken = true;
            pick_saved_item(field, list, i);
        }
        l->row.y += l->row.h;
    }
}

void draw_field_row(FrameLayout *l, Str label, TextField *field, bool is_saved) {
    Rect r = l->row;
    Window *window = l->window;
    bool hovered = pointer_in(l, r);
    bool focused = focused_field.load() == field;
    if (focused) fill_rect(l->buffer, l->clip, r, ui_colour(COL_FIELD_FOCUSED_BG));

    if (star_button(l, row_star_rect(l, r), is_saved)) {
        l->click_taken = true;
        toggle_saved(field, saved_list_for(field), is_saved);
    }
    if (field == &query_field) draw_case_toggle(l, r);

    i64 y1 = r.y + l->px.row_pad_y;
    l->row.y = y1;
    i64 wl = text_at(l, r.x + l->px.field_pad_x, y1, ui_colour(COL_LABEL), label);
    u32 colour = ui_colour(hovered ? COL_FIELD_TEXT_HOVERED : (focused ? COL_FIELD_TEXT_FOCUSED : COL_FIELD_TEXT));
    i64 text_x = r.x + l->px.field_pad_x + wl;
    FieldTextLayout laid = draw_field_text(l, field, text_x, y1, colour, focused);

    if (field == &path_field) {
        // The suggestions belong to the search thread: read under the lock.
        os_lock_enter(&results_lock);
        if (matching_suggestion_store.count > 0) {
            Str first = *(Str *)array_at(&matching_suggestion_store, sizeof(Str), 0);
            Str rest = completion_remainder(strbuf_str(field), first);
            i64 current = laid.pen_x - laid.start_x;
            i64 at = text_x + (laid.widest > current ? laid.widest : current);
            if (rest.len) text_at(l, at, y1, ui_colour(COL_COMPLETION), rest);
        }
        os_lock_leave(&results_lock);
    }

    i64 y2 = y1 + l->px.row_pad_y + line_height_px;
    i64 sep_w = window->client_width < l->buffer->width ? window->client_width : l->buffer->width;
    fill_rect(l->buffer, l->clip, Rect{0, y2, sep_w, l->px.line_width}, ui_colour(COL_SEPARATOR));
    l->row.y = y2 + l->px.line_width;

    if (focused && saved_list_open) draw_popup(l, field);

    if (!l->click_taken && hovered) {
        if (key_states[KEY_MOUSE_LEFT].flags & KEY_PRESSED) {
            l->click_taken = true;
            field_row_left_click(field);
        } else if (key_states[KEY_MOUSE_RIGHT].flags & KEY_PRESSED) {
            l->click_taken = true;
            field_row_right_click(field);
        }
    }
}
