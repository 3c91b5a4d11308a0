#include "commands/click_command.h"

#include "commands/hit_recheck.h"

#include "commands/file_safety.h"
#include "commands/hit_columns.h"
#include "core/command_args.h"
#include "core/path_text.h"
#include "core/text.h"
#include "platform/os.h"

StrBuf command_buffer;

enum PlaceholderKind { ROW, COLUMN, BYTE, FILE_NAME, FILE_FOLDER, FILE_FOLDER_BS, CHAR_COLUMN, UTF16_COLUMN };

// Tried in this order at every "{".
const Str click_placeholders[CLICK_PLACEHOLDER_COUNT] = {
    STR_LIT("{trwx_row}"),         STR_LIT("{trwx_column}"),      STR_LIT("{trwx_byte}"),
    STR_LIT("{trwx_file_name}"),   STR_LIT("{trwx_file_folder}"), STR_LIT("{trwx_file_folder_bs}"),
    STR_LIT("{trwx_char_column}"), STR_LIT("{trwx_utf16_column}"),
};

void expand_click_command(StrBuf *buf, const SearchFile *file, const SearchHit *hit, bool guard_leading_dash,
                          const HitColumns *columns) {
    u64 i = 0;
    while (i < buf->len) {
        if (buf->data[i] != '{') {
            i++;
            continue;
        }
        int kind = -1;
        for (int k = 0; k < (int)CLICK_PLACEHOLDER_COUNT; k++) {
            Str p = click_placeholders[k];
            if (buf->len - i >= p.len && memcmp(buf->data + i, p.data, p.len) == 0) {
                kind = k;
                break;
            }
        }
        if (kind < 0) {
            i++;
            continue;
        }
        u64 plen = click_placeholders[kind].len;
        memmove(buf->data + i, buf->data + i + plen, buf->len - i - plen);
        buf->len -= plen;
        buf->data[buf->len] = 0;
        u64 before = buf->len;
        switch (kind) {
        case ROW: strbuf_insert_int(buf, i, hit->line); break;
        case COLUMN: strbuf_insert_int(buf, i, hit->column); break;
        case BYTE: strbuf_insert_int(buf, i, hit->byte_offset); break;
        case CHAR_COLUMN: strbuf_insert_int(buf, i, columns && columns->known ? columns->chars : hit->column); break;
        case UTF16_COLUMN: strbuf_insert_int(buf, i, columns && columns->known ? columns->utf16 : hit->column); break;
        default: {
            Str value = kind == FILE_NAME ? file->name : file->folder;
            strbuf_insert(buf, i, value.len, value.data);
            if (guard_leading_dash && i == 0 && value.len && value.data[0] == '-') strbuf_insert(buf, 0, 2, "./");
            if (kind == FILE_FOLDER_BS)
                for (u64 k = i; k < i + (buf->len - before); k++)
                    if (buf->data[k] == '/') buf->data[k] = '\\';
            // The folder ends with its separator; one the template writes
            // after it as well ("{trwx_file_folder_bs}\\{trwx_file_name}")
            // would double it, which explorer /select, does not find.
            char separator = kind == FILE_FOLDER_BS ? '\\' : '/';
            u64 end = i + (buf->len - before);
            if (kind != FILE_NAME && value.len && end < buf->len && buf->data[end] == separator &&
                buf->data[end - 1] == separator) {
                memmove(buf->data + end, buf->data + end + 1, buf->len - end - 1);
                buf->len--;
                buf->data[buf->len] = 0;
            }
        } break;
        }
        i += buf->len - before;
    }
}

void click_command_args(Str command_template, const SearchFile *file, const SearchHit *hit, DynArray *args,
                        const HitColumns *columns) {
    i64 first = args->count;
    split_command_line(command_template, args);
    for (i64 a = first; a < args->count; a++)
        expand_click_command((StrBuf *)array_at(args, sizeof(StrBuf), a), file, hit, true, columns);
}

#ifdef _WIN32
// No argv starts on Windows.
ClickLaunchers click_launchers = {os_run_command, nullptr, nullptr, os_open_path};
#else
ClickLaunchers click_launchers = {os_run_command, os_run_argv, os_run_argv_watch, os_open_path};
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

