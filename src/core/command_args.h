// Splitting a command line into a program and its arguments, the way click
// commands and os_run_command lines are written. Pure text work; any thread.
#pragma once

#include "core/buffers.h"

// Appends one StrBuf per argument to args (a DynArray of StrBuf). Whitespace
// separates arguments; a double-quoted run, which may hold whitespace, is
// part of one argument and loses its quotes ("" alone is an empty
// argument); every other byte, the backslash included, stands for itself.
// An unclosed quote runs to the end of the line.
void split_command_line(Str line, DynArray *args);
// Releases the arguments' texts and the array.
void free_command_args(DynArray *args);
