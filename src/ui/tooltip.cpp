/*
 * Turns a steady run of identical offers into one drawn box. Offers made while drawing overwrite
 * one another, so the last hovered thing wins; draw_tooltip takes that offer, compares it with the
 * tip resting since earlier frames, and either draws it or leaves due_pending set. tooltip_due
 * reads that flag between frames, so a tip can come due without a further offer.
 */
#include "ui/tooltip.h"

#include "render/text_draw.h"
#include "ui/input.h"
#include "ui/ui_state.h"

void tooltip_offer(Rect r, bool hovered, Str tip) {
    if (!hovered || tip.len == 0) return;
    ui->tooltip.offered = tip;
    ui->tooltip.offered_at = r;
}

Rect tooltip_rect(const FrameLayout *l, Rect anchor, i64 text_width, i64 client_width, i64 client_height) {
    i64 w = text_width + 2 * l->px.field_pad_x;
    i64 h = ui->line_height_px + 2 * l->px.popup_pad_y;
    i64 x = anchor.x;
    // In a window 300 wide, a box of 100 at x 250 moves to 200. One of 400 would land at -100, so
    // the next line pins it to 0 and the start of the text stays visible.
    if (x + w > client_width) x = client_width - w;
    if (x < 0) x = 0;
    i64 y = anchor.y + anchor.h + l->px.button_gap;
    if (y + h > client_height && anchor.y - l->px.button_gap - h >= 0) y = anchor.y - l->px.button_gap - h;
    return Rect{x, y, w, h};
}

static bool rest_is_long_enough(const TooltipState *t, u64 now) {
    return os_ticks_to_us(now - t->resting_since) >= (u64)TOOLTIP_DELAY_MS * 1000;
}

void draw_tooltip(FrameLayout *l) {
    TooltipState *t = &ui->tooltip;
    Str tip = t->offered;
    Rect at = t->offered_at;
    // The offer is used up each frame: a thing no longer hovered makes none, which ends the rest.
    t->offered = Str{0, nullptr};
    if (tip.len == 0) {
        t->resting = Str{0, nullptr};
        t->dismissed = false;
        t->due_pending = false;
        return;
    }
    u64 now = t->now_ticks();
    // The texts are static: the same text is the same thing.
    if (tip.data != t->resting.data || tip.len != t->resting.len) {
        t->resting = tip;
        t->resting_since = now;
        t->dismissed = false;
    }
    // A click on the thing, or a button held (a drag), hides the tip.
    bool held = (key_states[KEY_MOUSE_LEFT].flags | key_states[KEY_MOUSE_RIGHT].flags) & (KEY_DOWN | KEY_PRESSED);
    if (l->click_taken || held) t->dismissed = true;
    if (t->dismissed || !rest_is_long_enough(t, now)) {
        t->due_pending = !t->dismissed;
        return;
    }
    t->due_pending = false;
    i64 tw = draw_text_line(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, tip).width;
    Rect b = tooltip_rect(l, at, tw, l->window->client_width, l->window->client_height);
    fill_rect(l->buffer, l->clip, b, ui_colour(COL_TOOLTIP_BG));
    draw_rect_outline(l->buffer, l->clip, b, l->px.line_width, ui_colour(COL_TOOLTIP_BORDER));
    draw_text_line(l->buffer, b.x + l->px.field_pad_x, (i32)(b.y + l->px.popup_pad_y + ui->text_y_offset_px),
                   ui->font_size_px, ui->line_height_px, ui_colour(COL_TOOLTIP_TEXT), tip);
}

bool tooltip_due(u64 now_ticks) {
    TooltipState *t = &ui->tooltip;
    if (!t->due_pending || !rest_is_long_enough(t, now_ticks)) return false;
    // Cleared so that one wait asks for one frame; draw_tooltip sets it again if the tip is still
    // not due.
    t->due_pending = false;
    return true;
}
