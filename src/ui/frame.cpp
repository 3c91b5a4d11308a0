#include "ui/frame.h"

#include "ui/path_accept.h"
#include "ui/preview_pane.h"

#include "config/portable.h"
#include "config/saved_lists.h"
#include "config/settings.h"
#include "core/arena.h"
#include "core/path_text.h"
#include "core/text.h"
#include "render/present.h"
#include "render/text_draw.h"
#include "search/shared.h"
#include "ui/click_note.h"
#include "ui/clipboard_ops.h"
#include "ui/field_rows.h"
#include "ui/input.h"
#include "ui/interact.h"
#include "ui/path_accept.h"
#include "ui/result_selection.h"
#include "ui/ui_commands.h"
#include "ui/result_rows.h"
#include "ui/status_line.h"
#include "ui/style.h"
#include "ui/text_field.h"
#include "ui/ui_state.h"

// ---- Layout arithmetic ----------------------------------------------------

FrameLayout frame_layout_make(Window *window, Point pointer_screen, i32 line_height) {
    FrameLayout l{};
    l.px = ui_lengths_scaled(window->dpi);
    l.mouse = Point{pointer_screen.x - window->client_x, pointer_screen.y - window->client_y};
    l.row = Rect{0, 0, window->client_width, line_height + 2 * l.px.row_pad_y};
    l.window = window;
    l.buffer = &window->pixel_buffer;
    l.clip = Rect{0, 0, window->pixel_buffer.width, window->pixel_buffer.height};
    return l;
}

i64 list_top_for(i32 dpi, i32 line_height) { return 3 * field_row_pitch(ui_lengths_scaled(dpi), line_height); }

ListGeometry list_geometry(i32 dpi, i64 client_height, i32 list_top, i32 line_height, i64 hit_count) {
    ListGeometry g{};
    UiLengths px = ui_lengths_scaled(dpi);
    g.list_top = list_top;
    g.visible = (i32)client_height - list_top;
    g.content = (i32)((i64)line_height * hit_count);
    g.show_bar = g.visible <= g.content;
    g.scroll_bar_width = px.scroll_bar_width;
    g.reserve = g.show_bar ? px.scroll_bar_width + px.line_width : 0;
    return g;
}

i32 scroll_thumb_min_length(const ListGeometry *g, i32 line_height) {
    i32 min_len = 2 * g->scroll_bar_width > line_height ? 2 * g->scroll_bar_width : line_height;
    return min_len;
}

ScrollBarGeometry scroll_bar_geometry(const FrameLayout *l, const ListGeometry *g, i64 client_width, i64 scroll,
                                      i32 line_height, i64 max_scroll) {
    ScrollBarGeometry s{};
    const UiLengths &px = l->px;
    i64 bar_x = client_width - px.scroll_bar_width;
    s.separator = Rect{bar_x - px.line_width, g->list_top, px.line_width, g->visible};
    s.track = Rect{bar_x, g->list_top, px.scroll_bar_width, g->visible};
    // A list area of no height over no results would divide by zero; the
    // thumb then simply spans the track.
    f32 length = (g->visible == g->content || g->content <= 0)
                     ? (f32)g->visible
                     : (f32)g->visible / (f32)g->content * (f32)g->visible;
    // Thousands of rows would leave a thumb of a pixel or two: it keeps a
    // length that can be seen and grabbed, and the track's rest maps the
    // scroll range.
    f32 min_len = (f32)scroll_thumb_min_length(g, line_height);
    if (length < min_len) length = min_len;
    if (length > (f32)g->visible) length = (f32)g->visible;
    i32 thumb_h = (i32)length;
    f32 room = (f32)g->visible - (f32)thumb_h;
    f32 offset = 0.0f;
    if (max_scroll > 0 && scroll > 0 && room > 0) {
        f32 f = (f32)scroll / (f32)max_scroll;
        offset = (f > 1.0f ? 1.0f : f) * room;
    }
    i32 thumb_y = (i32)((f32)g->list_top + offset);
    s.thumb = Rect{bar_x, thumb_y, px.scroll_bar_width, thumb_h};
    // The grips only where the thumb can hold them, so they never draw
    // outside it (and so never outside the list).
    i32 mid = thumb_h / 2 + thumb_y - px.grip_height / 2;
    bool room_for_grips = thumb_h >= 6 * px.grip_height + 2 * px.line_width;
    for (i32 k = 0; k < 3; k++) {
        s.grips[k] = Rect{bar_x + px.grip_inset, mid + (k - 1) * 2 * px.grip_height,
                          px.scroll_bar_width - 2 * px.grip_inset, px.grip_height};
        if (!room_for_grips) s.grips[k].w = s.grips[k].h = 0;
    }
    return s;
}

