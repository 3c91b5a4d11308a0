#include "commands/click_command.h"

#include "commands/file_safety.h"
#include "core/command_args.h"
#include "core/path_text.h"
#include "core/text.h"
#include "platform/os.h"
#include "ui/status_note.h"

StrBuf command_buffer;

enum PlaceholderKind { ROW, COLUMN, BYTE, FILE_NAME, FILE_FOLDER, FILE_FOLDER_BS };

// Tried in this order at every "{".
static const Str placeholders[] = {
    STR_LIT("{trwx_row}"),       STR_LIT("{trwx_column}"),      STR_LIT("{trwx_byte}"),
    STR_LIT("{trwx_file_name}"), STR_LIT("{trwx_file_folder}"), STR_LIT("{trwx_file_folder_bs}"),
};

void expand_click_command(StrBuf *buf, const SearchFile *file, const SearchHit *hit, bool guard_leading_dash) {
    u64 i = 0;
    while (i < buf->len) {
        if (buf->data[i] != '{') {
            i++;
            continue;
        }
        int kind = -1;
        for (int k = 0; k < (int)ARRAY_COUNT(placeholders); k++) {
            Str p = placeholders[k];
            if (buf->len - i >= p.len && memcmp(buf->data + i, p.data, p.len) == 0) {
                kind = k;
                break;
            }
        }
        if (kind < 0) {
            i++;
            continue;
        }
        u64 plen = placeholders[kind].len;
        memmove(buf->data + i, buf->data + i + plen, buf->len - i - plen);
        buf->len -= plen;
        buf->data[buf->len] = 0;
        u64 before = buf->len;
        switch (kind) {
        case ROW: strbuf_insert_int(buf, i, hit->line); break;
        case COLUMN: strbuf_insert_int(buf, i, hit->column); break;
        case BYTE: strbuf_insert_int(buf, i, hit->byte_offset); break;
        default: {
            Str value = kind == FILE_NAME ? file->name : file->folder;
            strbuf_insert(buf, i, value.len, value.data);
            if (guard_leading_dash && i == 0 && value.len && value.data[0] == '-') strbuf_insert(buf, 0, 2, "./");
            if (kind == FILE_FOLDER_BS)
                for (u64 k = i; k < i + (buf->len - before); k++)
                    if (buf->data[k] == '/') buf->data[k] = '\\';
        } break;
        }
        i += buf->len - before;
    }
}

void click_command_args(Str command_template, const SearchFile *file, const SearchHit *hit, DynArray *args) {
    i64 first = args->count;
    split_command_line(command_template, args);
    for (i64 a = first; a < args->count; a++)
        expand_click_command((StrBuf *)array_at(args, sizeof(StrBuf), a), file, hit, true);
}

#ifdef _WIN32
ClickLaunchers click_launchers = {os_run_command, nullptr, os_shell_open};  // no argv starts on Windows
#else
ClickLaunchers click_launchers = {os_run_command, os_run_argv, os_shell_open};
#endif

