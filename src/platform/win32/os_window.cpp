// os_init, the monitor list, the program's window (creation, moving), the
// cursor table and showing the pixel buffer on Win32; the monitor choice and
// the fit into a work area are window_rules'. Interface thread only.
#include "platform/win32/win32_internal.h"

#include <shellapi.h>

Win32State win32;

// GetProcAddress gives a generic function pointer; the detour through
// void(*)(void) says the cast is meant.
template <typename Fn>
static Fn lookup(HMODULE module, const char *name) {
    if (!module) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(GetProcAddress(module, name)));
}

void os_init(void) {
    if (win32.initialised) return;
    win32.initialised = true;
    win32_timer_init();
    win32.gdi32 = LoadLibraryA("Gdi32.dll");
    win32.shcore = LoadLibraryA("Shcore.dll");
    win32.user32 = LoadLibraryA("User32.dll");
    win32.get_device_caps = lookup<GetDeviceCapsFn>(win32.gdi32, "GetDeviceCaps");
    win32.get_dpi_for_monitor = lookup<GetDpiForMonitorFn>(win32.shcore, "GetDpiForMonitor");
    win32.set_process_dpi_awareness_context =
        lookup<SetProcessDpiAwarenessContextFn>(win32.user32, "SetProcessDpiAwarenessContext");
    win32.set_process_dpi_aware = lookup<SetProcessDPIAwareFn>(win32.user32, "SetProcessDPIAware");
    win32.get_dpi_for_window = lookup<GetDpiForWindowFn>(win32.user32, "GetDpiForWindow");
    win32.adjust_window_rect_ex_for_dpi = lookup<AdjustWindowRectExForDpiFn>(win32.user32, "AdjustWindowRectExForDpi");
    // Per-monitor aware, version 2; system-wide aware where that is missing.
    bool aware = win32.set_process_dpi_awareness_context &&
                 win32.set_process_dpi_awareness_context((HANDLE)(intptr_t)-4);
    if (!aware && win32.set_process_dpi_aware) win32.set_process_dpi_aware();
}

// ---- Monitors -------------------------------------------------------------

static BOOL CALLBACK add_monitor(HMONITOR handle, HDC, LPRECT rect, LPARAM) {
    Monitor *m = (Monitor *)os_alloc_zeroed(sizeof(Monitor));
    if (!m) return TRUE;
    if (win32.monitor_count == win32.monitor_cap) {
        u32 cap = win32.monitor_cap ? win32.monitor_cap * 2 : 8;
        Monitor **list = (Monitor **)os_realloc(win32.monitors, cap * sizeof(Monitor *));
        if (!list) {
            os_free(m);
            return TRUE;
        }
        win32.monitors = list;
        win32.monitor_cap = cap;
    }
    win32.monitors[win32.monitor_count++] = m;
    m->handle = (u64)(uintptr_t)handle;
    m->x = rect->left;
    m->y = rect->top;

    UINT dpi_x = 0, dpi_y = 0;
    if (win32.get_dpi_for_monitor && win32.get_dpi_for_monitor(handle, 0 /* effective */, &dpi_x, &dpi_y) == S_OK &&
        dpi_x)
        m->dpi = (i32)dpi_x;
    else
        m->dpi = 96;
    m->scale = dpi_scale_factor(m->dpi);

    MONITORINFOEXW info;
    memset(&info, 0, sizeof(info));
    info.cbSize = sizeof(info);
    bool have_info = GetMonitorInfoW(handle, &info) != 0;
    if (have_info) {
        if (info.dwFlags & MONITORINFOF_PRIMARY) m->flags |= MONITOR_PRIMARY;
        m->work_x = info.rcWork.left;
        m->work_y = info.rcWork.top;
        m->work_width = info.rcWork.right - info.rcWork.left;
        m->work_height = info.rcWork.bottom - info.rcWork.top;
        u64 len = 0;
        char *name = win32_heap_utf8(info.szDevice, -1, 0, &len);
        if (name) m->name = Str{len, name};
        DEVMODEW mode;
        memset(&mode, 0, sizeof(mode));
        mode.dmSize = sizeof(mode);
        if (EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode)) {
            m->width = mode.dmPelsWidth;
            m->height = mode.dmPelsHeight;
            m->refresh_rate = (i32)mode.dmDisplayFrequency;
        }
    }
    if (m->refresh_rate < 2) m->refresh_rate = 60;
    if (m->width < 1 || m->height < 1) {
        m->width = rect->right - rect->left;
        m->height = rect->bottom - rect->top;
    }
    if (!have_info) {
        m->work_x = m->x;
        m->work_y = m->y;
        m->work_width = m->width;
        m->work_height = m->height;
    }
    return TRUE;
}

