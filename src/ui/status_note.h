// A short note the program leaves for the user about something it did or
// could not do ("could not open a.c: no program for .c files"), shown after
// the status's counts until the next search starts, a newer note replaces
// it, or STATUS_NOTE_SECONDS have passed. Interface thread only.
#pragma once

#include "core/base.h"

enum { STATUS_NOTE_SECONDS = 10 };

// Keeps a copy of text, and of its shorter form for a narrow row (empty:
// none), as the note; an empty text clears it.
void status_note_set(Str text, Str short_text = Str{0, nullptr});
// The same for a note that belongs with the search about to start (one is
// raised and not yet taken, as at start-up): it shows with that search's
// counts instead of going away when the search is taken.
void status_note_set_for_next_search(Str text, Str short_text = Str{0, nullptr});
// At start-up, after the settings are read: a font_file that could not be
// used says so (the fallback font draws meanwhile).
void status_note_settings_problems(void);
// The current note, empty when there is none; valid until the next set.
Str status_note_text(void);
Str status_note_short_text(void);
// The request number current when the note was set (search_requests_taken).
u64 status_note_request(void);
// True while the note is younger than STATUS_NOTE_SECONDS (now: os_now_ticks).
bool status_note_fresh(u64 now_ticks);
// True once, when a note's time has just run out: the frame that hides it
// is then due.
bool status_note_expiry_due(u64 now_ticks);
