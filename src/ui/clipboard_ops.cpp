#include "ui/clipboard_ops.h"

#include "core/text.h"
#include "ui/text_field.h"

ClipboardIo clipboard_io = {os_clipboard_set_text, os_clipboard_get_text};

static const u64 COPY_BUFFER_START = 1024;

StrBuf selections_text(TextField *field) {
    StrBuf out{};
    strbuf_grow(&out, COPY_BUFFER_START);
    i64 len = (i64)field->len;
    for (i64 i = 0; i < cursor_list.count; i++) {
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

bool paste_text(TextField *field, Str text) {
    if (text.len == 0) return false;
    if (cursor_list.count > 0) replace_selections(field, text);
    return true;
}

void clipboard_copy(TextField *field) {
    if (cursor_list.count == 0) return;
    StrBuf text = selections_text(field);
    if (text.len > 0) clipboard_io.set_text(strbuf_str(&text));
    os_free(text.data);
}

void clipboard_cut(TextField *field) {
    clipboard_copy(field);
    if (cursor_list.count > 0) replace_selections(field, Str{0, nullptr});
}

bool clipboard_paste(TextField *field) {
    Str text = clipboard_io.get_text();
    bool changed = paste_text(field, text);
    if (text.data) os_free((void *)text.data);
    return changed;
}
