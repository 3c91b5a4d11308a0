// Copy, cut and paste in the focused field over the system clipboard. The
// text work is done by selections_text and paste_text, which never touch the
// clipboard; the three clipboard_ calls move the text through ui->clipboard_io.
// Interface thread only.
#pragma once

#include "core/arena.h"
#include "search/shared.h"
#include "ui/field_text.h"

// The system clipboard as the operations reach it (ui->clipboard_io);
// os_clipboard_set_text and os_clipboard_get_text unless a test puts its own
// clipboard there.
struct ClipboardIo {
    void (*set_text)(Str text);
    Str (*get_text)(void);  // heap block freed with os_free, or empty
    // The PRIMARY selection (os_primary_set_text and _get_text); null: none.
    void (*set_primary)(Str text) = nullptr;
    Str (*get_primary)(void) = nullptr;
};

// The selections of the cursor list in list order, joined without separators, in
// a new StrBuf (room for 1024 bytes at first); the caller frees its data.
StrBuf selections_text(TextField *field);
// A field holds one line: pasted text with line breaks keeps its first line
// for a path (the first that is not blank, spaces and tabs around it
// trimmed, a pair of double quotes around it dropped), or has its lines joined by
// one space for a query. The result lives in arena.
Str single_line_paste(Arena *arena, Str text, bool first_line_only);
// Every cursor's selection replaced by the pasted line; true when that line
// was not empty (what Ctrl+V reports as a change).
bool paste_text(TextField *field, Str text);

void clipboard_copy(TextField *field);
void clipboard_cut(TextField *field);
bool clipboard_paste(TextField *field);

// PRIMARY, as X11 programs keep it: the focused field's selection is offered
// once after each change to a non-empty one (called after every frame; a
// frame that changed nothing compares the selection's mark and no more).
void primary_offer_selection(void);
// A middle click in the field: PRIMARY's text pasted at offset at, the field
// focused first by the click's own command. True when the text changed.
bool primary_paste_at(TextField *field, i32 at);
