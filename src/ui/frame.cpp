#include "ui/frame.h"

#include "app/app_state.h"
#include "commands/click_command.h"
#include "config/portable.h"
#include "config/saved_lists.h"
#include "config/settings.h"
#include "core/arena.h"
#include "core/text.h"
#include "render/present.h"
#include "render/text_draw.h"
#include "search/shared.h"
#include "ui/field_rows.h"
#include "ui/input.h"
#include "ui/result_rows.h"
#include "ui/status_line.h"
#include "ui/style.h"
#include "ui/text_field.h"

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

ListGeometry list_geometry(i32 dpi, i64 client_height, i32 list_top, i32 line_height, i64 hit_count) {
    ListGeometry g{};
    UiLengths px = ui_lengths_scaled(dpi);
    g.list_top = list_top;
    g.visible = (i32)client_height - list_top;
    g.content = (i32)((i64)line_height * hit_count);
    g.show_bar = g.visible <= g.content;
    g.reserve = g.show_bar ? px.scroll_bar_width + px.line_width : 0;
    return g;
}

ScrollBarGeometry scroll_bar_geometry(const FrameLayout *l, const ListGeometry *g, i64 client_width, i64 scroll,
                                      i32 line_height) {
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
    i64 scrolled = scroll * line_height;
    f32 offset = (scrolled == 0 || g->content <= 0) ? 0.0f : (f32)scrolled / (f32)g->content * (f32)g->visible;
    i32 thumb_y = (i32)((f32)g->list_top + offset);
    i32 thumb_h = (i32)length;
    s.thumb = Rect{bar_x, thumb_y, px.scroll_bar_width, thumb_h};
    i32 mid = thumb_h / 2 + thumb_y - px.grip_height / 2;
    for (i32 k = 0; k < 3; k++)
        s.grips[k] = Rect{bar_x + px.grip_inset, mid + (k - 1) * 2 * px.grip_height,
                          px.scroll_bar_width - 2 * px.grip_inset, px.grip_height};
    return s;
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
    if (out.len > 0 && out.data[out.len - 1] == '/') out.len--;
    return out;
}

// ---- Click actions ----------------------------------------------------------

static void empty_suggestions_locked(void) {
    matching_suggestion_store.count = 0;
    other_suggestion_store.count = 0;
}

void go_up_one_folder(void) {
    os_lock_enter(&results_lock);
    empty_suggestions_locked();
    u64 n = path_field.len;
    while (n > 0 && path_field.data[n - 1] == '/') n--;
    while (n > 0 && path_field.data[n - 1] != '/') n--;
    path_field.len = n;
    path_field.data[n] = 0;
    refresh_saved_marks(&path_field);
    set_single_cursor((i32)path_field.len, (i32)path_field.len);
    hit_store.count = 0;
    os_lock_leave(&results_lock);
    redraw_requested = true;
    request_search();
}

void apply_suggestion(Str text) {
    os_lock_enter(&results_lock);
    // The suggestion lives in the search thread's arena, which stays put
    // while the lock is held; copy it before the stores are emptied.
    u64 n = path_field.len;
    while (n > 0 && path_field.data[n - 1] != '/') n--;
    path_field.len = n;
    path_field.data[n] = 0;
    strbuf_append(&path_field, text.len, text.data);
    // The Linux root suggestion is "/" itself: no second slash after it.
    if (path_field.len == 0 || path_field.data[path_field.len - 1] != '/') strbuf_append(&path_field, 1, "/");
    set_single_cursor((i32)path_field.len, (i32)path_field.len);
    saved_list_open = false;
    empty_suggestions_locked();
    refresh_saved_marks(&path_field);
    if (!portable) save_saved_list(&saved_paths);
    hit_store.count = 0;
    os_lock_leave(&results_lock);
    redraw_requested = true;
    request_search();
}

// ---- Drawing ---------------------------------------------------------------

static bool pressed(u16 key) { return (key_states[key].flags & KEY_PRESSED) != 0; }

static i64 text_at(FrameLayout *l, i64 x, i64 row_top, u32 colour, Str text) {
    return row_text_at(l, x, row_top, colour, text);
}