// The name after the last separator of either kind, cut to fit.
void set_name(ClickName *out, Str path) {
    u64 start = 0;
    for (u64 i = 0; i < path.len; i++)
        if (path.data[i] == '/' || path.data[i] == '\\') start = i + 1;
    u64 n = path.len - start;
    if (n > CLICK_NAME_CAP) n = CLICK_NAME_CAP;
    if (n) memcpy(out->data, path.data + start, n);
    out->len = (u32)n;
}

// A command line for Windows: program, a space, the file's path quoted with
// backslashes.
bool run_windows_line(Str program_and_options, const ClickedFile *f) {
    StrBuf line{};
    strbuf_set(&line, program_and_options);
    strbuf_append(&line, 1, "\"");
    u64 from = line.len;
    strbuf_append(&line, f->path.len, f->path.data);
    for (u64 k = from; k < line.len; k++)
        if (line.data[k] == '/') line.data[k] = '\\';
    strbuf_append(&line, 1, "\"");
    bool started = line.data && click_launchers.run_command(strbuf_str(&line));
    os_free(line.data);
    return started;
}

// The desktop opener's report as the click's outcome: xdg-open says 2 for a
// missing file and 3 or 4 when it found no program for the type.
ClickFailure failure_of(OsStartReport report) {
    switch (report.status) {
    case OS_START_RUNNING: return CLICK_FAILURE_NONE;
    case OS_START_EXITED:
        if (report.exit_code == 0) return CLICK_FAILURE_NONE;
        if (report.exit_code == 2) return CLICK_FILE_MISSING;
        if (report.exit_code == 3 || report.exit_code == 4) return CLICK_NO_PROGRAM_FOR_TYPE;
        return CLICK_OPENER_FAILED;
    case OS_START_NOT_FOUND: return CLICK_OPENER_MISSING;
    case OS_START_NO_PROGRAM: return CLICK_NO_PROGRAM_FOR_TYPE;
    case OS_START_FAILED: return CLICK_OPENER_FAILED;
    }
    return CLICK_OPENER_FAILED;
}

void set_report(ClickResult *r, ClickOutcome done, OsStartReport report) {
    r->failure = failure_of(report);
    r->exit_code = report.status == OS_START_EXITED ? report.exit_code : 0;
    r->outcome = r->failure == CLICK_FAILURE_NONE ? done : CLICK_NOT_OPENED;
    r->done = done;
    r->watch = report.status == OS_START_RUNNING ? report.watch : 0;
}

// The file selected in the file manager: its folder through the desktop's
// opener on POSIX, explorer /select on Windows; never the file itself.
void show_in_folder(const ClickedFile *f, ClickOutcome done, ClickResult *r) {
    r->shown = SHOW_IN_FOLDER;
    if (click_platform_here == CLICK_WINDOWS) {
        set_name(&r->opener, STR_LIT("explorer"));
        bool started = run_windows_line(STR_LIT("explorer /select,"), f);
        r->outcome = started ? done : CLICK_NOT_OPENED;
        r->failure = started ? CLICK_FAILURE_NONE : CLICK_NOT_STARTED;
    } else {
        set_name(&r->opener, STR_LIT("xdg-open"));
        set_report(r, done, click_launchers.open_path(f->folder));
    }
}

// The program could not be started: the file is shown, never run.
void fall_back(const ClickedFile *f, ClickResult *r) {
    r->program_not_started = true;
    r->shown = fallback_show_way(click_platform_here, &f->facts);
    switch (r->shown) {
    case SHOW_IN_NOTEPAD: {
        set_name(&r->opener, STR_LIT("notepad.exe"));
        bool started = run_windows_line(STR_LIT("notepad.exe "), f);
        r->outcome = started ? CLICK_FELL_BACK : CLICK_NOT_OPENED;
        r->failure = started ? CLICK_FAILURE_NONE : CLICK_NOT_STARTED;
    } break;
    case SHOW_WITH_OPENER:
        set_name(&r->opener, STR_LIT("xdg-open"));
        set_report(r, CLICK_FELL_BACK, click_launchers.open_path(strbuf_str(&f->path)));
        break;
    case SHOW_IN_FOLDER: show_in_folder(f, CLICK_FELL_BACK, r); break;
    }
}