static void build_monitors(void) {
    if (win32.monitors_built) return;
    win32.monitors_built = true;
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, 0);
}

Monitor **backend_monitors(u64 *count) {
    build_monitors();
    *count = win32.monitor_count;
    return win32.monitors;
}

// ---- The window -----------------------------------------------------------

static void adjust_rect(RECT *r, DWORD style, DWORD ex_style, i32 dpi) {
    if (win32.adjust_window_rect_ex_for_dpi)
        win32.adjust_window_rect_ex_for_dpi(r, style, FALSE, ex_style, (UINT)dpi);
    else
        AdjustWindowRectEx(r, style, FALSE, ex_style);
}

void win32_update_window_rects(Window *window) {
    HWND hwnd = (HWND)(uintptr_t)window->handle;
    RECT r;
    if (GetWindowRect(hwnd, &r)) {
        window->x = r.left;
        window->y = r.top;
        window->width = r.right - r.left;
        window->height = r.bottom - r.top;
    }
    if (GetClientRect(hwnd, &r)) {
        window->client_width = r.right - r.left;
        window->client_height = r.bottom - r.top;
    }
    POINT origin{0, 0};
    if (ClientToScreen(hwnd, &origin)) {
        window->client_x = origin.x;
        window->client_y = origin.y;
    }
}

static void add_window(Window *window) {
    for (u32 i = 0; i < win32.window_count; i++) {
        if (!win32.windows[i]) {
            win32.windows[i] = window;
            return;
        }
    }
    if (win32.window_count == win32.window_cap) {
        u32 cap = win32.window_cap ? win32.window_cap * 2 : 8;
        Window **list = (Window **)os_realloc(win32.windows, cap * sizeof(Window *));
        if (!list) return;
        win32.windows = list;
        win32.window_cap = cap;
    }
    win32.windows[win32.window_count++] = window;
}

void os_set_window_title(Window *window, Str title) {
    if (!window || !window->handle) return;
    wchar_t wide[512 + 1];
    // A title too long for the buffer is cut: the title bar shows its start.
    if (title.len > 512) title.len = 512;
    if (!win32_to_wide(title, wide, 512)) wide[0] = 0;
    SetWindowTextW((HWND)window->handle, wide);
}

Window *os_create_window(i32 x, i32 y, i32 width, i32 height, u32 clear_colour, Str title, u32 flags) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!win32.class_registered) {
        WNDCLASSEXW wc;
        memset(&wc, 0, sizeof(wc));
        wc.cbSize = sizeof(wc);
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
        wc.lpfnWndProc = win32_window_proc;
        wc.hInstance = instance;
        wc.hbrBackground = CreateSolidBrush(RGB((clear_colour >> 16) & 0xFF, (clear_colour >> 8) & 0xFF, clear_colour & 0xFF));
        // The exe's icon in the sizes the title bar and the task bar ask
        // for; none when the module carries no icon (the unit tests' may).
        wc.hIcon = (HICON)LoadImageW(instance, MAKEINTRESOURCEW(WIN32_ICON_ID), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                     GetSystemMetrics(SM_CYICON), LR_SHARED);
        wc.hIconSm = (HICON)LoadImageW(instance, MAKEINTRESOURCEW(WIN32_ICON_ID), IMAGE_ICON,
                                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED);
        wc.lpszClassName = WIN32_WINDOW_CLASS;
        if (!RegisterClassExW(&wc)) return nullptr;
        win32.class_registered = true;
    }
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE;
    DWORD ex_style = 0;
    Monitor *monitor = os_monitor_at(x, y);
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    i64 left = x, top = y;
    if (is_default_position(x) || is_default_position(y)) {
        left = 0, top = 0;
        if (monitor) {
            left = monitor->work_x + monitor->work_width / 2 - width / 2;
            top = monitor->work_y + monitor->work_height / 2 - height / 2;
        }
    }
    RECT r{(LONG)left, (LONG)top, (LONG)(left + width), (LONG)(top + height)};
    adjust_rect(&r, style, ex_style, monitor ? monitor->dpi : 96);

    wchar_t wide_title[512 + 1];
    win32_to_wide(title, wide_title, 512);
    HWND hwnd = CreateWindowExW(ex_style, WIN32_WINDOW_CLASS, wide_title, style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    if (!hwnd) return nullptr;

    Window *window = (Window *)os_alloc_zeroed(sizeof(Window));
    if (!window) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    window->handle = (u64)(uintptr_t)hwnd;
    HDC dc = GetDC(hwnd);
    window->device_context = (u64)(uintptr_t)dc;
    window->dpi = 96;
    window->scale = 1.0f;
    window->flags = WINDOW_ALIVE | WINDOW_FOCUSED;
    window->style = style;
    window->ex_style = ex_style;
    add_window(window);

    UINT dpi = win32.get_dpi_for_window ? win32.get_dpi_for_window(hwnd) : 0;
    if (!dpi && win32.get_device_caps && dc) dpi = (UINT)win32.get_device_caps(dc, LOGPIXELSX);
    window->dpi = dpi ? (i32)dpi : 96;
    window->scale = dpi_scale_factor(window->dpi);

    win32_update_window_rects(window);
    DragAcceptFiles(hwnd, TRUE);

    if (flags & WINDOW_FLAG_SOFTWARE_BUFFER) {
        PixelBuffer *b = &window->pixel_buffer;
        u64 capacity = pixel_capacity_for(window->client_width, window->client_height);
        b->pixels = (u32 *)os_alloc(capacity);
        if (b->pixels) {
            b->capacity = capacity;
            b->width = window->client_width;
            b->height = window->client_height;
            for (u64 i = 0; i < capacity / 4; i++) b->pixels[i] = clear_colour;
            window->flags |= WINDOW_HAS_BUFFER;
        }
    }
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, (LONG_PTR)window);
    return window;
}

