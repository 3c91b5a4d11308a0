#include "ui/field_rows.h"

#include "config/portable.h"
#include "config/remembered_state.h"
#include "config/saved_lists.h"
#include "core/arena.h"
#include "core/path_text.h"
#include "core/text.h"
#include "render/glyph_cache.h"
#include "render/text_draw.h"
#include "ui/ignore_toggle.h"
#include "ui/pattern_toggle.h"
#include "ui/preview_pane.h"
#include "ui/word_toggle.h"
#include "ui/input.h"
#include "ui/interact.h"
#include "ui/path_accept.h"
#include "ui/result_selection.h"
#include "ui/click_note.h"
#include "ui/star_button.h"
#include "ui/style.h"
#include "ui/text_field.h"
#include "ui/tooltip.h"
#include "ui/ui_state.h"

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

DynArray *saved_list_for(TextField *field) {
    return saved_list_of(field);
}

Str field_label_tip(const TextField *field) {
    if (field == &ui->path_field) return STR_LIT("the folder to search; right click: saved ones");
    if (field == &ui->query_field) return STR_LIT("the text to find; right click: saved ones");
    if (field == &ui->globs_field) return STR_LIT("files to search: *.c src/** !build/; right click: saved ones");
    return Str{0, nullptr};
}

Str star_tip(const TextField *field, bool saved) {
    if (field == &ui->path_field)
        return saved ? STR_LIT("saved folder: click to remove it") : STR_LIT("save this folder in the list");
    if (field == &ui->globs_field)
        return saved ? STR_LIT("saved globs: click to remove them") : STR_LIT("save these globs in the list");
    return saved ? STR_LIT("saved query: click to remove it") : STR_LIT("save this query in the list");
}

Str empty_saved_list_hint(const DynArray *list) {
    if (list == &ui->saved_lists.globs) return STR_LIT("no saved globs: click the star to save these");
    return list == &ui->saved_lists.paths ? STR_LIT("no saved paths: click the star to save this one")
                                : STR_LIT("no saved queries: click the star to save this one");
}

static SavedItem *item_at(DynArray *list, i64 i) { return (SavedItem *)array_at(list, sizeof(SavedItem), i); }

// The refresh cleans the path field's text in place, and the search thread
// may be copying it: held under results_lock, as every field change is.
static void refresh_both_marks(void) {
    os_lock_enter(&results_lock);
    refresh_saved_marks(&ui->path_field);
    refresh_saved_marks(&ui->query_field);
    refresh_saved_marks(&ui->globs_field);
    os_lock_leave(&results_lock);
}

// A write that fails says so in the status; the mark stays for this run.
static void save_list(DynArray *list) {
    if (!portable && !save_saved_list(list)) show_save_failed(saved_list_file_name(list));
}

static void select_whole(TextField *field) { set_single_cursor(0, (i32)field->len); }