// True when the argument, read as a path, names a file that could run.
bool arg_could_run(Str arg) {
    StrBuf copy{};
    strbuf_set(&copy, arg);
    if (!copy.data) return arg.len > 0;  // out of memory: start nothing
    for (u64 k = 0; k < copy.len; k++)
        if (copy.data[k] == '\\') copy.data[k] = '/';
    FileFacts facts{};
    u8 head[FILE_HEAD_BYTES];
    facts_of(strbuf_str(&copy), path_file_name(strbuf_str(&copy)), &facts, head);
    bool could_run = file_could_run(click_platform_here, &facts);
    os_free(copy.data);
    return could_run;
}

// An argument the opener reads as a command of its own ("start x.bat" given
// to cmd as one quoted text, powershell's -Command text): its words, each
// without the single quotes powershell takes.
bool words_could_run(Str arg) {
    DynArray words = array_make(sizeof(StrBuf), 4);
    split_command_line(arg, &words);
    bool could_run = false;
    for (i64 w = 0; w < words.count && !could_run; w++) {
        Str word = strbuf_str((StrBuf *)array_at(&words, sizeof(StrBuf), w));
        if (word.len >= 2 && word.data[0] == '\'' && word.data[word.len - 1] == '\'')
            word = Str{word.len - 2, word.data + 1};
        could_run = arg_could_run(word);
    }
    free_command_args(&words);
    return could_run;
}

// A desktop opener handed a file that could run would run it: true when
// one of the command's arguments names such a file.
bool opener_would_run(DynArray *args) {
    if (args->count < 2 || args->count > 0xFFFFFFFF) return false;
    Str *list = (Str *)os_alloc(sizeof(Str) * (u64)args->count);
    if (!list) return true;  // out of memory: start nothing
    for (i64 a = 0; a < args->count; a++) list[a] = strbuf_str((StrBuf *)array_at(args, sizeof(StrBuf), a));
    u32 first = 0;
    bool would_run = false;
    if (command_hands_to_opener(click_platform_here, list, (u32)args->count, &first)) {
        for (u32 a = first; a < (u32)args->count && !would_run; a++) {
            Str arg = list[a];
            // explorer /select, only shows the file.
            if (click_platform_here == CLICK_WINDOWS && arg.len >= 8 && memcmp(arg.data, "/select,", 8) == 0)
                continue;
            would_run = arg_could_run(arg) || (arg.len && memchr(arg.data, ' ', arg.len) && words_could_run(arg));
        }
    }
    os_free(list);
    return would_run;
}

// Starts the command; for the desktop's opener (POSIX) its failure is
// recorded in r, or watched for (r->watch) while it still runs.
bool start_command(DynArray *args, const SearchFile *file, const SearchHit *hit, const HitColumns *columns,
                   ClickResult *r) {
    bool started = false;
#ifdef _WIN32
    (void)args;
    expand_click_command(&command_buffer, file, hit, false, columns);
    if (command_buffer.len) started = click_launchers.run_command(strbuf_str(&command_buffer));
#else
    (void)file;
    (void)hit;
    (void)columns;
    if (args->count == 0) return false;
    Str *list = (Str *)os_alloc(sizeof(Str) * (u64)args->count);
    if (!list) return false;
    for (i64 a = 0; a < args->count; a++) list[a] = strbuf_str((StrBuf *)array_at(args, sizeof(StrBuf), a));
    if (is_desktop_opener(CLICK_POSIX, list[0])) {
        OsStartReport report = click_launchers.run_argv_report(list, (u32)args->count, OS_OPEN_WATCH_MS);
        started = report.status != OS_START_NOT_FOUND && report.status != OS_START_FAILED;
        if (started) {
            r->shown = SHOW_WITH_OPENER;
            set_name(&r->opener, list[0]);
            set_report(r, CLICK_STARTED, report);
        }
    } else {
        started = click_launchers.run_argv(list, (u32)args->count);
        if (started) r->outcome = CLICK_STARTED;
    }
    os_free(list);
#endif
    if (started && r->outcome == CLICK_NOTHING) r->outcome = CLICK_STARTED;
    return started;
}

}  // namespace

void click_result_settle(ClickResult *r, OsStartReport report) {
    report.watch = 0;
    set_report(r, r->done, report);
}

