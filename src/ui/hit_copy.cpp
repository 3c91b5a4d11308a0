#include "ui/hit_copy.h"

#include "core/text.h"
#include "search/file_lines.h"
#include "ui/status_note.h"
#include "ui/ui_state.h"

StrBuf copied_path_text(Str folder, Str name, PathStyle style) {
    StrBuf out{};
    strbuf_append(&out, folder.len, folder.data);
    strbuf_append(&out, name.len, name.data);
    if (out.len) path_show_in_place(out.data, out.len, style);
    return out;
}

StrBuf copied_place_text(Str folder, Str name, i64 line, i64 char_column, PathStyle style) {
    StrBuf out = copied_path_text(folder, name, style);
    strbuf_append(&out, 1, ":");
    strbuf_insert_int(&out, out.len, line);
    strbuf_append(&out, 1, ":");
    strbuf_insert_int(&out, out.len, char_column);
    return out;
}

namespace {
struct LineCopy {
    StrBuf *out;
    bool found, cut;
    u64 from;
};
}  // namespace

static bool keep_copied_line(void *context, const FileLine *l) {
    LineCopy *c = (LineCopy *)context;
    strbuf_append(c->out, l->text.len, l->text.data);
    c->found = true;
    c->cut = l->cut || l->from > 0;
    c->from = l->from;
    return false;
}

// Reads the hit's line, window bytes of it at most (windowed at the match),
// into out. A line read as bytes starts column - 1 bytes before the match:
// the read begins there, not at the file's start.
static FileLinesOutcome read_hit_line(Str path, const SearchHit *hit, u64 window, LineCopy *copy) {
    LineRange range{(u64)hit->line, (u64)hit->line};
    FileLinesRequest q{path, &range, 1, ui ? (u8)ui->settings.binary_files : (u8)0, window,
                       (u64)hit->line, (u64)hit->column};
    if (hit->line > 1 && hit->column >= 1 && hit->byte_offset >= hit->column - 1) {
        q.start_line = (u64)hit->line;
        q.start_offset = (u64)(hit->byte_offset - (hit->column - 1));
    }
    return file_lines_read(&q, keep_copied_line, copy);
}

CopiedLine copied_line_text(Str path, const SearchHit *hit, StrBuf *out) {
    out->len = 0;
    if (out->data) out->data[0] = 0;
    if (hit->line < 1) return COPIED_LINE_GONE;
    LineCopy copy{out, false, false, 0};
    FileLinesOutcome outcome = read_hit_line(path, hit, HIT_COPY_LINE_MAX, &copy);
    if (outcome == FILE_LINES_BINARY) return COPIED_LINE_BINARY;
    if (!copy.found) return COPIED_LINE_GONE;
    return copy.cut ? COPIED_LINE_WINDOW : COPIED_LINE;
}

// Columns this far into a line are left in bytes rather than read.
enum : i64 { CHAR_COLUMN_READ_MAX = 1 << 20 };

i64 copied_char_column(Str path, const SearchHit *hit, const HitColumns *columns) {
    if (columns && columns->known) return columns->chars;
    if (hit->column <= 1 || hit->column - 1 > CHAR_COLUMN_READ_MAX) return hit->column;
    StrBuf head{};
    LineCopy copy{&head, false, false, 0};
    // The line's bytes before the match, no focus: from its start.
    LineRange range{(u64)hit->line, (u64)hit->line};
    FileLinesRequest q{path, &range, 1, ui ? (u8)ui->settings.binary_files : (u8)0, (u64)hit->column - 1};
    if (hit->line > 1 && hit->byte_offset >= hit->column - 1) {
        q.start_line = (u64)hit->line;
        q.start_offset = (u64)(hit->byte_offset - (hit->column - 1));
    }
    file_lines_read(&q, keep_copied_line, &copy);
    i64 chars = hit->column, units = 0;
    if (copy.found && head.len == (u64)hit->column - 1) {
        utf8_text_units(strbuf_str(&head), &chars, &units);
        chars++;
    }
    os_free(head.data);
    return chars;
}

// "copied " and what, with a short form for a narrow status row.
static void note_copied(Str what, Str short_what) {
    Str full[] = {STR_LIT("copied "), what, Str{0, nullptr}};
    Str brief[] = {STR_LIT("copied "), short_what, Str{0, nullptr}};
    StrBuf text{}, short_text{};
    for (const Str *s = full; s->data; s++) strbuf_append(&text, s->len, s->data);
    for (const Str *s = brief; s->data; s++) strbuf_append(&short_text, s->len, s->data);
    status_note_set(strbuf_str(&text), strbuf_str(&short_text));
    os_free(text.data);
    os_free(short_text.data);
}

void hit_copy_run(Str folder, Str name, const SearchHit *hit, const HitColumns *columns, bool whole_line) {
    StrBuf path{};
    strbuf_append(&path, folder.len, folder.data);
    strbuf_append(&path, name.len, name.data);
    StrBuf text{}, what{};
    if (hit->is_file_header) {
        text = copied_path_text(folder, name, PATH_NATIVE);
        ui->clipboard_io.set_text(strbuf_str(&text));
        note_copied(strbuf_str(&text), name);
    } else if (!whole_line) {
        i64 column = copied_char_column(strbuf_str(&path), hit, columns);
        text = copied_place_text(folder, name, hit->line, column, PATH_NATIVE);
        ui->clipboard_io.set_text(strbuf_str(&text));
        note_copied(strbuf_str(&text), STR_LIT("the place"));
    } else {
        CopiedLine got = copied_line_text(strbuf_str(&path), hit, &text);
        // "line 12 of a.c", or for a long line "64 KiB of line 12 of a.c"
        if (got == COPIED_LINE_WINDOW) strbuf_append(&what, 10, "64 KiB of ");
        strbuf_append(&what, 5, "line ");
        strbuf_insert_int(&what, what.len, hit->line);
        strbuf_append(&what, 4, " of ");
        strbuf_append(&what, name.len, name.data);
        if ((got == COPIED_LINE || got == COPIED_LINE_WINDOW) && !text.len) {
            StrBuf note = strbuf_from_str(STR_LIT("nothing copied: "));
            strbuf_append(&note, what.len, what.data);
            strbuf_append(&note, 9, " is empty");
            status_note_set(strbuf_str(&note), STR_LIT("nothing copied"));
            os_free(note.data);
        } else if (got == COPIED_LINE || got == COPIED_LINE_WINDOW) {
            ui->clipboard_io.set_text(strbuf_str(&text));
            note_copied(strbuf_str(&what), STR_LIT("the line"));
        } else {
            Str why = got == COPIED_LINE_BINARY ? STR_LIT("nothing copied: a binary file has no lines")
                                                : STR_LIT("nothing copied: the file no longer has ");
            StrBuf note = strbuf_from_str(why);
            if (got == COPIED_LINE_GONE) strbuf_append(&note, what.len, what.data);
            status_note_set(strbuf_str(&note), STR_LIT("nothing copied"));
            os_free(note.data);
        }
    }
    os_free(what.data);
    os_free(text.data);
    os_free(path.data);
}
