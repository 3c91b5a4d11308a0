// The note a click leaves: what run_click_command did, in words, with a
// short form for a narrow status row. Interface thread only (the texts go
// into the status note); click_note_texts itself is pure.
#pragma once

#include "commands/click_command.h"
#include "core/buffers.h"

// Fills text and short_text (appended to, caller frees) for a click's
// result; both stay empty when there is nothing to say (it started).
void click_note_texts(const ClickResult *r, StrBuf *text, StrBuf *short_text);
// The note for a click's result: it replaces the note an earlier click left,
// or clears it when this click has nothing to say (a note about anything
// else stays unless this click has one). A result whose opener still runs
// (r->watch) is followed until its word comes, and any click followed
// before is given up, its word no longer wanted.
void show_click_result(const ClickResult *r);
// The same for a click's note made elsewhere (the no-editor note).
void show_click_note(Str text, Str short_text);
// The followed click's opener has answered: its note, if it failed. True
// when the note changed (the frame that shows it is due). Called every
// turn of the main loop; does nothing while nothing is followed.
bool click_note_follow_up(void);
// The default left click found no editor installed and opened the file in
// Notepad: said once per click, so the user knows to name an editor.
void no_editor_note_texts(Str file_name, StrBuf *text, StrBuf *short_text);
// A saved list's file could not be written (disk full, folder gone): a
// star, or the field's last text, holds until the program ends but not
// after a restart.
void save_failed_note_texts(Str file_name, StrBuf *text, StrBuf *short_text);
void show_save_failed(Str file_name);
