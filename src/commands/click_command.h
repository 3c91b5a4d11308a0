// Click commands: the template of the clicked button expanded for one hit
// and started as a detached process. Interface thread only, after the frame
// that drew the hit, on copies of its records.
#pragma once

#include "core/buffers.h"
#include "search/shared.h"

// The runner's own buffer: the last command it expanded (also what tests
// read back). Nothing else writes it.
extern StrBuf command_buffer;

// Replaces each placeholder in buf by its value for the hit, walking once
// from the start; inserted text is never looked into again. With
// guard_leading_dash set, a file or folder value that would start buf and
// begins with "-" gets "./" in front, so that it cannot read as an option.
void expand_click_command(StrBuf *buf, const SearchFile *file, const SearchHit *hit, bool guard_leading_dash);

// The program and its arguments for a template: split first, then each
// argument expanded on its own, so a name with spaces or quotes stays
// inside the argument it was written in. Appends StrBufs to args; release
// with free_command_args.
void click_command_args(Str command_template, const SearchFile *file, const SearchHit *hit, DynArray *args);

// Expands the template for the hit and starts it. On Windows the expanded
// text is the command line; elsewhere the template is split into arguments
// first and the program is started without a shell. When the program cannot
// be started, the file goes to the desktop's default program instead and a
// status note says so.
void run_click_command(Str command_template, const SearchFile *file, const SearchHit *hit);

// What run_click_command starts things with (the os_ services; tests put
// recorders here).
struct ClickLaunchers {
    bool (*run_command)(Str command_line);
    bool (*run_argv)(const Str *args, u32 count);  // POSIX only
    void (*shell_open)(Str path);
};
extern ClickLaunchers click_launchers;
