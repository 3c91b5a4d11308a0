// Helpers and state shared by the Win32 implementations of the os_ services:
// UTF-8 <-> UTF-16 conversion into the fixed path buffers, the timer, and the
// window layer's program-wide state. Only src/platform/win32 includes this.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "core/dpi.h"
#include "platform/backend.h"
#include "platform/os.h"
#include "platform/window_rules.h"

// Paths go to the system in buffers of this many UTF-16 units plus the NUL;
// a longer path behaves like a missing one.
enum { WIN32_PATH_UNITS = 1024 };

// UTF-8 to UTF-16 into out[max_units + 1], NUL-terminated. False (out empty)
// when the text is empty, holds a NUL byte, or does not fit.
bool win32_to_wide(Str text, wchar_t *out, i32 max_units);
static inline bool win32_wide_path(Str path, wchar_t *out) { return win32_to_wide(path, out, WIN32_PATH_UNITS); }

// A path for the calls that reach into a searched tree: in small when it
// fits, else on the heap in the long form ("\\?\C:\..." or
// "\\?\UNC\server\share\...", separators as backslashes, repeated ones
// merged), which the system takes at any length; only a full path has that
// form. text is null when the path cannot be given.
struct Win32Path {
    wchar_t small[WIN32_PATH_UNITS + 1];
    wchar_t *text = nullptr;
    Win32Path() = default;
    Win32Path(const Win32Path &) = delete;
    Win32Path &operator=(const Win32Path &) = delete;
    ~Win32Path();
};
bool win32_long_path(Str path, Win32Path *out);

// UTF-16 (units, or -1 for NUL-terminated) to UTF-8 into out[max_bytes + 1],
// NUL-terminated. Returns the byte count; 0 (out empty) when it does not fit.
i32 win32_to_utf8(const wchar_t *text, i32 units, char *out, i32 max_bytes);

// UTF-16 to UTF-8 in a fresh process-heap block with `spare` bytes to spare
// after the NUL. Null when the conversion or the allocation fails.
char *win32_heap_utf8(const wchar_t *text, i32 units, u64 spare, u64 *out_len);

// The performance counter's frequency, read by os_init (or on first need).
void win32_timer_init(void);

// Functions looked up by os_init; each may be null.
typedef int(WINAPI *GetDeviceCapsFn)(HDC, int);
typedef HRESULT(WINAPI *GetDpiForMonitorFn)(HMONITOR, int, UINT *, UINT *);
typedef BOOL(WINAPI *SetProcessDpiAwarenessContextFn)(HANDLE);
typedef BOOL(WINAPI *SetProcessDPIAwareFn)(void);
typedef UINT(WINAPI *GetDpiForWindowFn)(HWND);
typedef BOOL(WINAPI *AdjustWindowRectExForDpiFn)(RECT *, DWORD, BOOL, DWORD, UINT);

struct Win32State {
    HMODULE gdi32, shcore, user32;
    GetDeviceCapsFn get_device_caps;
    GetDpiForMonitorFn get_dpi_for_monitor;
    SetProcessDpiAwarenessContextFn set_process_dpi_awareness_context;
    SetProcessDPIAwareFn set_process_dpi_aware;
    GetDpiForWindowFn get_dpi_for_window;
    AdjustWindowRectExForDpiFn adjust_window_rect_ex_for_dpi;
    bool initialised;

    Monitor **monitors;
    u32 monitor_count, monitor_cap;
    bool monitors_built;

    Window **windows;
    u32 window_count, window_cap;

    InputEventCallback callback;
    HCURSOR cursors[13];
    bool cursors_loaded;
    bool class_registered;
};
extern Win32State win32;

// The program's window class, and the id of the exe's icon in its resources
// (packaging/windows/trawlix.rc.in), which the class carries.
#define WIN32_WINDOW_CLASS L"trawlix_window"
enum { WIN32_ICON_ID = 1 };

// The auto-reset event os_wake_interface sets, made on first use; the main
// loop's wait (os_wait.cpp) waits on it. Null when none could be made.
HANDLE win32_wake_event(void);

LRESULT CALLBACK win32_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Window rectangle, client size and client origin from the system.
void win32_update_window_rects(Window *window);
