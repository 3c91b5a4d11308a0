// Click commands: the template of the clicked button expanded for one hit
// and started as a detached process. Interface thread only, after the frame
// that drew the hit, on copies of its records.
#pragma once

#include "core/buffers.h"
#include "commands/file_safety.h"
#include "commands/hit_columns.h"
#include "platform/os.h"
#include "search/shared.h"

// The runner's own buffer: the last command it expanded (also what tests
// read back). Nothing else writes it.
extern StrBuf command_buffer;

// Every placeholder a template may hold, "{trwx_row}" and its kin.
enum { CLICK_PLACEHOLDER_COUNT = 8 };
extern const Str click_placeholders[CLICK_PLACEHOLDER_COUNT];

// Replaces each placeholder in buf by its value for the hit, walking once
// from the start; inserted text is never looked into again. With
// guard_leading_dash set, a file or folder value that would start buf and
// begins with "-" gets "./" in front, so that it cannot read as an option.
// {trwx_char_column} and {trwx_utf16_column} take columns (the byte column
// when it is null or not known).
void expand_click_command(StrBuf *buf, const SearchFile *file, const SearchHit *hit, bool guard_leading_dash,
                          const HitColumns *columns = nullptr);

// The program and its arguments for a template: split first, then each
// argument expanded on its own, so a name with spaces or quotes stays
// inside the argument it was written in. Appends StrBufs to args; release
// with free_command_args.
void click_command_args(Str command_template, const SearchFile *file, const SearchHit *hit, DynArray *args,
                        const HitColumns *columns = nullptr);

// What a click did, for the interface to tell the user.
enum ClickOutcome : u8 {
    CLICK_NOTHING,          // an empty command, or no hit: nothing was started
    CLICK_STARTED,          // the command's program started
    CLICK_FELL_BACK,        // it could not be started; the file was shown the fallback's way
    CLICK_SHOWN_IN_FOLDER,  // the command handed a file that could run to the desktop's opener:
                            // its folder was shown instead
    CLICK_NOT_OPENED,       // nothing could show the file; failure says why
    CLICK_FILE_GONE,        // the hit's file is not there any more: nothing was started
    CLICK_HIT_GONE,         // no line of the file holds the hit's text any more: nothing was started
};
enum ClickFailure : u8 {
    CLICK_FAILURE_NONE,
    CLICK_NO_PROGRAM_FOR_TYPE,  // the desktop has no program for the file's type
    CLICK_OPENER_MISSING,       // the desktop's opener (xdg-open) is not installed
    CLICK_OPENER_FAILED,        // the opener ended with an error (exit_code)
    CLICK_FILE_MISSING,         // the opener found no such file
    CLICK_NOT_STARTED,          // the fallback's own program could not be started
};
enum { CLICK_NAME_CAP = 256 };
struct ClickName {
    u32 len;
    char data[CLICK_NAME_CAP];
};
static inline Str click_name_str(const ClickName *n) { return Str{n->len, n->data}; }
struct ClickResult {
    ClickOutcome outcome;
    ShowWay shown;             // how the file was shown, or was to be (all but STARTED and NOTHING)
    ClickFailure failure;      // for CLICK_NOT_OPENED
    bool program_not_started;  // the command's own program could not be started
    i32 exit_code;             // for CLICK_OPENER_FAILED
    ClickName program;         // the command's program, its file name only (cut to fit)
    ClickName opener;          // the program that was to show the file, for failures
    ClickName file;            // the clicked file's name (cut to fit)
    i32 moved_to_line;         // the file changed: the hit's text was found, and opened, at this line (0: not moved)
    // The desktop's opener still runs, watched: its word comes through this
    // watch (os_start_watch_poll) and settles the result (click_result_settle).
    u64 watch;
    ClickOutcome done;         // the outcome should the watched opener succeed
};

// The watched opener's word, now come: the result as it would have been had
// the opener ended before the click returned.
void click_result_settle(ClickResult *r, OsStartReport report);

// Escape's opening of a folder (the settings' folder) by the desktop, as a
// result the click notes can tell: the opener's failure, now or later.
ClickResult folder_open_result(Str folder, OsStartReport report);

// Expands the template for the hit and starts it. On Windows the expanded
// text is the command line; elsewhere the template is split into arguments
// first and the program is started without a shell. A file is never run:
// when the program cannot be started the file is shown instead (Notepad on
// Windows; on POSIX the desktop's opener, or the file's folder when the file
// could run), and a command that hands such a file to the desktop's opener
// shows its folder instead. The desktop opener's failure is told: at once
// when it came already, else through r.watch while the opener still runs.
// known_columns: the columns the interface took from the hit's text, or
// null; what is not known there is counted from the file when the template
// asks for it.
ClickResult run_click_command(Str command_template, const SearchFile *file, const SearchHit *hit,
                              const HitColumns *known_columns = nullptr);

// The interface's click: the hit checked against its file as it is now
// (commands/hit_recheck.h) before run_click_command: a file gone or a hit
// gone starts nothing, a hit whose text moved opens at the line that holds
// it now (moved_to_line).
ClickResult run_checked_click(Str command_template, const SearchFile *file, const SearchHit *hit,
                              const HitColumns *known_columns = nullptr);

// What run_click_command starts things with (the os_ services; tests put
// recorders here).
struct ClickLaunchers {
    bool (*run_command)(Str command_line);
    bool (*run_argv)(const Str *args, u32 count);                                   // POSIX only
    OsStartReport (*run_argv_report)(const Str *args, u32 count, u32 watch_ms);     // POSIX only, watched
    OsStartReport (*open_path)(Str path);
};
extern ClickLaunchers click_launchers;