namespace {

// The clicked file as one path (its folder always ends with "/"), and what
// is known of it.
struct ClickedFile {
    StrBuf path;
    Str folder, name;
    FileFacts facts;
    u8 head[FILE_HEAD_BYTES];
};

void facts_of(Str path, Str name, FileFacts *facts, u8 *head) {
    facts->name = name;
    facts->execute_bit = os_file_has_execute_bit(path);
    facts->head = Str{os_read_file_head(path, head, FILE_HEAD_BYTES), (const char *)head};
}

void note(Str a, const char *b, Str c = Str{0, nullptr}, const char *d = "") {
    StrBuf text{};
    strbuf_append(&text, a.len, a.data);
    strbuf_append(&text, strlen(b), b);
    strbuf_append(&text, c.len, c.data);
    strbuf_append(&text, strlen(d), d);
    if (text.data) status_note_set(strbuf_str(&text));
    os_free(text.data);
}

// The file selected in the file manager: its folder through the desktop's
// opener on POSIX, explorer /select on Windows; never the file itself.
void show_in_folder(const ClickedFile *f) {
    if (click_platform_here == CLICK_WINDOWS) {
        StrBuf line{};
        strbuf_set(&line, STR_LIT("explorer /select,\""));
        u64 from = line.len;
        strbuf_append(&line, f->path.len, f->path.data);
        for (u64 k = from; k < line.len; k++)
            if (line.data[k] == '/') line.data[k] = '\\';
        strbuf_append(&line, 1, "\"");
        if (line.data) click_launchers.run_command(strbuf_str(&line));
        os_free(line.data);
    } else {
        click_launchers.shell_open(f->folder);
    }
}

// The program could not be started: the file is shown, never run.
void fall_back(const ClickedFile *f, Str program) {
    switch (fallback_show_way(click_platform_here, &f->facts)) {
    case SHOW_IN_NOTEPAD: {
        StrBuf line{};
        strbuf_set(&line, STR_LIT("notepad.exe \""));
        u64 from = line.len;
        strbuf_append(&line, f->path.len, f->path.data);
        for (u64 k = from; k < line.len; k++)
            if (line.data[k] == '/') line.data[k] = '\\';
        strbuf_append(&line, 1, "\"");
        if (line.data) click_launchers.run_command(strbuf_str(&line));
        os_free(line.data);
        note(program, " could not be started; opened the file in Notepad");
    } break;
    case SHOW_WITH_OPENER:
        click_launchers.shell_open(strbuf_str(&f->path));
        note(program, " could not be started; opened the file with the desktop's program");
        break;
    case SHOW_IN_FOLDER:
        show_in_folder(f);
        note(program, " could not be started; showed the folder of ", f->name, ", which could run");
        break;
    }
}

// A desktop opener handed a file that could run would run it: true when
// one of the command's arguments names such a file.
bool opener_would_run(DynArray *args) {
    if (args->count < 2) return false;
    Str program = strbuf_str((StrBuf *)array_at(args, sizeof(StrBuf), 0));
    if (!is_desktop_opener(click_platform_here, program)) return false;
    for (i64 a = 1; a < args->count; a++) {
        StrBuf copy{};
        Str arg = strbuf_str((StrBuf *)array_at(args, sizeof(StrBuf), a));
        // explorer /select, only shows the file.
        if (click_platform_here == CLICK_WINDOWS && arg.len >= 8 && memcmp(arg.data, "/select,", 8) == 0) continue;
        strbuf_set(&copy, arg);
        if (!copy.data) return true;  // out of memory: start nothing
        for (u64 k = 0; k < copy.len; k++)
            if (copy.data[k] == '\\') copy.data[k] = '/';
        FileFacts facts{};
        u8 head[FILE_HEAD_BYTES];
        facts_of(strbuf_str(&copy), path_file_name(strbuf_str(&copy)), &facts, head);
        bool could_run = file_could_run(click_platform_here, &facts);
        os_free(copy.data);
        if (could_run) return true;
    }
    return false;
}

}  // namespace

void run_click_command(Str command_template, const SearchFile *file, const SearchHit *hit) {
    strbuf_set(&command_buffer, command_template);
    if (command_buffer.len == 0 || !file || !hit) return;
    ClickedFile f{};
    strbuf_append(&f.path, file->folder.len, file->folder.data);
    strbuf_append(&f.path, file->name.len, file->name.data);
    f.folder = file->folder;
    f.name = file->name;
    if (f.path.data) facts_of(strbuf_str(&f.path), f.name, &f.facts, f.head);
    // The program named first: the one that could not be started, if any.
    DynArray args = array_make(sizeof(StrBuf), 8);
    click_command_args(strbuf_str(&command_buffer), file, hit, &args);
    Str program = args.count > 0 ? strbuf_str((StrBuf *)array_at(&args, sizeof(StrBuf), 0)) : Str{0, nullptr};
    if (opener_would_run(&args)) {
        show_in_folder(&f);
        note(f.name, " could run if opened: showed its folder");
        free_command_args(&args);
        os_free(f.path.data);
        return;
    }
    bool started = false;
#ifdef _WIN32
    expand_click_command(&command_buffer, file, hit, false);
    if (command_buffer.len) started = click_launchers.run_command(strbuf_str(&command_buffer));
#else
    if (args.count > 0) {
        Str *list = (Str *)os_alloc(sizeof(Str) * (u64)args.count);
        if (list) {
            for (i64 a = 0; a < args.count; a++) list[a] = strbuf_str((StrBuf *)array_at(&args, sizeof(StrBuf), a));
            started = click_launchers.run_argv(list, (u32)args.count);
            os_free(list);
        }
    }
#endif
    // A command that names a program which is not there (an editor at a
    // path this machine does not have) still shows the file.
    if (!started && program.len && f.path.data) fall_back(&f, path_file_name(program));
    free_command_args(&args);
    os_free(f.path.data);
}