i64 scroll_for_thumb_top(const ListGeometry *g, i64 thumb_top, i64 thumb_h, i64 max_scroll) {
    i64 room = g->visible - thumb_h;
    if (room <= 0 || max_scroll <= 0) return 0;
    i64 at = thumb_top - g->list_top;
    if (at <= 0) return 0;
    if (at >= room) return max_scroll;
    return (at * max_scroll + room / 2) / room;
}

Str header_folder_text(Str folder, Str path_text, bool full_paths) {
    Str out = folder;
    if (!full_paths) {
        u64 n = path_text.len;
        while (n > 0 && (path_text.data[n - 1] == ' ' || path_text.data[n - 1] == '/')) n--;
        u64 k = 0;
        for (u64 i = 0; i < n; i++)
            if (path_text.data[i] == '/') k = i + 1;
        if (k > out.len) k = out.len;
        out.data += k;
        out.len -= k;
    }
    return path_trim_slashes(out);
}

// ---- Click actions ----------------------------------------------------------

static void empty_suggestions_locked(void) {
    matching_suggestion_store.count = 0;
    other_suggestion_store.count = 0;
}

void go_up_one_folder(void) {
    field_history_record(&ui->path_field);
    os_lock_enter(&results_lock);
    empty_suggestions_locked();
    u64 n = path_trim_slashes(strbuf_str(&ui->path_field)).len;
    while (n > 0 && ui->path_field.data[n - 1] != '/') n--;
    ui->path_field.len = n;
    ui->path_field.data[n] = 0;
    refresh_saved_marks(&ui->path_field);
    set_single_cursor((i32)ui->path_field.len, (i32)ui->path_field.len);
    os_lock_leave(&results_lock);
    restart_search();
}

void apply_suggestion(Str text) {
    field_history_record(&ui->path_field);
    os_lock_enter(&results_lock);
    // The text is the caller's copy: the stores are emptied below.
    u64 n = ui->path_field.len;
    while (n > 0 && ui->path_field.data[n - 1] != '/') n--;
    ui->path_field.len = n;
    ui->path_field.data[n] = 0;
    strbuf_append(&ui->path_field, text.len, text.data);
    // The Linux root suggestion is "/" itself: no second slash after it.
    strbuf_end_with_slash(&ui->path_field);
    set_single_cursor((i32)ui->path_field.len, (i32)ui->path_field.len);
    ui->saved_list_open = false;
    empty_suggestions_locked();
    refresh_saved_marks(&ui->path_field);
    os_lock_leave(&results_lock);
    restart_search();
    // Without the lock, which the search thread waits on, after the request
    // and, under the main loop, after the frame: a slow disk holds back
    // neither the search nor the frame.
    if (!portable && !save_saved_list_soon(&ui->saved_lists.paths))
        show_save_failed(saved_list_file_name(&ui->saved_lists.paths));
}

void path_text_replaced(void) {
    os_lock_enter(&results_lock);
    refresh_saved_marks(&ui->path_field);
    os_lock_leave(&results_lock);
    restart_search();
    if (!portable && !save_saved_list_soon(&ui->saved_lists.paths))
        show_save_failed(saved_list_file_name(&ui->saved_lists.paths));
}

void search_dropped_path(Str path) {
    if (path.len == 0) return;
    // A file stands for its folder.
    u64 n = path.len;
    if (!os_folder_exists(path)) {
        while (n > 0 && path.data[n - 1] != '/') n--;
        if (n == 0) return;
    }
    field_history_record(&ui->path_field);
    os_lock_enter(&results_lock);
    strbuf_set(&ui->path_field, Str{n, path.data});
    strbuf_end_with_slash(&ui->path_field);
    empty_suggestions_locked();
    ui->saved_list_open = false;
    // The query searches the new folder: it takes the focus, its text as it was.
    ui->focused_field = &ui->query_field;
    result_selection_clear();
    set_single_cursor((i32)ui->query_field.len, (i32)ui->query_field.len);
    os_lock_leave(&results_lock);
    path_text_replaced();
}

