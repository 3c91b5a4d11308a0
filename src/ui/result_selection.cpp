#include "ui/result_selection.h"

#include "ui/input.h"
#include "ui/text_field.h"
#include "ui/ui_commands.h"
#include "ui/ui_state.h"

static const SearchHit *hit_at(const DynArray *hits, i64 i) {
    return (const SearchHit *)array_at((DynArray *)hits, sizeof(SearchHit), i);
}

i64 result_selected_record_locked(void) {
    if (search_status.request.load() != ui->selected_request) return -1;
    // The rows moved by an update in place: the selection stays on its row.
    if (ui->selected_edit != row_moves.edit) {
        if (ui->selected_edit + 1 == row_moves.edit) ui->selected = row_moves_map_locked(ui->selected);
        ui->selected_edit = row_moves.edit;
    }
    if (ui->selected < 0 || ui->selected >= hit_store.count) return -1;
    return ui->selected;
}

i64 result_selection_index_locked(void) {
    i64 i = result_selected_record_locked();
    return i >= 0 && hit_at(&hit_store, i)->is_file_header ? -1 : i;
}

void result_selection_set_locked(i64 index) {
    ui->selected = index;
    ui->selected_request = search_status.request.load();
    ui->selected_edit = row_moves.edit;
}

void result_selection_clear(void) {
    ui->selected = -1;
    ui->list_focused = false;
}

i64 first_hit_index(const DynArray *hits) {
    for (i64 i = 0; i < hits->count; i++)
        if (!hit_at(hits, i)->is_file_header) return i;
    return -1;
}

i64 last_hit_index(const DynArray *hits) {
    for (i64 i = hits->count - 1; i >= 0; i--)
        if (!hit_at(hits, i)->is_file_header) return i;
    return -1;
}

i64 hit_step(const DynArray *hits, i64 from, i64 delta) {
    if (from < 0 || from >= hits->count) return delta < 0 ? last_hit_index(hits) : first_hit_index(hits);
    i64 at = from;
    i64 step = delta < 0 ? -1 : 1;
    i64 left = delta < 0 ? -delta : delta;
    for (i64 i = from + step; left > 0 && i >= 0 && i < hits->count; i += step) {
        if (hit_at(hits, i)->is_file_header) continue;
        at = i;
        left--;
    }
    return at;
}

i64 scroll_max(const DynArray *hits, i64 rows) {
    if (rows < 1) rows = 1;
    i64 s = hits->count - rows;
    if (s <= 0) return 0;
    // A hit at the top gets its file's header drawn above it: one record
    // fewer fits.
    if (!hit_at(hits, s)->is_file_header) s++;
    return s < hits->count ? s : hits->count - 1;
}

i64 scroll_showing(const DynArray *hits, i64 scroll, i64 index, i64 rows) {
    if (index < 0 || index >= hits->count) return scroll;
    if (rows < 1) rows = 1;
    if (index < scroll) return index;
    // Rows taken from scroll down to index, with the header drawn on top.
    auto rows_used = [&](i64 s) { return index - s + 1 + (hit_at(hits, s)->is_file_header ? 0 : 1); };
    while (scroll < index && rows_used(scroll) > rows) scroll++;
    return scroll;
}

static void keep_selection_visible_locked(void) {
    i64 i = result_selection_index_locked();
    if (i < 0) return;
    i64 rows = ui->list_rows_shown;
    i64 s = scroll_showing(&hit_store, *result_scroll_locked(), i, rows);
    i64 m = scroll_max(&hit_store, rows);
    // Past the bound the last page shows it anyway.
    *result_scroll_locked() = s < m ? s : m;
}

static bool key_down(u16 key) { return (key_states[key].flags & KEY_DOWN) != 0; }

static bool focused_field_has_selection(void) {
    if (!ui->focused_field) return false;
    for (i64 i = 0; i < ui->cursor_list.count; i++) {
        const Cursor *c = (const Cursor *)array_at(&ui->cursor_list, sizeof(Cursor), i);
        if (c->anchor != c->caret) return true;
    }
    return false;
}

// Ctrl+C (whole_line: with Shift) on the selected record, copied after the
// frame, outside the lock.
static void copy_record_locked(i64 at, bool whole_line) {
    const SearchHit *hit = hit_at(&hit_store, at);
    if (hit->file < 0 || hit->file >= file_store.count) return;
    ui_command_copy((const SearchFile *)array_at(&file_store, sizeof(SearchFile), hit->file), hit,
                    whole_line && !hit->is_file_header);
}

bool list_key_event(InputEvent *e) {
    if (e->type != EVENT_KEY || e->action == ACTION_RELEASED) return false;
    u16 key = e->key;
    if (key == KEY_SHIFT || key == KEY_CONTROL || key == KEY_ALT || key == KEY_ALT_GRAPH) return false;
    bool ctrl = key_down(KEY_CONTROL), shift = key_down(KEY_SHIFT);
    os_lock_enter(&results_lock);
    bool taken = true;
    // A header a click selected is a place in the list too.
    i64 at = result_selected_record_locked();
    if (!ui->list_focused || at < 0) {
        ui->list_focused = false;
        taken = false;
        if (key == KEY_ARROW_DOWN && (ui->focused_field == &ui->query_field || ui->focused_field == &ui->globs_field)) {
            i64 first = first_hit_index(&hit_store);
            if (first >= 0) {
                result_selection_set_locked(first);
                ui->list_focused = true;
                taken = true;
            }
        }
    } else {
        i64 page = ui->list_rows_shown > 2 ? ui->list_rows_shown - 1 : 1;
        switch (key) {
        case KEY_ARROW_DOWN: result_selection_set_locked(hit_step(&hit_store, at, 1)); break;
        case KEY_ARROW_UP:
            if (at <= first_hit_index(&hit_store)) ui->list_focused = false;
            else result_selection_set_locked(hit_step(&hit_store, at, -1));
            break;
        case KEY_PAGE_DOWN: result_selection_set_locked(hit_step(&hit_store, at, page)); break;
        case KEY_PAGE_UP: result_selection_set_locked(hit_step(&hit_store, at, -page)); break;
        case KEY_HOME:
        case KEY_END:
            if (!ctrl) {
                ui->list_focused = false;
                taken = false;  // the query field's own Home and End
                break;
            }
            result_selection_set_locked(key == KEY_HOME ? first_hit_index(&hit_store) : last_hit_index(&hit_store));
            break;
        case KEY_ESCAPE: ui->list_focused = false; break;
        case KEY_ENTER: ui_command_plain(UI_CMD_ACTIVATE, shift); break;
        case KEY_C:
            // Text selected in the field is what Ctrl+C copies there.
            if (ctrl && !focused_field_has_selection()) {
                copy_record_locked(at, shift);
                break;
            }
            ui->list_focused = false;
            taken = false;
            break;
        default:
            // Any other key goes back to the query field and acts there.
            ui->list_focused = false;
            taken = false;
            break;
        }
    }
    if (ui->list_focused) keep_selection_visible_locked();
    os_lock_leave(&results_lock);
    if (taken) redraw_requested = true;
    return taken;
}
