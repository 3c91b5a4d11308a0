#include "ui/ignore_toggle.h"

#include "app/app_state.h"
#include "config/portable.h"
#include "config/remembered_state.h"
#include "config/settings.h"
#include "render/text_draw.h"
#include "search/shared.h"
#include "ui/field_rows.h"
#include "ui/input.h"
#include "ui/interact.h"
#include "ui/style.h"

static const Str label = STR_LIT("ign");

Rect ignore_toggle_rect(const FrameLayout *l, Rect r, i64 case_text_width, i64 text_width) {
    Rect c = case_toggle_rect(l, r, case_text_width);
    i64 bw = text_width + 2 * l->px.button_pad_x;
    return Rect{c.x - l->px.button_gap - bw, c.y, bw, c.h};
}

void toggle_ignore_mode(Window *window) {
    respect_ignore = !respect_ignore.load();
    if (!portable && window) save_remembered_state(window);
    os_lock_enter(&results_lock);
    hit_store.count = 0;
    os_lock_leave(&results_lock);
    redraw_requested = true;
    request_search();
}

void ignore_toggle_init(void) {
    if (remembered_ignore == REMEMBERED_IGNORE_ON) respect_ignore = true;
    else if (remembered_ignore == REMEMBERED_IGNORE_OFF) respect_ignore = false;
    else respect_ignore = respect_ignore_files;
}

void draw_ignore_toggle(FrameLayout *l, Rect r) {
    i64 case_w = draw_text(nullptr, 0, 0, font_size_px, line_height_px, 0, STR_LIT("A=a")).width;
    i64 tw = draw_text(nullptr, 0, 0, font_size_px, line_height_px, 0, label).width;
    Rect b = ignore_toggle_rect(l, r, case_w, tw);
    Interaction it = ui_interact(l, b, HIT_LEFT);
    bool hovered = it.hovered, clicked = it.clicked != 0;
    if (clicked) {
        key_states[KEY_MOUSE_LEFT].flags &= (u8)~KEY_PRESSED;
        key_states[KEY_MOUSE_RIGHT].flags &= (u8)~KEY_PRESSED;
        redraw_requested = true;
    }
    // Drawn as the case toggle is, lit while the mode is on.
    bool on = respect_ignore.load();
    u32 background = ui_colour(hovered ? COL_TOGGLE_BG_HOVERED : COL_TOGGLE_BG);
    u32 text = ui_colour(on ? COL_TOGGLE_ON : (hovered ? COL_TOGGLE_OFF_TEXT_HOVERED : COL_TOGGLE_OFF_TEXT));
    u32 border = ui_colour(on ? COL_TOGGLE_ON : COL_TOGGLE_OFF_BORDER);
    fill_rect(l->buffer, l->clip, b, background);
    i64 p = l->px.line_width;
    if (p != 0 && 2 * p >= (b.w < b.h ? b.w : b.h)) fill_rect(l->buffer, l->clip, b, border);
    if (p > 0) {
        fill_rect(l->buffer, l->clip, Rect{b.x, b.y, b.w, p}, border);
        fill_rect(l->buffer, l->clip, Rect{b.x, b.y + b.h - p, b.w, p}, border);
        fill_rect(l->buffer, l->clip, Rect{b.x, b.y + p, p, b.h - 2 * p}, border);
        fill_rect(l->buffer, l->clip, Rect{b.x + b.w - p, b.y + p, p, b.h - 2 * p}, border);
    }
    draw_text_line(l->buffer, b.x + l->px.button_pad_x, (i32)(b.y + l->px.line_width + text_y_offset_px), font_size_px, line_height_px,
                   text, label);
    if (clicked) toggle_ignore_mode(l->window);
}
