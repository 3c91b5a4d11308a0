#include "ui/ui_commands.h"

#include "commands/click_command.h"
#include "config/settings.h"
#include "search/scan.h"  // the mark of a windowed hit text
#include "ui/click_note.h"
#include "ui/clipboard_ops.h"
#include "ui/result_rows.h"
#include "ui/status_note.h"
#include "core/text.h"
#include "ui/field_rows.h"
#include "ui/frame.h"
#include "ui/hit_copy.h"
#include "ui/result_selection.h"
#include "ui/text_field.h"
#include "ui/ui_state.h"

// Takes over the command's text whether or not it succeeds: when the array cannot grow the text is
// freed here, so callers must not touch it afterwards.
static void push(UiCommand *c) {
    if (!ui->commands.items) ui->commands = array_make(sizeof(UiCommand), 8);
    if (!array_push(&ui->commands, sizeof(UiCommand), c)) os_free(c->text.data);
}

// The hit's columns in other units, from its text while it is at hand: the
// match is the query's first occurrence in the trimmed line. A window of a
// long line (after its cut mark) leaves them to the file.
static HitColumns columns_from_hit_text(const SearchHit *hit) {
    HitColumns unknown{false, hit->column, hit->column, hit->column};
    // Column 1 is the start of the line in every unit, so this needs no search for the match and
    // comes before the check for a cut text.
    if (hit->column == 1) return hit_columns_from_text(hit->text, 0, 1);
    Str text = hit->text;
    bool cut = text.len >= HIT_TEXT_CUT_MARK_LEN && memcmp(text.data, HIT_TEXT_CUT_MARK, HIT_TEXT_CUT_MARK_LEN) == 0;
    MatchSpan first;
    // The text must also yield a match under the current query; otherwise the columns stay marked
    // as not known.
    if (cut || hit_text_matches(text, &first, 1) != 1) return unknown;
    return hit_columns_from_text(text, (i64)first.lo, hit->column);
}

void ui_command_click(Str command_template, const SearchFile *file, const SearchHit *hit) {
    UiCommand c{};
    c.kind = UI_CMD_CLICK;
    c.command_template = command_template;
    c.hit = *hit;
    c.columns = columns_from_hit_text(hit);
    // The struct copy above took the text's pointer, not its bytes. It is dropped after the
    // columns are worked out, since the command runs without results_lock.
    c.hit.text = Str{0, nullptr};
    strbuf_append(&c.text, file->folder.len, file->folder.data);
    // Marks where the folder ends in the joined text: a folder of 7 bytes and a name of 6 give
    // folder_len 7 and a text of 13, which run_click_copy splits again.
    c.folder_len = c.text.len;
    strbuf_append(&c.text, file->name.len, file->name.data);
    push(&c);
}

void ui_command_copy(const SearchFile *file, const SearchHit *hit, bool whole_line) {
    UiCommand c{};
    c.kind = UI_CMD_COPY;
    c.flag = whole_line;
    c.hit = *hit;
    if (!hit->is_file_header) c.columns = columns_from_hit_text(hit);
    c.hit.text = Str{0, nullptr};
    strbuf_append(&c.text, file->folder.len, file->folder.data);
    c.folder_len = c.text.len;
    strbuf_append(&c.text, file->name.len, file->name.data);
    push(&c);
}

void ui_command_text(UiCommandKind kind, Str text) {
    UiCommand c{};
    c.kind = kind;
    strbuf_append(&c.text, text.len, text.data);
    push(&c);
}

void ui_command_plain(UiCommandKind kind, bool right) {
    UiCommand c{};
    c.kind = kind;
    c.right = right;
    push(&c);
}

void ui_command_field_row(const UiCommand *row_command) {
    UiCommand c = *row_command;
    c.kind = UI_CMD_FIELD_ROW;
    // The caller's text buffer is not taken along, because the queue frees the text of each record
    // it holds.
    c.text = StrBuf{};
    push(&c);
}

