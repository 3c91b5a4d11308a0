// The main loop's wait on Win32: the thread's message queue and an
// auto-reset event that other threads set to wake the interface, waited on
// together with MsgWaitForMultipleObjectsEx.
#include "platform/win32/win32_internal.h"

// Made on first use by whichever thread comes first (a static's
// initialisation is thread-safe); null when no event could be made, and the
// wait then only ends on input or time.
static HANDLE wake_event(void) {
    static const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event;
}

void os_wake_interface(void) {
    HANDLE event = wake_event();
    if (event) SetEvent(event);
}

u32 os_wait_for_input(u64 timeout_us) {
    HANDLE event = wake_event();
    // Whole milliseconds, rounded up: a wait cut short would only spin.
    u64 ms64 = (timeout_us + 999) / 1000;
    DWORD ms = ms64 >= INFINITE ? INFINITE - 1 : (DWORD)ms64;
    // MWMO_INPUTAVAILABLE: input already in the queue, seen or not, ends the
    // wait too, so nothing that arrived before the call is left lying.
    DWORD r = MsgWaitForMultipleObjectsEx(event ? 1 : 0, event ? &event : nullptr, ms, QS_ALLINPUT,
                                          MWMO_INPUTAVAILABLE);
    if (event && r == WAIT_OBJECT_0) return OS_WAIT_WAKE;
    if (r == WAIT_OBJECT_0 + (event ? 1 : 0)) return OS_WAIT_INPUT;
    return 0;
}