static void draw_list_locked(FrameLayout *l, const ListGeometry *g) {
    Window *window = l->window;
    i64 client_h = window->client_height;
    i64 y = g->list_top;
    i64 my = l->mouse.y;
    auto hovered = [&](i64 top) { return my >= top && my < top + line_height_px; };

    if (focused_field.load() == &path_field) {
        if (path_field.len > 0) {
            bool h = hovered(y);
            text_at(l, l->px.list_margin, y, ui_colour(h ? COL_HOVERED : COL_UP_ROW), STR_LIT("<-"));
            if (h && pressed(KEY_MOUSE_LEFT) && !l->click_taken) {
                l->click_taken = true;
                go_up_one_folder();
            }
            y += line_height_px;
        }
        DynArray *stores[2] = {&matching_suggestion_store, &other_suggestion_store};
        const u32 colours[2] = {ui_colour(COL_SUGGESTION_MATCHING), ui_colour(COL_SUGGESTION_OTHER)};
        for (int s = 0; s < 2; s++) {
            for (i64 i = 0; i < stores[s]->count && y < client_h; i++) {
                Str text = *(Str *)array_at(stores[s], sizeof(Str), i);
                bool h = hovered(y);
                if (h && pressed(KEY_MOUSE_LEFT) && !l->click_taken) {
                    l->click_taken = true;
                    apply_suggestion(text);
                }
                text_at(l, l->px.list_margin, y, h ? ui_colour(COL_HOVERED) : colours[s], text);
                y += line_height_px;
            }
        }
    }

    // The path as the header rows compare it, cleaned in a copy.
    Str path_text{};
    {
        char *copy = (char *)arena_push(&frame_arena, path_field.len + 1);
        if (copy) {
            memcpy(copy, path_field.data, path_field.len);
            path_text = clean_path_text(copy, path_field.len, false, false);
        }
    }

    if (command_buffer.cap == 0) strbuf_grow(&command_buffer, 1024);
    i64 scroll = result_scroll.load();
    if (scroll < 0) scroll = 0;
    bool first = true;
    for (i64 i = scroll; i < hit_store.count; i++) {
        if (y >= client_h) break;
        SearchHit *hit = (SearchHit *)array_at(&hit_store, sizeof(SearchHit), i);
        if (hit->file < 0 || hit->file >= file_store.count) continue;
        SearchFile *file = (SearchFile *)array_at(&file_store, sizeof(SearchFile), hit->file);
        if (hit->is_file_header || first) {
            draw_header_row(l, g, y, file, path_text);
            y += line_height_px;
            first = false;
            if (hit->is_file_header) continue;
        }
        bool h = hovered(y);
        if (h && !l->click_taken) {
            u16 button = 0;
            Str command{};
            if (pressed(KEY_MOUSE_LEFT)) {
                button = KEY_MOUSE_LEFT;
                command = left_click_cmd;
            } else if (pressed(KEY_MOUSE_RIGHT)) {
                button = KEY_MOUSE_RIGHT;
                command = right_click_cmd;
            }
            if (button) {
                l->click_taken = true;
                strbuf_set(&command_buffer, command);
                run_click_command(file, hit);
                release_key(button);
            }
        }
        draw_hit_row(l, g, y, hit, h);
        y += line_height_px;
    }
}

void draw_frame(Window *window) {
    if (!window) return;
    PixelBuffer *buffer = &window->pixel_buffer;
    if (!buffer->pixels || buffer->width <= 0 || buffer->height <= 0) return;
    clear_buffer(buffer, clear_colour);
    if (command_buffer.cap == 0) strbuf_grow(&command_buffer, 1024);

    Point pointer{key_states[KEY_POINTER].x, key_states[KEY_POINTER].y};
    FrameLayout layout = frame_layout_make(window, pointer, line_height_px);
    FrameLayout *l = &layout;

    StatusInputs status = status_inputs_now();
    Rect path_row = l->row;
    draw_field_row(l, STR_LIT("Path: "), &path_field, path_is_saved);
    if (!l->stop) draw_path_hint(l, path_row);
    Rect query_row = l->row;
    if (!l->stop) draw_field_row(l, STR_LIT("Src: "), &query_field, query_is_saved);
    if (!l->stop) draw_status_text(l, query_row, &status);
    if (!l->stop) {
        os_lock_enter(&results_lock);
        ListGeometry g = list_geometry(window->dpi, window->client_height, (i32)l->row.y, line_height_px,
                                       hit_store.count);
        if (search_phase(&status) == PHASE_SEARCHING)
            draw_rect_outline(buffer, l->clip, Rect{0, g.list_top, window->client_width - g.reserve, g.visible},
                              l->px.border_width, ui_colour(COL_RUNNING_BORDER));
        draw_list_locked(l, &g);
        os_lock_leave(&results_lock);

        if (g.show_bar) {
            ScrollBarGeometry s =
                scroll_bar_geometry(l, &g, window->client_width, result_scroll.load(), line_height_px);
            fill_rect(buffer, l->clip, s.separator, ui_colour(COL_SEPARATOR));
            fill_rect(buffer, l->clip, s.track, ui_colour(COL_SCROLL_TRACK));
            fill_rect(buffer, l->clip, s.thumb, ui_colour(COL_SCROLL_THUMB));
            draw_rect_outline(buffer, l->clip, s.thumb, l->px.line_width, ui_colour(COL_SCROLL_THUMB_EDGE));
            for (const Rect &grip : s.grips) fill_rect(buffer, l->clip, grip, ui_colour(COL_SCROLL_GRIP));
        }
    }
    // While a search is under way the frames go on, so its counts move and
    // its end shows at once.
    if (search_pending(&status)) redraw_requested = true;
    present_window(window);
}
