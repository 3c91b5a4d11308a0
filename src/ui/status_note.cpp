#include "ui/status_note.h"

#include "config/settings.h"
#include "core/text.h"
#include "search/shared.h"
#include "ui/ui_state.h"

void status_note_set(Str text, Str short_text) {
    strbuf_set(&ui->note, text);
    strbuf_set(&ui->note_short, text.len ? short_text : Str{0, nullptr});
    ui->note_request = search_requests_taken.load();
    ui->note_ticks = os_now_ticks();
    ui->note_expiry_pending = text.len > 0;
    ui->note_from_click = false;
    // Set while a frame is drawn (a click's command), after the status: the
    // next frame shows it.
    redraw_requested = true;
}

void status_note_set_for_next_search(Str text, Str short_text) {
    status_note_set(text, short_text);
    if (search_requested.load()) ui->note_request = search_requests_taken.load() + 1;
}

void status_note_settings_problems(void) {
    Str failed = strbuf_str(&ui->settings.font_file_failed);
    if (failed.len == 0) return;
    Str parts[] = {STR_LIT("font_file "), failed, STR_LIT(" is not a font or cannot be read; the default font is used"),
                   Str{0, nullptr}};
    Str text = join_texts(parts);
    if (text.data) status_note_set_for_next_search(text, STR_LIT("font_file not loaded"));
}

Str status_note_text(void) { return strbuf_str(&ui->note); }
Str status_note_short_text(void) { return strbuf_str(&ui->note_short); }

u64 status_note_request(void) { return ui->note_request; }

bool status_note_fresh(u64 now_ticks) {
    return ui->note.len > 0 && os_ticks_to_us(now_ticks - ui->note_ticks) < (u64)STATUS_NOTE_SECONDS * 1000000;
}

bool status_note_expiry_due(u64 now_ticks) {
    if (!ui->note_expiry_pending || status_note_fresh(now_ticks)) return false;
    ui->note_expiry_pending = false;
    return true;
}
