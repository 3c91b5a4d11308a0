// What a frame or an event decides to do, queued and done after the frame
// is drawn: starting a click command, taking a suggestion, going up a folder,
// activating the selected hit, searching a dropped folder, and what the field
// rows' clicks, stars, toggles and popup entries do. Deciding happens
// while the list is read under results_lock; doing happens outside it, on
// copies, so nothing a command does can meet the lock or a record that the
// search thread has replaced meanwhile. Interface thread only.
#pragma once

#include "commands/click_command.h"
#include "core/buffers.h"
#include "search/shared.h"
#include "ui/field_text.h"

enum UiCommandKind : u8 {
    UI_CMD_CLICK,            // run command_template for file and hit
    UI_CMD_SUGGESTION,       // apply_suggestion with text
    UI_CMD_GO_UP,            // the "<-" row
    UI_CMD_ACTIVATE,         // the selected hit: left (or right, with right set) command
    UI_CMD_DROP,             // a dropped path: its folder is searched
    UI_CMD_FIELD_ROW,        // a field row's action (FieldRowAction in row_action)
    UI_CMD_PRIMARY_PASTE,    // a middle click in field: PRIMARY pasted at anchor
    UI_CMD_COPY,             // Ctrl+C on a record: its place or path; with flag, a hit's whole line
};

struct UiCommand {
    UiCommandKind kind;
    bool right;
    Str command_template;  // a settings value: lives for the run
    SearchHit hit;         // a copy; its text is not kept
    HitColumns columns;    // taken from the hit's text while it was there
    StrBuf text;           // owned: the file's folder then its name, the suggestion, or the dropped path
    u64 folder_len;        // of text, for UI_CMD_CLICK
    // For UI_CMD_FIELD_ROW: what, on which field (and saved entry), and for
    // a click that focuses a field, the cursor it then places.
    u8 row_action;
    TextField *field;
    i64 index;
    bool flag;             // the row star: the text is saved; a focusing click: place the cursor
    i32 anchor, caret;
    Window *window;        // whose placement a toggle remembers
};

// The queue; each push copies what it needs. A click's push runs under
// results_lock (it reads the query and the hit's text).
void ui_command_click(Str command_template, const SearchFile *file, const SearchHit *hit);
// Copying a record (hit_copy_run): a hit's place, or with whole_line its
// line; a header's path. Pushed under results_lock.
void ui_command_copy(const SearchFile *file, const SearchHit *hit, bool whole_line);
void ui_command_text(UiCommandKind kind, Str text);
void ui_command_plain(UiCommandKind kind, bool right);
void ui_command_field_row(const UiCommand *row_command);
void ui_command_primary_paste(TextField *field, i32 at);
i64 ui_commands_pending(void);
// Runs the queued commands in order and empties the queue. Called by
// draw_frame after drawing, without results_lock.
void ui_commands_run(void);
// Drops what is queued without running it.
void ui_commands_clear(void);

// Where the commands reach the world: tests put recorders here.
struct UiCommandEffects {
    ClickResult (*run_click)(Str command_template, const SearchFile *file, const SearchHit *hit,
                             const HitColumns *known_columns);
    void (*apply_suggestion)(Str text);
    void (*go_up)(void);
    void (*open_dropped)(Str path);
};