// ---- Drawing ---------------------------------------------------------------

enum : u32 { SCROLL_THUMB_ID = 1 };

static i64 text_at(FrameLayout *l, i64 x, i64 row_top, u32 colour, Str text) {
    return row_text_at(l, x, row_top, colour, text);
}

// What the list decided for the scroll bar, read after the lock is left.
struct ListState {
    i64 scroll, max_scroll, rows;
};

// The command a click on a row runs: the left button's or the right's.
static Str click_command_of(u16 button) {
    return button == KEY_MOUSE_LEFT ? ui->settings.left_click_cmd : ui->settings.right_click_cmd;
}

static ListState draw_list_locked(FrameLayout *l, const ListGeometry *g) {
    Window *window = l->window;
    // The list ends where the preview pane begins.
    i64 client_h = g->list_top + g->visible;
    i64 y = g->list_top;
    // List rows test the pointer's y, but not over the scroll bar.
    i64 row_w = window->client_width - g->reserve;
    auto row_rect = [&](i64 top) { return Rect{0, top, row_w, ui->line_height_px}; };

    if (ui->focused_field == &ui->path_field) {
        if (ui->path_field.len > 0) {
            Interaction it = ui_interact(l, row_rect(y), HIT_LEFT);
            text_at(l, l->px.list_margin, y, ui_colour(it.hovered ? COL_HOVERED : COL_UP_ROW), STR_LIT("<-"));
            if (it.clicked) ui_command_plain(UI_CMD_GO_UP, false);
            y += ui->line_height_px;
        }
        i64 total = matching_suggestion_store.count + other_suggestion_store.count;
        i64 fit = ui->line_height_px > 0 ? (client_h - y) / ui->line_height_px : total;
        i64 top = total - fit > 0 ? total - fit : 0;
        i64 chosen = chosen_suggestion_locked();
        if (chosen >= 0 && ui->suggestion_reveal) {
            // Up and Down bring the suggestion they moved to into view.
            if (chosen < ui->suggestion_scroll) ui->suggestion_scroll = chosen;
            if (fit > 0 && chosen >= ui->suggestion_scroll + fit) ui->suggestion_scroll = chosen - fit + 1;
        }
        ui->suggestion_reveal = false;
        if (ui->suggestion_scroll > top) ui->suggestion_scroll = top;
        if (ui->suggestion_scroll < 0) ui->suggestion_scroll = 0;
        for (i64 k = ui->suggestion_scroll; k < total && y < client_h; k++) {
            bool matching = k < matching_suggestion_store.count;
            DynArray *store = matching ? &matching_suggestion_store : &other_suggestion_store;
            i64 i = matching ? k : k - matching_suggestion_store.count;
            Str text = *(Str *)array_at(store, sizeof(Str), i);
            Interaction it = ui_interact(l, row_rect(y), HIT_LEFT);
            if (it.clicked) ui_command_text(UI_CMD_SUGGESTION, text);
            if (k == chosen)
                fill_rect(l->buffer, l->clip, Rect{0, y, row_w, ui->line_height_px}, ui_colour(COL_SELECTED_ROW));
            u32 colour = ui_colour(matching ? COL_SUGGESTION_MATCHING : COL_SUGGESTION_OTHER);
            text_at(l, l->px.list_margin, y, it.hovered ? ui_colour(COL_HOVERED) : colour, path_shown(&frame_arena, text));
            y += ui->line_height_px;
        }
    }

    // The path as the header rows compare it, cleaned in a copy.
    Str path_text{};
    {
        char *copy = (char *)arena_push(&frame_arena, ui->path_field.len + 1);
        if (copy) {
            memcpy(copy, ui->path_field.data, ui->path_field.len);
            path_text = clean_path_text(copy, ui->path_field.len, false, false);
        }
    }

    ListState st{};
    st.rows = ui->line_height_px > 0 ? (client_h - y) / ui->line_height_px : 1;
    if (st.rows < 1) st.rows = 1;
    if (ui->focused_field == &ui->query_field || ui->focused_field == &ui->globs_field) ui->list_rows_shown = st.rows;
    st.max_scroll = scroll_max(&hit_store, st.rows);
    i64 scroll = *result_scroll_locked();
    if (scroll < 0) scroll = 0;
    // The keys bring the selection into view when they move it; here it is
    // only looked up, so the wheel and the bar can scroll away from it.
    // The hit the preview pane shows stays marked while the keys are elsewhere.
    i64 selected = ui->list_focused || ui->preview.shown ? result_selected_record_locked() : -1;
    // Fewer records than before (a resize, a wheel turn before the records
    // shrank): the last record stays on the bottom row.
    if (scroll > st.max_scroll) scroll = st.max_scroll;
    if (scroll != *result_scroll_locked()) *result_scroll_locked() = scroll;
    st.scroll = scroll;

    bool first = true;
    for (i64 i = scroll; i < hit_store.count; i++) {
        if (y >= client_h) break;
        SearchHit *hit = (SearchHit *)array_at(&hit_store, sizeof(SearchHit), i);
        if (hit->file < 0 || hit->file >= file_store.count) continue;
        SearchFile *file = (SearchFile *)array_at(&file_store, sizeof(SearchFile), hit->file);
        if (hit->is_file_header || first) {
            // A header opens its file (left) or shows it in its folder
            // (right), at line 1.
            // The header's record: this one, or the one above a hit drawn first.
            i64 header = i;
            while (header > 0 && !((SearchHit *)array_at(&hit_store, sizeof(SearchHit), header))->is_file_header) header--;
            Interaction it = ui_interact(l, row_rect(y), HIT_LEFT | HIT_RIGHT | HIT_RELEASES);
            if (it.clicked) {
                // The clicked header becomes the selection, as a hit does:
                // Ctrl+C copies its path.
                result_selection_set_locked(header);
                ui->list_focused = true;
                selected = header;
                SearchHit line_one{0, hit->file, 1, 1, 0, hit->request, Str{0, nullptr}};
                // A double click's second press has had its command already.
                if (!it.second_press) ui_command_click(click_command_of(it.clicked), file, &line_one);
            }
            if (header == selected)
                fill_rect(l->buffer, l->clip, Rect{0, y, row_w, ui->line_height_px}, ui_colour(COL_SELECTED_ROW));
            draw_header_row(l, g, y, file, path_text);
            y += ui->line_height_px;
            first = false;
            if (hit->is_file_header) continue;
        }
        Interaction it = ui_interact(l, row_rect(y), HIT_LEFT | HIT_RIGHT | HIT_RELEASES);
        if (it.hovered) ui->preview.hovered = i;
        if (it.clicked) {
            // The clicked hit becomes the keyboard's selection: Down and
            // Enter go on from it.
            result_selection_set_locked(i);
            ui->list_focused = true;
            selected = i;
            // A double click is one click to the user: its first press
            // started the command, the second starts nothing more.
            if (!it.second_press) ui_command_click(click_command_of(it.clicked), file, hit);
        }
        if (i == selected)
            fill_rect(l->buffer, l->clip, Rect{0, y, row_w, ui->line_height_px}, ui_colour(COL_SELECTED_ROW));
        draw_hit_row(l, g, y, hit, it.hovered);
        y += ui->line_height_px;
    }
    return st;
}

