// The auto-reset event on Win32: an event object whose handle sits in the
// storage.
#include "platform/win32/win32_internal.h"

static_assert(sizeof(HANDLE) <= sizeof(OsEvent::storage), "OsEvent too small");

void os_event_init(OsEvent *event) {
    HANDLE h = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // auto-reset, not signalled
    memcpy(event->storage, &h, sizeof(h));
}

static HANDLE event_handle(OsEvent *event) {
    HANDLE h;
    memcpy(&h, event->storage, sizeof(h));
    return h;
}

void os_event_signal(OsEvent *event) {
    HANDLE h = event_handle(event);
    if (h) SetEvent(h);
}

bool os_event_wait_ms(OsEvent *event, u32 ms) {
    HANDLE h = event_handle(event);
    if (!h) {
        // No event could be made: the wait is the plain sleep it bounds.
        Sleep(ms);
        return false;
    }
    return WaitForSingleObject(h, ms) == WAIT_OBJECT_0;
}
