#include "ui/clipboard_ops.h"

#include "core/arena.h"
#include "core/path_text.h"
#include "core/text.h"
#include "core/typed_path.h"
#include "ui/text_field.h"
#include "ui/ui_state.h"

static const u64 COPY_BUFFER_START = 1024;

StrBuf selections_text(TextField *field) {
    StrBuf out{};
    strbuf_grow(&out, COPY_BUFFER_START);
    i64 len = (i64)field->len;
    for (i64 i = 0; i < ui->cursor_list.count; i++) {
        Cursor *c = cursor_at(i);
        i64 lo = c->anchor < c->caret ? c->anchor : c->caret;
        i64 hi = c->anchor < c->caret ? c->caret : c->anchor;
        // A cursor left past the end selects only the bytes that exist.
        if (lo < 0) lo = 0;
        if (hi > len) hi = len;
        if (hi > lo) strbuf_append(&out, (u64)(hi - lo), field->data + lo);
    }
    return out;
}

static bool is_line_break(char c) { return c == '\n' || c == '\r'; }

Str single_line_paste(Arena *arena, Str text, bool first_line_only) {
    char *out = (char *)arena_push(arena, text.len + 1);
    if (!out) return Str{0, nullptr};
    u64 n = 0;
    if (first_line_only) {
        // A path: its first line that holds more than spaces, without the
        // spaces around it.
        u64 at = 0;
        while (at < text.len) {
            u64 end = at;
            while (end < text.len && !is_line_break(text.data[end])) end++;
            u64 start = at;
            while (start < end && (text.data[start] == ' ' || text.data[start] == '\t')) start++;
            u64 stop = end;
            while (stop > start && (text.data[stop - 1] == ' ' || text.data[stop - 1] == '\t')) stop--;
            if (stop > start) {
                // Explorer's "Copy as path" puts it in double quotes; a
                // file manager copies a file URI.
                Str line = unquote_typed_path(Str{stop - start, text.data + start});
                Str uri_path;
                if (path_from_file_uri(arena, line, &uri_path)) line = uri_path;
                memcpy(out, line.data, line.len);
                n = line.len;
                break;
            }
            at = end + 1;
        }
    } else {
        // A query: its lines joined by one space; CR LF is one break, and
        // breaks at the ends add nothing.
        u64 i = 0;
        bool pending_space = false;
        while (i < text.len) {
            if (is_line_break(text.data[i])) {
                if (text.data[i] == '\r' && i + 1 < text.len && text.data[i + 1] == '\n') i++;
                i++;
                pending_space = n > 0;
                continue;
            }
            if (pending_space) out[n++] = ' ';
            pending_space = false;
            out[n++] = text.data[i++];
        }
    }
    out[n] = 0;
    return Str{n, out};
}

bool paste_text(TextField *field, Str text) {
    if (text.len == 0) return false;
    Str line = single_line_paste(&frame_arena, text, field == &ui->path_field);
    if (line.len == 0) return false;
    if (ui->cursor_list.count > 0) replace_selections(field, line);
    return true;
}

void clipboard_copy(TextField *field) {
    if (ui->cursor_list.count == 0) return;
    StrBuf text = selections_text(field);
    // A path is copied as it is shown: the system's way.
    if (field == &ui->path_field) path_show_in_place(text.data, text.len);
    if (text.len > 0) ui->clipboard_io.set_text(strbuf_str(&text));
    os_free(text.data);
}

void clipboard_cut(TextField *field) {
    clipboard_copy(field);
    if (ui->cursor_list.count > 0) replace_selections(field, Str{0, nullptr});
}

// The selection's mark: which field, every cursor, the text. 0 when nothing
// is selected.
static u64 selection_mark(TextField *field) {
    if (!field || ui->cursor_list.count == 0) return 0;
    bool any = false;
    u64 h = 14695981039346656037ull;
    auto mix = [&h](u64 v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    mix((u64)field_index(field));
    for (i64 i = 0; i < ui->cursor_list.count; i++) {
        const Cursor *c = cursor_at(i);
        any |= c->anchor != c->caret;
        mix((u64)(u32)c->anchor << 32 | (u32)c->caret);
    }
    if (!any) return 0;
    for (u64 i = 0; i < field->len; i++) mix((u8)field->data[i]);
    return h | 1;
}

void primary_offer_selection(void) {
    if (!ui->clipboard_io.set_primary) return;
    u64 mark = selection_mark(ui->focused_field);
    if (mark == ui->primary_mark) return;
    ui->primary_mark = mark;
    if (!mark) return;  // kept: an X11 program keeps PRIMARY until another selects
    TextField *field = ui->focused_field;
    StrBuf text = selections_text(field);
    if (field == &ui->path_field) path_show_in_place(text.data, text.len);
    if (text.len > 0) ui->clipboard_io.set_primary(strbuf_str(&text));
    os_free(text.data);
}

bool primary_paste_at(TextField *field, i32 at) {
    if (!ui->clipboard_io.get_primary || ui->focused_field != field) return false;
    if (at < 0) at = 0;
    if ((u64)at > field->len) at = (i32)field->len;
    set_single_cursor(at, at);
    Str text = ui->clipboard_io.get_primary();
    field_history_record(field);
    bool changed = paste_text(field, text);
    if (text.data) os_free((void *)text.data);
    return changed;
}

bool clipboard_paste(TextField *field) {
    Str text = ui->clipboard_io.get_text();
    bool changed = paste_text(field, text);
    if (text.data) os_free((void *)text.data);
    return changed;
}
