// A short note the program leaves for the user about something it did or
// could not do ("... could not be started; opened with the desktop's
// program"), shown by the status text until the next search starts or a
// newer note replaces it. Interface thread only.
#pragma once

#include "core/base.h"

// Keeps a copy of text as the note (an empty text clears it).
void status_note_set(Str text);
// The current note, empty when there is none; valid until the next set.
Str status_note_text(void);
// The request number current when the note was set (search_requests_taken).
u64 status_note_request(void);
