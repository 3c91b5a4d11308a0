// The command-line reader: an optional folder (in double quotes, or without
// them as the longest run of blank-separated pieces that names an existing
// folder; a relative one is taken against the current folder), then "-" and
// the query, or the query in quotes ("-two words"). Start-up only (before
// the search thread starts); what it finds replaces the fields' contents.
#pragma once

#include "core/base.h"

// Reads the process's command line (os_command_line).
void read_command_line(void);
// Reads one command-line text, the program's own token first.
void read_command_line(Str line);
// The same, asking folder_exists whether an unquoted run names a folder.
void read_command_line(Str line, bool (*folder_exists)(Str path));