// The whole window's rectangle for a client rectangle, with the DPI of the
// monitor nearest the client rectangle's centre.
static RECT client_to_window_rect(Window *window, i64 x, i64 y, i64 width, i64 height) {
    Monitor *m = nearest_monitor(x + width / 2, y + height / 2);
    RECT r{(LONG)x, (LONG)y, (LONG)(x + width), (LONG)(y + height)};
    adjust_rect(&r, window->style, window->ex_style, m ? m->dpi : 96);
    return r;
}

// The executable's icon resource is the window's (the class names it).
void os_set_window_icon(Window *window, const u32 *icons, u64 count) {
    (void)window;
    (void)icons;
    (void)count;
}

void os_move_window(Window *window, i64 x, i64 y, i64 width, i64 height, bool client_area) {
    if (!window || !(window->flags & WINDOW_ALIVE)) return;
    RECT r{(LONG)x, (LONG)y, (LONG)(x + width), (LONG)(y + height)};
    if (client_area) r = client_to_window_rect(window, x, y, width, height);
    MoveWindow((HWND)(uintptr_t)window->handle, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
}

void os_set_cursor(i32 index) {
    if (!win32.cursors_loaded) {
        win32.cursors_loaded = true;
        static const LPCWSTR ids[13] = {nullptr,   IDC_ARROW,  IDC_HAND,   IDC_WAIT,     IDC_IBEAM,
                                        IDC_CROSS, IDC_NO,     IDC_HELP,   IDC_SIZEALL,  IDC_SIZEWE,
                                        IDC_SIZENS, IDC_SIZENWSE, IDC_SIZENESW};
        for (int i = 1; i < 13; i++) win32.cursors[i] = LoadCursorW(nullptr, ids[i]);
    }
    if (index >= 1 && index <= 12 && win32.cursors[index]) SetCursor(win32.cursors[index]);
}

void os_present_window(Window *window) {
    if (!window || !(window->flags & WINDOW_ALIVE) || !(window->flags & WINDOW_HAS_BUFFER)) return;
    PixelBuffer *b = &window->pixel_buffer;
    if (!b->pixels || b->width <= 0 || b->height <= 0) return;
    BITMAPINFO info;
    memset(&info, 0, sizeof(info));
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = (LONG)b->width;
    info.bmiHeader.biHeight = -(LONG)b->height;  // rows top to bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits((HDC)(uintptr_t)window->device_context, 0, 0, (int)b->width, (int)b->height, 0, 0, (int)b->width,
                  (int)b->height, b->pixels, &info, DIB_RGB_COLORS, SRCCOPY);
}