void toggle_saved(TextField *field, DynArray *list, bool is_saved) {
    Str v = strbuf_str(field);
    if (field == &ui->path_field) {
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
            if (saved_texts_match(list, strbuf_str(&item->text), v)) {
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
        if (saved_texts_match(list, strbuf_str(&item->text), v)) {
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
    // A new path entry ends with its slash, as the entries read back do.
    if (list == &ui->saved_lists.paths) v = saved_path_entry(&frame_arena, v);
    if (!v.data) return;
    SavedItem fresh{1, strbuf_from_str(v)};
    array_push(list, sizeof(SavedItem), &fresh);
    save_list(list);
    refresh_both_marks();
}

void pick_saved_item(TextField *field, DynArray *list, i64 index) {
    field_history_record(field);
    os_lock_enter(&results_lock);
    SavedItem *item = item_at(list, index);
    strbuf_set(field, strbuf_str(&item->text));
    ui->saved_list_open = false;
    refresh_saved_marks(field);
    // A saved folder is picked to be searched: the query takes the focus,
    // as Enter on a typed folder gives it, so its results show rather than
    // its subfolders.
    TextField *focus = field;
    if (field == &ui->path_field) {
        matching_suggestion_store.count = 0;
        other_suggestion_store.count = 0;
        focus = &ui->query_field;
        ui->focused_field = focus;
    }
    os_lock_leave(&results_lock);
    restart_search();
    save_list(list);
    select_whole(focus);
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
    result_selection_clear();
    if (ui->focused_field == field && !ui->saved_list_open) {
        select_whole(field);
        return;
    }
    os_lock_enter(&results_lock);
    if (ui->focused_field == &ui->path_field) ensure_trailing_slash(&ui->path_field);
    ui->saved_list_open = false;
    matching_suggestion_store.count = 0;
    other_suggestion_store.count = 0;
    ui->focused_field = field;
    os_lock_leave(&results_lock);
    restart_search();
    select_whole(field);
}

void focus_at_start(void) {
    TextField *field = ui->path_field.len == 0 ? &ui->path_field : &ui->query_field;
    ui->focused_field = field;
    select_whole(field);
}

void field_row_right_click(TextField *field) {
    redraw_requested = true;
    result_selection_clear();
    ui->popup_scroll = 0;
    // Leaving the path field accepts a "~" or relative path, as every other
    // way out does (its slash stays as typed here).
    if (field != &ui->path_field && ui->focused_field == &ui->path_field) accept_path_field();
    os_lock_enter(&results_lock);
    matching_suggestion_store.count = 0;
    other_suggestion_store.count = 0;
    bool closing = ui->saved_list_open;
    if (closing) {
        if (ui->focused_field == field) ui->saved_list_open = false;
    } else {
        ui->saved_list_open = true;
    }
    ui->focused_field = field;
    os_lock_leave(&results_lock);
    if (closing) restart_search();
    select_whole(field);
}

void search_mode_changed(Window *window) {
    if (!portable && window) save_remembered_state(window, ui->search_modes, ui->settings, preview_remembered());
    restart_search();
}

void queue_field_row_action(FieldRowAction action, TextField *field, Window *window) {
    UiCommand c{};
    c.row_action = action;
    c.field = field;
    c.window = window;
    ui_command_field_row(&c);
}

void run_field_row_action(const UiCommand *c) {
    TextField *field = c->field;
    DynArray *list = field ? saved_list_for(field) : nullptr;
    // The saved lists change only on this thread, but an entry may be gone
    // by the time the command runs after another one.
    bool entry = list && c->index >= 0 && c->index < list->count;
    switch ((FieldRowAction)c->row_action) {
    case ROW_TOGGLE_SAVED:
        if (field) toggle_saved(field, list, c->flag);
        break;
    case ROW_TOGGLE_CASE: toggle_case_mode(c->window); break;
    case ROW_TOGGLE_IGNORE: toggle_ignore_mode(c->window); break;
    case ROW_TOGGLE_PATTERN: toggle_pattern_mode(c->window); break;
    case ROW_TOGGLE_WORD: toggle_word_mode(c->window); break;
    case ROW_FLIP_ITEM:
        if (entry) flip_saved_item(field, list, c->index);
        break;
    case ROW_PICK_ITEM:
        if (entry) pick_saved_item(field, list, c->index);
        break;
    case ROW_CLOSE_POPUP:
        ui->saved_list_open = false;
        restart_search();
        break;
    case ROW_LEFT_CLICK:
        if (!field) break;
        field_row_left_click(field);
        if (c->flag) set_single_cursor(c->anchor, c->caret);
        break;
    case ROW_RIGHT_CLICK:
        if (field) field_row_right_click(field);
        break;
    }
}

void toggle_case_mode(Window *window) {
    ui->search_modes.case_sensitive = !ui->search_modes.case_sensitive;
    search_mode_changed(window);
}

// ---- Drawing ------------------------------------------------------------------

static i64 text_at(FrameLayout *l, i64 x, i64 top, u32 colour, Str text) {
    return draw_text_line(l->buffer, x, (i32)(top + ui->text_y_offset_px), ui->font_size_px, ui->line_height_px, colour, text).width;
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
static FieldTextLayout draw_field_text(FrameLayout *l, Str text, i64 x, i64 y1, u32 colour, bool focused) {
    FieldTextLayout out{0, x, x};
    TextPen tp = text_pen(l->buffer, x, y1 + ui->text_y_offset_px, ui->font_size_px, colour);
    tp.clip = l->clip;  // the field's own room: the text never runs under the toggle or the star
    i64 line_top = y1;
    i64 k = 0;
    i64 cursors = focused ? ui->cursor_list.count : 0;
    i32 lo = 0, hi = 0;
    i64 sel_x = 0;
    auto load = [&](i64 index) {
        if (index >= cursors) return;
        Cursor *c = (Cursor *)array_at(&ui->cursor_list, sizeof(Cursor), index);
        lo = c->anchor < c->caret ? c->anchor : c->caret;
        hi = c->anchor < c->caret ? c->caret : c->anchor;
    };
    load(0);
    u64 len = text.len;
    u64 next = 0;  // where the next code point starts
    for (u64 i = 0; i < len; i++) {
        if (k < cursors) {
            if ((i64)i == lo) sel_x = tp.x;
            if ((i64)i == hi) {
                draw_cursor_mark(l, tp.x, sel_x, line_top, ui->line_height_px, lo, hi);
                k++;
                load(k);
                if (k < cursors && (i64)i == lo) sel_x = tp.x;
            }
        }
        if (i == next) next = text_pen_step(&tp, text, i);
    }
    if (k < cursors) {
        if (lo == (i32)len) sel_x = tp.x;
        draw_cursor_mark(l, tp.x, sel_x, line_top, ui->line_height_px, lo, hi);
    }
    out.pen_x = tp.x;
    return out;
}

bool draw_toggle_button(FrameLayout *l, Rect b, Str label, bool lit, Str tip) {
    Interaction it = ui_interact(l, b, HIT_LEFT);
    bool hovered = it.hovered, clicked = it.clicked != 0;
    tooltip_offer(b, hovered, tip);
    if (clicked) redraw_requested = true;
    u32 background = ui_colour(hovered ? COL_TOGGLE_BG_HOVERED : COL_TOGGLE_BG);
    u32 text = ui_colour(lit ? COL_TOGGLE_ON : (hovered ? COL_TOGGLE_OFF_TEXT_HOVERED : COL_TOGGLE_OFF_TEXT));
    u32 border = ui_colour(lit ? COL_TOGGLE_ON : COL_TOGGLE_OFF_BORDER);
    fill_rect(l->buffer, l->clip, b, background);
    i64 p = l->px.line_width;
    if (p != 0 && 2 * p >= (b.w < b.h ? b.w : b.h)) fill_rect(l->buffer, l->clip, b, border);
    if (p > 0) {
        fill_rect(l->buffer, l->clip, Rect{b.x, b.y, b.w, p}, border);
        fill_rect(l->buffer, l->clip, Rect{b.x, b.y + b.h - p, b.w, p}, border);
        fill_rect(l->buffer, l->clip, Rect{b.x, b.y + p, p, b.h - 2 * p}, border);
        fill_rect(l->buffer, l->clip, Rect{b.x + b.w - p, b.y + p, p, b.h - 2 * p}, border);
    }
    text_at(l, b.x + l->px.button_pad_x, b.y + l->px.line_width, text, label);
    return clicked;
}

static void draw_case_toggle(FrameLayout *l, Rect r) {
    Str label = STR_LIT("A=a");
    i64 tw = draw_text(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, label).width;
    // Lit while matching ignores case.
    if (draw_toggle_button(l, case_toggle_rect(l, r, tw), label, !ui->search_modes.case_sensitive,
                           STR_LIT("A=a: ignore case while lit (Alt+C)")))
        queue_field_row_action(ROW_TOGGLE_CASE, nullptr, l->window);
}

static void draw_popup(FrameLayout *l, TextField *field) {
    DynArray *list = saved_list_for(field);
    l->stop = true;
    l->row.h = l->px.popup_pad_y + ui->line_height_px;
    // As many entries as fit below the row; the wheel moves through the rest.
    i64 fit = l->row.h > 0 ? (l->window->client_height - l->row.y) / l->row.h : list->count;
    if (fit < 1) fit = 1;
    i64 top = list->count - fit > 0 ? list->count - fit : 0;
    if (ui->popup_scroll > top) ui->popup_scroll = top;
    if (ui->popup_scroll < 0) ui->popup_scroll = 0;
    for (i64 i = ui->popup_scroll; i < list->count && i < ui->popup_scroll + fit; i++) {
        i64 y = l->row.y;
        SavedItem *item = item_at(list, i);
        Str tip = item->saved == 1 ? STR_LIT("saved: click to remove it") : STR_LIT("removed: click to save it again");
        if (star_button(l, popup_star_rect(l, l->row), item->saved == 1, tip)) {
            UiCommand c{};
            c.row_action = ROW_FLIP_ITEM;
            c.field = field;
            c.index = i;
            ui_command_field_row(&c);
        }
        Interaction it = ui_interact(l, Rect{l->row.x, y, l->row.w, l->row.h}, HIT_LEFT | HIT_ROWS);
        Str shown = strbuf_str(&item->text);
        if (list == &ui->saved_lists.paths) shown = path_shown(&frame_arena, shown);
        text_at(l, l->row.x + l->px.field_pad_x, y, ui_colour(it.hovered ? COL_POPUP_TEXT_HOVERED : COL_POPUP_TEXT),
                shown);
        if (it.clicked) {
            UiCommand c{};
            c.row_action = ROW_PICK_ITEM;
            c.field = field;
            c.index = i;
            ui_command_field_row(&c);
            return;
        }
        l->row.y += l->row.h;
    }
    // An empty list says how to fill it rather than leave a blank panel; the
    // line is no entry, so a click on it closes the popup as one below does.
    if (list->count == 0)
        text_at(l, l->row.x + l->px.field_pad_x, l->row.y, ui_colour(COL_FIELD_HINT), empty_saved_list_hint(list));
    // A click anywhere below the entries closes the popup.
    Rect below{0, l->row.y, l->window->client_width, l->window->client_height - l->row.y};
    if (ui_interact(l, below, HIT_LEFT | HIT_RIGHT).clicked) queue_field_row_action(ROW_CLOSE_POPUP, field, l->window);
}

// ---- Caret placement and the field's own scroll -------------------------------

enum : u32 { FIELD_DRAG_ID_BASE = 16 };

static Rect rect_intersect(Rect a, Rect b) {
    i64 x0 = a.x > b.x ? a.x : b.x, y0 = a.y > b.y ? a.y : b.y;
    i64 x1 = a.x + a.w < b.x + b.w ? a.x + a.w : b.x + b.w;
    i64 y1 = a.y + a.h < b.y + b.h ? a.y + a.h : b.y + b.h;
    return Rect{x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
}

// As the field draws its text: on one line, controls as marks.
static i64 measure(Str text) { return draw_text_line(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, text).width; }

i64 field_offset_at_x(Str text, i64 x) {
    if (x <= 0 || text.len == 0) return 0;
    i64 best = 0, best_distance = x;
    u64 i = 0;
    while (i < text.len) {
        i += utf8_step((u8)text.data[i]);
        if (i > text.len) i = text.len;
        i64 w = measure(Str{i, text.data});
        i64 d = w > x ? w - x : x - w;
        if (d < best_distance) best = (i64)i, best_distance = d;
        if (w > x) break;  // further boundaries only move away
    }
    return best;
}

void word_bounds_at(Str text, i64 at, i32 *lo, i32 *hi) {
    i64 len = (i64)text.len;
    if (at > len) at = len;
    if (at < 0) at = 0;
    i64 a = at, b = at;
    while (a > 0 && !is_word_separator((u8)text.data[a - 1])) a--;
    while (b < len && !is_word_separator((u8)text.data[b])) b++;
    // On a separator itself: that one character.
    if (a == b && b < len) b = b + utf8_step((u8)text.data[b]) > len ? len : b + utf8_step((u8)text.data[b]);
    *lo = (i32)a;
    *hi = (i32)b;
}

i64 field_scroll_for_caret(i64 scroll, i64 caret_x, i64 text_width, i64 room) {
    if (room <= 2) return caret_x;
    // The caret is 2 pixels wide and stays inside the room.
    if (caret_x - scroll > room - 2) scroll = caret_x - room + 2;
    if (caret_x - scroll < 0) scroll = caret_x;
    // No empty room at the right while text is hidden at the left.
    i64 most = text_width + 2 - room;
    if (scroll > most) scroll = most;
    return scroll < 0 ? 0 : scroll;
}

i64 field_row_pitch(const UiLengths &px, i32 line_height) { return 2 * px.row_pad_y + line_height + px.line_width; }

void draw_field_row(FrameLayout *l, Str label, TextField *field, bool is_saved, i64 text_right_max) {
    Rect r = l->row;
    Window *window = l->window;
    Interaction row_it = ui_interact(l, r, HIT_NO_TAKE);
    bool hovered = row_it.hovered;
    bool focused = ui->focused_field == field;
    if (focused) fill_rect(l->buffer, l->clip, r, ui_colour(COL_FIELD_FOCUSED_BG));

    Rect star = row_star_rect(l, r);
    if (star_button(l, star, is_saved, star_tip(field, is_saved))) {
        UiCommand c{};
        c.row_action = ROW_TOGGLE_SAVED;
        c.field = field;
        c.flag = is_saved;
        ui_command_field_row(&c);
    }
    i64 text_right = star.x - l->px.button_gap;
    if (field == &ui->query_field) {
        draw_case_toggle(l, r);
        i64 tw = measure(STR_LIT("A=a"));
        draw_ignore_toggle(l, r);
        i64 iw = measure(STR_LIT("ign"));
        draw_pattern_toggle(l, r);
        draw_word_toggle(l, r);
        text_right = word_toggle_rect(l, r, tw, iw, measure(STR_LIT(".*")), measure(STR_LIT("W"))).x - l->px.button_gap;
    } else if (field == &ui->globs_field) {
        draw_preview_toggle(l, r, star);
        text_right = preview_toggle_rect(l, r, star).x - l->px.button_gap;
    }
    if (text_right > text_right_max) text_right = text_right_max;

    i64 y1 = r.y + l->px.row_pad_y;
    l->row.y = y1;
    i64 wl = text_at(l, r.x + l->px.field_pad_x, y1, ui_colour(COL_LABEL), label);
    Rect label_rect{r.x + l->px.field_pad_x, r.y, wl, r.h};
    tooltip_offer(label_rect, ui_interact(l, label_rect, 0).hovered, field_label_tip(field));
    u32 colour = ui_colour(hovered ? COL_FIELD_TEXT_HOVERED : (focused ? COL_FIELD_TEXT_FOCUSED : COL_FIELD_TEXT));
    i64 text_x = r.x + l->px.field_pad_x + wl;
    i64 room = text_right - text_x;

    // Mouse on the field's text: a press places the caret (a double click
    // takes the word), a drag from there selects.
    int which = field_index(field);
    u32 drag_id = FIELD_DRAG_ID_BASE + (u32)which;
    Rect text_rect{text_x, r.y, room > 0 ? room : 0, r.h};
    bool popup_here = focused && ui->saved_list_open;
    Interaction text_it = popup_here ? Interaction{} : ui_interact(l, text_rect, HIT_LEFT, drag_id);
    // The path as the system writes it (backslashes on Windows), the same
    // length, so the cursors' offsets hold for it.
    Str text = strbuf_str(field);
    if (field == &ui->path_field) text = path_shown(&frame_arena, text);
    if (text_it.clicked || (text_it.dragging && focused)) {
        i64 at = field_offset_at_x(text, l->mouse.x - text_x + ui->field_scroll[which]);
        i32 lo = (i32)at, hi = (i32)at;
        if (text_it.clicked && text_it.double_click) word_bounds_at(text, at, &lo, &hi);
        if (text_it.clicked && !focused) {
            // The focus comes first, as a click on the row gives it, and the
            // cursor after it; the next frame shows both.
            UiCommand c{};
            c.row_action = ROW_LEFT_CLICK;
            c.field = field;
            c.flag = true;
            c.anchor = lo;
            c.caret = hi;
            ui_command_field_row(&c);
        } else if (text_it.clicked) {
            set_single_cursor(lo, hi);
        } else if (ui->cursor_list.count > 0) {
            Cursor *c = cursor_at(0);
            if (c->caret != (i32)at) redraw_requested = true;
            c->caret = (i32)at;
        }
        result_selection_clear();
        redraw_requested = true;
    }
    // A middle click pastes PRIMARY where it points, as X11 programs do,
    // focusing the field first.
    if (!popup_here && text_it.hovered && !l->click_taken && (key_states[KEY_MOUSE_MIDDLE].flags & KEY_PRESSED)) {
        key_states[KEY_MOUSE_MIDDLE].flags &= (u8)~KEY_PRESSED;
        i32 at = (i32)field_offset_at_x(text, l->mouse.x - text_x + ui->field_scroll[which]);
        if (!focused) {
            UiCommand c{};
            c.row_action = ROW_LEFT_CLICK;
            c.field = field;
            c.flag = true;
            c.anchor = c.caret = at;
            ui_command_field_row(&c);
        }
        ui_command_primary_paste(field, at);
        result_selection_clear();
        redraw_requested = true;
    }

    // Scrolled so that the caret stays in view; the text is cut at the room's
    // edges and never runs under the toggle or the star.
    i64 scroll = 0;
    if (focused && ui->cursor_list.count > 0) {
        i64 caret = cursor_at(0)->caret;
        if (caret < 0) caret = 0;
        if (caret > (i64)text.len) caret = (i64)text.len;
        i64 caret_x = measure(Str{(u64)caret, text.data});
        scroll = field_scroll_for_caret(ui->field_scroll[which], caret_x, measure(text), room);
    }
    ui->field_scroll[which] = scroll;
    Rect saved_clip = l->clip;
    l->clip = rect_intersect(saved_clip, text_rect);
    FieldTextLayout laid = draw_field_text(l, text, text_x - scroll, y1, colour, focused);

    if (field == &ui->path_field) {
        // The suggestions belong to the search thread: read under the lock.
        os_lock_enter(&results_lock);
        if (matching_suggestion_store.count > 0) {
            Str first = *(Str *)array_at(&matching_suggestion_store, sizeof(Str), 0);
            Str rest = completion_remainder(strbuf_str(field), first);
            i64 current = laid.pen_x - laid.start_x;
            i64 at = text_x - scroll + (laid.widest > current ? laid.widest : current);
            if (rest.len) {
                // Cut at the field's room like the text before it.
                TextPen pen = text_pen(l->buffer, at, y1 + ui->text_y_offset_px, ui->font_size_px, ui_colour(COL_COMPLETION));
                pen.clip = l->clip;
                for (u64 i = 0; i < rest.len;) i = text_pen_step(&pen, rest, i);
            }
        }
        os_lock_leave(&results_lock);
    }
    l->clip = saved_clip;

    i64 y2 = y1 + l->px.row_pad_y + ui->line_height_px;
    i64 sep_w = window->client_width < l->buffer->width ? window->client_width : l->buffer->width;
    fill_rect(l->buffer, l->clip, Rect{0, y2, sep_w, l->px.line_width}, ui_colour(COL_SEPARATOR));
    l->row.y = r.y + field_row_pitch(l->px, ui->line_height_px);

    if (popup_here) draw_popup(l, field);

    Interaction it = ui_interact(l, r, HIT_LEFT | HIT_RIGHT);
    if (it.clicked) queue_field_row_action(it.clicked == KEY_MOUSE_LEFT ? ROW_LEFT_CLICK : ROW_RIGHT_CLICK, field, l->window);
}