void ui_command_primary_paste(TextField *field, i32 at) {
    UiCommand c{};
    c.kind = UI_CMD_PRIMARY_PASTE;
    c.field = field;
    c.anchor = at;
    push(&c);
}

i64 ui_commands_pending(void) { return ui->commands.count; }

static void run_click_copy(UiCommand *c) {
    u64 folder_len = c->folder_len <= c->text.len ? c->folder_len : c->text.len;
    SearchFile file{Str{folder_len, c->text.data}, Str{c->text.len - folder_len, c->text.data + folder_len}};
    ClickResult r = ui->command_effects.run_click(c->command_template, &file, &c->hit, &c->columns);
    if (r.outcome == CLICK_STARTED && c->command_template.data == default_left_click_here().data &&
        default_left_click_found_no_editor()) {
        os_start_watch_close(&ui->watched_click.watch);
        StrBuf text{}, short_text{};
        no_editor_note_texts(file.name, &text, &short_text);
        show_click_note(strbuf_str(&text), strbuf_str(&short_text));
        os_free(text.data);
        os_free(short_text.data);
        return;
    }
    show_click_result(&r);
}

// The selected hit, copied under the lock and run outside it.
static void run_activation(bool right) {
    UiCommand c{};
    bool found = false;
    os_lock_enter(&results_lock);
    i64 i = result_selection_index_locked();
    if (i >= 0) {
        SearchHit *hit = (SearchHit *)array_at(&hit_store, sizeof(SearchHit), i);
        // The file index is checked against the store before use; a hit that fails the check
        // leaves found false and nothing is run.
        if (hit->file >= 0 && hit->file < file_store.count) {
            SearchFile *file = (SearchFile *)array_at(&file_store, sizeof(SearchFile), hit->file);
            c.hit = *hit;
            c.columns = columns_from_hit_text(hit);
            c.hit.text = Str{0, nullptr};
            strbuf_append(&c.text, file->folder.len, file->folder.data);
            c.folder_len = c.text.len;
            strbuf_append(&c.text, file->name.len, file->name.data);
            found = true;
        }
    }
    os_lock_leave(&results_lock);
    if (found) {
        c.command_template = right ? ui->settings.right_click_cmd : ui->settings.left_click_cmd;
        run_click_copy(&c);
    }
    // This record never went through push, so its text is freed here, on the path that found
    // nothing too.
    os_free(c.text.data);
}

void ui_commands_run(void) {
    // A command may queue another (none does today); run until empty.
    for (i64 i = 0; i < ui->commands.count; i++) {
        UiCommand c = *(UiCommand *)array_at(&ui->commands, sizeof(UiCommand), i);
        switch (c.kind) {
        case UI_CMD_CLICK: run_click_copy(&c); break;
        case UI_CMD_SUGGESTION: ui->command_effects.apply_suggestion(strbuf_str(&c.text)); break;
        case UI_CMD_GO_UP: ui->command_effects.go_up(); break;
        case UI_CMD_ACTIVATE: run_activation(c.right); break;
        case UI_CMD_DROP: ui->command_effects.open_dropped(strbuf_str(&c.text)); break;
        case UI_CMD_FIELD_ROW: run_field_row_action(&c); break;
        case UI_CMD_PRIMARY_PASTE:
            if (primary_paste_at(c.field, c.anchor)) field_text_changed();
            break;
        case UI_CMD_COPY: {
            u64 folder_len = c.folder_len <= c.text.len ? c.folder_len : c.text.len;
            hit_copy_run(Str{folder_len, c.text.data}, Str{c.text.len - folder_len, c.text.data + folder_len}, &c.hit,
                         &c.columns, c.flag);
            break;
        }
        }
        os_free(c.text.data);
    }
    ui->commands.count = 0;
}

void ui_commands_clear(void) {
    for (i64 i = 0; i < ui->commands.count; i++) os_free(((UiCommand *)array_at(&ui->commands, sizeof(UiCommand), i))->text.data);
    ui->commands.count = 0;
}
