// The life of the interface thread: start-up in order, then the paced main
// loop until the window closes. The process entry calls os_init, then this.
#pragma once

#include "platform/os.h"

// The process exit code: 1 when start-up fails, 0 after the window closed.
i32 main_init(void);
// The paced loop over an open window, one frame at most per period (the
// primary monitor's refresh, at least 30 Hz); 0 once the window is gone.
i32 run_main_loop(Window *window, i32 frame_period_us);