ClickResult folder_open_result(Str folder, OsStartReport report) {
    ClickResult r{};
    r.shown = SHOW_WITH_OPENER;
    set_name(&r.opener, click_platform_here == CLICK_WINDOWS ? STR_LIT("explorer") : STR_LIT("xdg-open"));
    // The whole path, ending with "/": the note names the folder, and a
    // folder has no type of its own to name.
    u64 n = folder.len < (u64)CLICK_NAME_CAP ? folder.len : (u64)CLICK_NAME_CAP;
    if (n) memcpy(r.file.data, folder.data, n);
    r.file.len = (u32)n;
    bool ends_with_separator = n && (r.file.data[n - 1] == '/' || r.file.data[n - 1] == '\\');
    if (n && n < CLICK_NAME_CAP && !ends_with_separator) r.file.data[r.file.len++] = '/';
    set_report(&r, CLICK_STARTED, report);
    return r;
}

// The template names a placeholder that needs the columns in other units.
static bool wants_other_columns(Str t) {
    for (Str p : {click_placeholders[CHAR_COLUMN], click_placeholders[UTF16_COLUMN]})
        for (u64 i = 0; i + p.len <= t.len; i++)
            if (memcmp(t.data + i, p.data, p.len) == 0) return true;
    return false;
}

ClickResult run_click_command(Str command_template, const SearchFile *file, const SearchHit *hit,
                              const HitColumns *known_columns) {
    ClickResult r{};
    strbuf_set(&command_buffer, command_template);
    if (command_buffer.len == 0 || !file || !hit) return r;
    ClickedFile f{};
    strbuf_append(&f.path, file->folder.len, file->folder.data);
    strbuf_append(&f.path, file->name.len, file->name.data);
    f.folder = file->folder;
    f.name = file->name;
    set_name(&r.file, f.name);
    if (f.path.data) facts_of(strbuf_str(&f.path), f.name, &f.facts, f.head);
    // Columns the hit's text could not give come from the file, read only
    // when the template asks for them.
    HitColumns columns = known_columns ? *known_columns : HitColumns{};
    if (!columns.known && f.path.data && wants_other_columns(command_template)) {
        FileContents contents = os_read_entire_file(strbuf_str(&f.path));
        if (contents.data) columns = hit_columns_from_file(contents.data, contents.size, hit);
        os_free_file_contents(&contents);
    }
    DynArray args = array_make(sizeof(StrBuf), 8);
    click_command_args(strbuf_str(&command_buffer), file, hit, &args, &columns);
    // The program named first: the one that could not be started, if any.
    if (args.count > 0) set_name(&r.program, strbuf_str((StrBuf *)array_at(&args, sizeof(StrBuf), 0)));
    if (opener_would_run(&args)) {
        if (f.path.data) show_in_folder(&f, CLICK_SHOWN_IN_FOLDER, &r);
    } else if (!start_command(&args, file, hit, &columns, &r) && r.program.len && f.path.data) {
        // A command that names a program which is not there (an editor at a
        // path this machine does not have) still shows the file.
        fall_back(&f, &r);
    }
    free_command_args(&args);
    os_free(f.path.data);
    return r;
}

ClickResult run_checked_click(Str command_template, const SearchFile *file, const SearchHit *hit,
                              const HitColumns *known_columns) {
    if (!file || !hit || !command_template.len) return run_click_command(command_template, file, hit, known_columns);
    StrBuf path{};
    strbuf_append(&path, file->folder.len, file->folder.data);
    strbuf_append(&path, file->name.len, file->name.data);
    SearchHit moved = *hit;
    HitRecheck check = path.data ? hit_recheck_file(strbuf_str(&path), &moved) : HIT_AS_FOUND;
    os_free(path.data);
    if (check == HIT_FILE_GONE || check == HIT_GONE) {
        ClickResult r{};
        r.outcome = check == HIT_FILE_GONE ? CLICK_FILE_GONE : CLICK_HIT_GONE;
        set_name(&r.file, file->name);
        return r;
    }
    if (check != HIT_MOVED) return run_click_command(command_template, file, hit, known_columns);
    // The columns were the old line's; they are counted again from the file.
    ClickResult r = run_click_command(command_template, file, &moved, nullptr);
    r.moved_to_line = moved.line;
    return r;
}
