// Portable mode: an executable whose name holds "portable" reads and writes
// none of its files. Decided once at start-up.
#pragma once

#include "core/base.h"

extern bool portable;
bool name_is_portable(Str exe_name);
