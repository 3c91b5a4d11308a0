// Helpers shared by the POSIX implementations of the os_ services.
#pragma once

#include <time.h>

#include "core/base.h"

// Longest path handed to a system call, NUL included; a longer path behaves
// like a missing one.
enum { POSIX_PATH_MAX = 4096 };

// Copies a Str into a NUL-terminated buffer of POSIX_PATH_MAX bytes, with
// backslashes kept (they are ordinary bytes in Linux names). False when the
// text is empty, too long, or holds a NUL.
bool posix_path(Str path, char *out);

// Opens path (no NUL inside) with open's flags. A path of POSIX_PATH_MAX
// bytes or more is opened in steps, each folder relative to the one before,
// so any depth can be reached; -1 when it cannot be opened.
int posix_open(Str path, int flags);
// stat (links followed) by the same rule; false when it fails.
struct stat;
bool posix_stat(Str path, struct stat *st);

// The CLOCK_MONOTONIC time ms milliseconds from now, for timed waits on
// condition variables set to that clock.
struct timespec posix_deadline_ms(u32 ms);

// The eventfd os_wake_interface writes to, made on first use; the window
// system's wait polls it. -1 when none could be made.
int posix_wake_fd(void);
