#include "ui/click_note.h"

#include "core/text.h"
#include "ui/status_note.h"
#include "ui/ui_state.h"

namespace {

struct Out {
    StrBuf *b;
    void text(Str s) { strbuf_append(b, s.len, s.data); }
    void text(const char *s) { strbuf_append(b, strlen(s), s); }
    void number(i64 v) {
        char digits[24];
        int n = 0;
        bool negative = v < 0;
        u64 u = negative ? (u64)(-(v + 1)) + 1 : (u64)v;
        do digits[n++] = (char)('0' + u % 10), u /= 10;
        while (u);
        if (negative) text("-");
        while (n > 0) strbuf_append(b, 1, &digits[--n]);
    }
};

// ".c" of "a.c"; empty for "Makefile" and ".bashrc".
Str extension_of(Str name) {
    for (u64 i = name.len; i > 1; i--)
        if (name.data[i - 1] == '.') return Str{name.len - (i - 1), name.data + i - 1};
    return Str{0, nullptr};
}

}  // namespace

void click_note_texts(const ClickResult *r, StrBuf *text, StrBuf *short_text) {
    Out t{text}, s{short_text};
    Str program = click_name_str(&r->program), file = click_name_str(&r->file), opener = click_name_str(&r->opener);
    switch (r->outcome) {
    case CLICK_NOTHING: return;
    case CLICK_STARTED:
        if (r->moved_to_line) {
            t.text(file);
            t.text(" changed: opened at line ");
            t.number(r->moved_to_line);
            s.text("moved to line ");
            s.number(r->moved_to_line);
        }
        return;
    case CLICK_FILE_GONE:
        t.text(file);
        t.text(" is gone: nothing opened");
        s.text("file gone");
        return;
    case CLICK_HIT_GONE:
        t.text(file);
        t.text(" changed: the hit is gone, nothing opened");
        s.text("hit gone");
        return;
    case CLICK_SHOWN_IN_FOLDER:
        t.text(file);
        t.text(" could run: showed its folder instead");
        s.text("showed its folder");
        return;
    case CLICK_FELL_BACK:
        t.text(program);
        t.text(" could not be started: ");
        switch (r->shown) {
        case SHOW_IN_NOTEPAD:
            t.text("opened ");
            t.text(file);
            t.text(" in Notepad");
            s.text("opened in Notepad");
            break;
        case SHOW_WITH_OPENER:
            t.text("opened ");
            t.text(file);
            t.text(" with the desktop");
            s.text("opened by the desktop");
            break;
        case SHOW_IN_FOLDER:
            t.text(file);
            t.text(" could run, showed its folder");
            s.text("showed its folder");
            break;
        }
        return;
    case CLICK_NOT_OPENED: break;
    }
    if (r->program_not_started) {
        t.text(program);
        t.text(" could not be started; ");
    }
    t.text("could not ");
    t.text(r->shown == SHOW_IN_FOLDER ? "show the folder of " : "open ");
    t.text(file);
    t.text(": ");
    switch (r->failure) {
    case CLICK_NO_PROGRAM_FOR_TYPE: {
        Str ext = extension_of(file);
        t.text("no program for ");
        s.text("no program for ");
        if (file.len && file.data[file.len - 1] == '/') {
            t.text("folders");
            s.text("folders");
        } else if (ext.len) {
            t.text(ext);
            t.text(" files");
            s.text(ext);
        } else {
            t.text("its type");
            s.text("its type");
        }
    } break;
    case CLICK_OPENER_MISSING:
        t.text(opener);
        t.text(" is not installed");
        s.text("no ");
        s.text(opener);
        break;
    case CLICK_OPENER_FAILED:
        t.text(opener);
        t.text(" failed");
        if (r->exit_code) {
            t.text(" (exit code ");
            t.number(r->exit_code);
            t.text(")");
        }
        s.text(opener);
        s.text(" failed");
        break;
    case CLICK_FILE_MISSING:
        t.text("it is gone");
        s.text("file gone");
        break;
    case CLICK_NOT_STARTED:
    case CLICK_FAILURE_NONE:
        t.text(opener);
        t.text(" could not be started");
        s.text("not opened");
        break;
    }
}

void no_editor_note_texts(Str file_name, StrBuf *text, StrBuf *short_text) {
    Out t{text}, s{short_text};
    t.text("no editor found: opened ");
    t.text(file_name);
    t.text(" in Notepad (set left_click_cmd)");
    s.text("no editor: Notepad");
}

void show_click_note(Str text, Str short_text) {
    if (text.len) {
        status_note_set(text, short_text);
        ui->note_from_click = true;
    } else if (ui->note_from_click) {
        status_note_set(Str{0, nullptr});
    }
}

void show_click_result(const ClickResult *r) {
    os_start_watch_close(&ui->watched_click.watch);
    if (r->watch) ui->watched_click = *r;
    StrBuf text{}, short_text{};
    click_note_texts(r, &text, &short_text);
    show_click_note(strbuf_str(&text), strbuf_str(&short_text));
    os_free(text.data);
    os_free(short_text.data);
}

bool click_note_follow_up(void) {
    ClickResult *r = &ui->watched_click;
    OsStartReport report;
    if (!r->watch || !os_start_watch_poll(&r->watch, &report)) return false;
    click_result_settle(r, report);
    if (r->outcome != CLICK_NOT_OPENED) return false;
    show_click_result(r);
    return true;
}

void save_failed_note_texts(Str file_name, StrBuf *text, StrBuf *short_text) {
    Out t{text}, s{short_text};
    t.text("could not write ");
    t.text(file_name);
    t.text(": the change is lost when Trawlix ends");
    s.text("not saved");
}

void show_save_failed(Str file_name) {
    StrBuf text{}, short_text{};
    save_failed_note_texts(file_name, &text, &short_text);
    if (text.len) status_note_set(strbuf_str(&text), strbuf_str(&short_text));
    os_free(text.data);
    os_free(short_text.data);
}
