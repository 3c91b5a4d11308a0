#include "ui/status_note.h"

#include "core/text.h"
#include "search/shared.h"
#include "ui/ui_state.h"

void status_note_set(Str text) {
    strbuf_set(&ui->note, text);
    ui->note_request = search_requests_taken.load();
    // Set while a frame is drawn (a click's command), after the status: the
    // next frame shows it.
    redraw_requested = true;
}

Str status_note_text(void) { return strbuf_str(&ui->note); }

u64 status_note_request(void) { return ui->note_request; }