static void set_scroll(i64 scroll, i64 max_scroll) {
    if (scroll > max_scroll) scroll = max_scroll;
    if (scroll < 0) scroll = 0;
    // Under the lock, under which the search thread takes requests.
    os_lock_enter(&results_lock);
    *result_scroll_locked() = scroll;
    os_lock_leave(&results_lock);
    redraw_requested = true;
}

// The bar: drawn over the rows' long texts; the thumb drags, the track pages.
static void draw_scroll_bar(FrameLayout *l, const ListGeometry *g, const ListState *st) {
    Window *window = l->window;
    PixelBuffer *buffer = l->buffer;
    ScrollBarGeometry s =
        scroll_bar_geometry(l, g, window->client_width, st->scroll, ui->line_height_px, st->max_scroll);
    Interaction thumb = ui_interact(l, s.thumb, HIT_LEFT, SCROLL_THUMB_ID);
    if (thumb.clicked) ui->thumb_grab_offset = l->mouse.y - s.thumb.y;
    if (thumb.dragging && !thumb.clicked) {
        i64 scroll = scroll_for_thumb_top(g, l->mouse.y - ui->thumb_grab_offset, s.thumb.h, st->max_scroll);
        if (scroll != st->scroll) {
            set_scroll(scroll, st->max_scroll);
            s = scroll_bar_geometry(l, g, window->client_width, scroll, ui->line_height_px, st->max_scroll);
        }
    }
    Interaction track = ui_interact(l, s.track, HIT_LEFT);
    if (track.clicked) {
        i64 page = st->rows > 2 ? st->rows - 1 : 1;
        set_scroll(st->scroll + (l->mouse.y < s.thumb.y ? -page : page), st->max_scroll);
    }
    fill_rect(buffer, l->clip, s.separator, ui_colour(COL_SEPARATOR));
    fill_rect(buffer, l->clip, s.track, ui_colour(COL_SCROLL_TRACK));
    u32 thumb_colour = ui_colour(thumb.dragging || thumb.hovered ? COL_SCROLL_THUMB_ACTIVE : COL_SCROLL_THUMB);
    fill_rect(buffer, l->clip, s.thumb, thumb_colour);
    draw_rect_outline(buffer, l->clip, s.thumb, l->px.line_width, ui_colour(COL_SCROLL_THUMB_EDGE));
    for (const Rect &grip : s.grips) fill_rect(buffer, l->clip, grip, ui_colour(COL_SCROLL_GRIP));
}

