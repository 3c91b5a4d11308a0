// What each backend hands to the platform-neutral files of src/platform,
// which hold the rules both sides share (the window fit and the monitor
// choice, the executable's folder and name, the folder listings' entry
// points). Each function here is implemented once per platform; included
// only inside src/platform.
#pragma once

#include "platform/os.h"

// The running executable's full path with slashes, read on the first call
// and kept for the run; empty when the system does not say.
Str backend_exe_path(void);

// The window system's monitor list, built on first use and never rebuilt;
// *count gets its length.
Monitor **backend_monitors(u64 *count);
// The monitor nearest to the point (window_rules.h); null without monitors.
Monitor *nearest_monitor(i64 x, i64 y);
