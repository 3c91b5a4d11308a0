// Portable mode: an executable whose name holds "portable" reads and writes
// none of its files. Decided once at start-up, read by every saver.
#pragma once

#include "core/base.h"

extern bool portable;
// True when some 8 bytes of the name equal "portable" ignoring ASCII case.
bool name_is_portable(Str exe_name);
// Start-up, step 3: portable from the running executable's file name.
void decide_portable(void);
