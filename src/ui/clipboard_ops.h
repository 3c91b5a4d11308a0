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
