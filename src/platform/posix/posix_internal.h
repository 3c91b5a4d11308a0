// Helpers shared by the POSIX implementations of the os_ services.
#pragma once

#include "core/base.h"

// Longest path handed to a system call, NUL included; a longer path behaves
// like a missing one.
enum { POSIX_PATH_MAX = 4096 };

// Copies a Str into a NUL-terminated buffer of POSIX_PATH_MAX bytes, with
// backslashes kept (they are ordinary bytes in Linux names). False when the
// text is empty, too long, or holds a NUL.
bool posix_path(Str path, char *out);
