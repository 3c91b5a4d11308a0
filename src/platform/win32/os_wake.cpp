// Waking the interface thread from any other thread on Win32: an auto-reset
// event that the main loop's wait (os_wait.cpp) waits on beside the
// thread's message queue, as the POSIX side's eventfd (posix/os_wake.cpp).
#include "platform/win32/win32_internal.h"

// Made on first use by whichever thread comes first (a static's
// initialisation is thread-safe); null when no event could be made, and the
// wait then only ends on input or time.
HANDLE win32_wake_event(void) {
    static const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event;
}

void os_wake_interface(void) {
    HANDLE event = win32_wake_event();
    if (event) SetEvent(event);
}
