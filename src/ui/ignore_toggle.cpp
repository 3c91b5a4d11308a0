#include "ui/ignore_toggle.h"

#include "config/remembered_state.h"
#include "config/settings.h"
#include "render/text_draw.h"
#include "search/shared.h"
#include "ui/field_rows.h"
#include "ui/ui_state.h"

static const Str label = STR_LIT("ign");

Rect ignore_toggle_rect(const FrameLayout *l, Rect r, i64 case_text_width, i64 text_width) {
    Rect c = case_toggle_rect(l, r, case_text_width);
    i64 bw = text_width + 2 * l->px.button_pad_x;
    return Rect{c.x - l->px.button_gap - bw, c.y, bw, c.h};
}

void toggle_ignore_mode(Window *window) {
    ui->search_modes.respect_ignore = !ui->search_modes.respect_ignore;
    search_mode_changed(window);
}

void ignore_toggle_init(void) {
    if (remembered_start.ignore == REMEMBERED_IGNORE_ON) ui->search_modes.respect_ignore = true;
    else if (remembered_start.ignore == REMEMBERED_IGNORE_OFF) ui->search_modes.respect_ignore = false;
    else ui->search_modes.respect_ignore = ui->settings.respect_ignore_files;
}

void draw_ignore_toggle(FrameLayout *l, Rect r) {
    i64 case_w = draw_text(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, STR_LIT("A=a")).width;
    i64 tw = draw_text(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, label).width;
    // Drawn as the case toggle is, lit while the mode is on.
    if (draw_toggle_button(l, ignore_toggle_rect(l, r, case_w, tw), label, ui->search_modes.respect_ignore,
                           STR_LIT("ign: skip what .gitignore/.ignore exclude (Alt+I)")))
        queue_field_row_action(ROW_TOGGLE_IGNORE, nullptr, l->window);
}
