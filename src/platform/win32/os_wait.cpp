// The main loop's wait on Win32: the thread's message queue and the event
// that other threads set to wake the interface (os_wake.cpp), waited on
// together with MsgWaitForMultipleObjectsEx.
#include "platform/win32/win32_internal.h"

u32 os_wait_for_input(u64 timeout_us) {
    HANDLE event = win32_wake_event();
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
