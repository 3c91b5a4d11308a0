// The command-line reader: an optional folder (in double quotes, or without
// them up to the next blank; a relative one is taken against the current
// folder), then "-" and the query. Start-up only (before the search thread starts); what it finds
// replaces the fields' contents.
#pragma once

#include "core/base.h"

// Reads the process's command line (os_command_line).
void read_command_line(void);
// Reads one command-line text, the program's own token first.
void read_command_line(Str line);
