// The one command-line text the command-line reader expects, rebuilt from
// the arguments the shell already split (POSIX has no single command line).
#pragma once

#include "core/buffers.h"

// raw: the arguments, each followed by a NUL, as /proc/self/cmdline holds
// them (a last argument without its NUL counts too). out becomes: the
// program in double quotes; then, if the first argument does not start with
// "-", that argument in double quotes as the path; then, from the first
// argument starting with "-" on, every argument joined by single spaces as
// the query. Double quotes inside the program or the path, which the reader
// cannot take, become spaces (the path clean-up would make them spaces
// anyway). Trailing spaces are removed.
void command_line_from_args(Str raw, StrBuf *out);
