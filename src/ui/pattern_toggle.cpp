#include "ui/pattern_toggle.h"

#include "config/remembered_state.h"
#include "config/settings.h"
#include "render/text_draw.h"
#include "search/shared.h"
#include "ui/field_rows.h"
#include "ui/ignore_toggle.h"
#include "ui/ui_state.h"

static const Str label = STR_LIT(".*");

Rect pattern_toggle_rect(const FrameLayout *l, Rect r, i64 case_text_width, i64 ignore_text_width, i64 text_width) {
    Rect ign = ignore_toggle_rect(l, r, case_text_width, ignore_text_width);
    i64 bw = text_width + 2 * l->px.button_pad_x;
    return Rect{ign.x - l->px.button_gap - bw, ign.y, bw, ign.h};
}

void toggle_pattern_mode(Window *window) {
    ui->search_modes.query_is_pattern = !ui->search_modes.query_is_pattern;
    search_mode_changed(window);
}

void pattern_toggle_init(void) {
    if (remembered_start.pattern == REMEMBERED_PATTERN_ON) ui->search_modes.query_is_pattern = true;
    else if (remembered_start.pattern == REMEMBERED_PATTERN_OFF) ui->search_modes.query_is_pattern = false;
    else ui->search_modes.query_is_pattern = ui->settings.regex_queries;
}

static i64 width_of(Str s) { return draw_text(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, s).width; }

void draw_pattern_toggle(FrameLayout *l, Rect r) {
    Rect b = pattern_toggle_rect(l, r, width_of(STR_LIT("A=a")), width_of(STR_LIT("ign")), width_of(label));
    if (draw_toggle_button(l, b, label, ui->search_modes.query_is_pattern,
                           STR_LIT(".*: the query is a regular expression (Alt+R)")))
        queue_field_row_action(ROW_TOGGLE_PATTERN, nullptr, l->window);
}