void draw_frame(Window *window) {
    if (!window) return;
    PixelBuffer *buffer = &window->pixel_buffer;
    if (!buffer->pixels || buffer->width <= 0 || buffer->height <= 0) {
        // What the keys or a drop queued still happens without a picture.
        ui_commands_run();
        return;
    }
    clear_buffer(buffer, clear_colour);

    Point pointer{key_states[KEY_POINTER].x, key_states[KEY_POINTER].y};
    FrameLayout layout = frame_layout_make(window, pointer, ui->line_height_px);
    FrameLayout *l = &layout;
    preview_frame_start(l);

    StatusInputs status = status_inputs_now();
    Rect path_row = l->row;
    draw_field_row(l, STR_LIT("Path: "), &ui->path_field, ui->saved_lists.path_is_saved);
    if (!l->stop) draw_path_hint(l, path_row);
    Rect query_row = l->row;
    // The status's room first: a long query scrolls beside it.
    StatusPlace status_at;
    status_place(l, query_row, &status, &status_at);
    if (!l->stop)
        draw_field_row(l, STR_LIT("Src: "), &ui->query_field, ui->saved_lists.query_is_saved, status_at.query_right);
    if (!l->stop) draw_status_at(l, query_row, &status_at);
    if (!l->stop) draw_field_row(l, STR_LIT("Files: "), &ui->globs_field, ui->saved_lists.globs_is_saved);
    if (!l->stop) {
        // The pane shares the list area while the list shows hits, not while
        // the path field's suggestions need the room.
        bool pane_room = ui->focused_field != &ui->path_field;
        PreviewGeometry pane = preview_geometry(l->px, l->row.y, window->client_width, window->client_height,
                                                ui->line_height_px, ui->preview.shown && pane_room, ui->preview.share);
        os_lock_enter(&results_lock);
        ListGeometry g = list_geometry(window->dpi, pane.list_bottom, (i32)l->row.y, ui->line_height_px,
                                       hit_store.count);
        if (search_phase(&status) == PHASE_SEARCHING)
            draw_rect_outline(buffer, l->clip, Rect{0, g.list_top, window->client_width - g.reserve, g.visible},
                              l->px.border_width, ui_colour(COL_RUNNING_BORDER));
        ListState st = draw_list_locked(l, &g);
        if (pane_room) preview_follow_locked();
        os_lock_leave(&results_lock);
        if (g.show_bar) draw_scroll_bar(l, &g, &st);
        draw_preview_pane(l, &pane);
    }
    // Over everything, the tip of what the pointer rests on.
    draw_tooltip(l);
    // What the frame decided runs now, outside the lock and after drawing.
    ui_commands_run();
    // A selection made in a field (by the mouse or the keys) becomes PRIMARY.
    primary_offer_selection();
    // While a search is under way the frames go on, so its counts move and
    // its end shows at once.
    if (search_pending(&status)) redraw_requested = true;
    present_window(window);
}
