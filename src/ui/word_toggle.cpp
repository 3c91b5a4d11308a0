#include "ui/word_toggle.h"

#include "config/remembered_state.h"
#include "config/settings.h"
#include "render/text_draw.h"
#include "search/shared.h"
#include "ui/field_rows.h"
#include "ui/ignore_toggle.h"
#include "ui/pattern_toggle.h"
#include "ui/ui_state.h"

static const Str label = STR_LIT("W");

Rect word_toggle_rect(const FrameLayout *l, Rect r, i64 case_text_width, i64 ignore_text_width,
                      i64 pattern_text_width, i64 text_width) {
    Rect pattern = pattern_toggle_rect(l, r, case_text_width, ignore_text_width, pattern_text_width);
    i64 bw = text_width + 2 * l->px.button_pad_x;
    return Rect{pattern.x - l->px.button_gap - bw, pattern.y, bw, pattern.h};
}

void toggle_word_mode(Window *window) {
    ui->search_modes.whole_word = !ui->search_modes.whole_word;
    search_mode_changed(window);
}

void word_toggle_init(void) {
    if (remembered_start.word == REMEMBERED_WORD_ON) ui->search_modes.whole_word = true;
    else if (remembered_start.word == REMEMBERED_WORD_OFF) ui->search_modes.whole_word = false;
    else ui->search_modes.whole_word = ui->settings.whole_word;
}

static i64 width_of(Str s) { return draw_text(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, s).width; }

void draw_word_toggle(FrameLayout *l, Rect r) {
    Rect b = word_toggle_rect(l, r, width_of(STR_LIT("A=a")), width_of(STR_LIT("ign")), width_of(STR_LIT(".*")),
                              width_of(label));
    if (draw_toggle_button(l, b, label, ui->search_modes.whole_word, STR_LIT("W: whole words only (Alt+W)")))
        queue_field_row_action(ROW_TOGGLE_WORD, nullptr, l->window);
}
