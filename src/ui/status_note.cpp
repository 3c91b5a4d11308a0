#include "ui/status_note.h"

#include "core/text.h"
#include "app/search_thread.h"
#include "search/shared.h"

static StrBuf note;
static u64 note_request;

void status_note_set(Str text) {
    strbuf_set(&note, text);
    note_request = search_requests_taken.load();
    // Set while a frame is drawn (a click's command), after the status: the
    // next frame shows it.
    redraw_requested = true;
}

Str status_note_text(void) { return strbuf_str(&note); }

u64 status_note_request(void) { return note_request; }
