#include "commands/click_command.h"

#include "commands/command_args.h"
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

// The clicked file as one path: its folder always ends with "/".
static void open_with_desktop(const SearchFile *file, Str program) {
    StrBuf path{};
    strbuf_append(&path, file->folder.len, file->folder.data);
    strbuf_append(&path, file->name.len, file->name.data);
    if (path.data) click_launchers.shell_open(strbuf_str(&path));
    os_free(path.data);
    StrBuf note{};
    strbuf_append(&note, program.len, program.data);
    static const char tail[] = " could not be started; opened the file with the desktop's program";
    strbuf_append(&note, sizeof(tail) - 1, tail);
    if (note.data) status_note_set(strbuf_str(&note));
    os_free(note.data);
}

void run_click_command(Str command_template, const SearchFile *file, const SearchHit *hit) {
    strbuf_set(&command_buffer, command_template);
    if (command_buffer.len == 0 || !file || !hit) return;
    // The program named first: the one that could not be started, if any.
    DynArray args = array_make(sizeof(StrBuf), 8);
    click_command_args(strbuf_str(&command_buffer), file, hit, &args);
    Str program = args.count > 0 ? strbuf_str((StrBuf *)array_at(&args, sizeof(StrBuf), 0)) : Str{0, nullptr};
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
    // path this machine does not have) still opens the file.
    if (!started && program.len) open_with_desktop(file, path_file_name(program));
    free_command_args(&args);
}
