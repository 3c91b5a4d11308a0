// The window procedure: window messages become InputEvent records handed to
// the one registered callback; the Window record follows moves, resizes, DPI
// and focus, and is torn down once on close. Interface thread only.
#include "platform/win32/win32_internal.h"

#include <shellapi.h>

static SurrogateJoiner typed_text;
static ClickMemory click_memory[3];  // left, middle, right

void os_set_event_callback(InputEventCallback callback) { win32.callback = callback; }

i32 os_pump_messages(void) {
    i32 count = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        count++;
    }
    return count;
}

static void report(InputEvent *e) {
    if (win32.callback) win32.callback(e);
}

static void cursor_position(InputEvent *e) {
    POINT p{0, 0};
    GetCursorPos(&p);
    e->x = p.x;
    e->y = p.y;
}

static void teardown(Window *w) {
    if (!(w->flags & WINDOW_ALIVE)) return;
    w->flags &= (u16)~WINDOW_ALIVE;
    HWND hwnd = (HWND)(uintptr_t)w->handle;
    if (w->pixel_buffer.pixels) os_free(w->pixel_buffer.pixels);
    w->pixel_buffer = PixelBuffer{};
    w->flags &= (u16)~WINDOW_HAS_BUFFER;
    ReleaseDC(hwnd, (HDC)(uintptr_t)w->device_context);
    DestroyWindow(hwnd);
    InputEvent e{};
    e.type = EVENT_CLOSED;
    e.window = w;
    report(&e);
    for (u32 i = 0; i < win32.window_count; i++)
        if (win32.windows[i] == w) win32.windows[i] = nullptr;
}

static void resize_buffer(Window *w) {
    if (!(w->flags & WINDOW_HAS_BUFFER)) return;
    PixelBuffer *b = &w->pixel_buffer;
    u64 need = pixel_capacity_for(w->client_width, w->client_height);
    if (b->capacity < need) {
        u32 *pixels = (u32 *)os_realloc(b->pixels, need);
        if (!pixels) {
            // The old, smaller block stays; a buffer of no size is drawn
            // into by nobody until a later resize fits.
            b->width = 0;
            b->height = 0;
            return;
        }
        b->pixels = pixels;
        b->capacity = need;
    }
    b->width = w->client_width;
    b->height = w->client_height;
}

static void drop_files(Window *w, HDROP drop) {
    POINT p{0, 0};
    DragQueryPoint(drop, &p);
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    u64 size = 1;
    for (UINT i = 0; i < count; i++) size += 4 * (u64)DragQueryFileW(drop, i, nullptr, 0) + 4;
    char *block = (char *)os_alloc(size);
    if (block) {
        u64 used = 0;
        wchar_t wide[2048 + 1];
        char utf8[1025];
        for (UINT i = 0; i < count; i++) {
            UINT units = DragQueryFileW(drop, i, wide, 2048 + 1);
            i32 n = units ? win32_to_utf8(wide, (i32)units, utf8, 1024) : 0;
            for (i32 k = 0; k < n; k++)
                if (utf8[k] == '\\') utf8[k] = '/';
            if (used + (u64)n + 1 >= size) break;
            memcpy(block + used, utf8, (u64)n);
            used += (u64)n;
            block[used++] = 0;
        }
        block[used] = 0;
        InputEvent e{};
        e.type = EVENT_FILES_DROPPED;
        e.window = w;
        e.x = p.x;
        e.y = p.y;
        e.paths = block;
        e.path_count = count;
        report(&e);
        os_free(block);
    }
    DragFinish(drop);
}

static u16 button_key(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: return KEY_MOUSE_LEFT;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return KEY_MOUSE_MIDDLE;
    default: return KEY_MOUSE_RIGHT;
    }
}

LRESULT CALLBACK win32_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window *w = (Window *)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
    if (!w) return DefWindowProcW(hwnd, message, wparam, lparam);
    InputEvent e{};
    e.window = w;
    switch (message) {
    case WM_MOUSEMOVE: {
        e.type = EVENT_POINTER;
        cursor_position(&e);
        bool entered = !(w->mouse_flags & 1);
        if (entered) {
            w->mouse_flags |= 1;
            e.pointer_flags = POINTER_ENTERED;
        }
        report(&e);
        if (entered) {
            TRACKMOUSEEVENT track;
            memset(&track, 0, sizeof(track));
            track.cbSize = sizeof(track);
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = hwnd;
            TrackMouseEvent(&track);
        }
        break;
    }
    case WM_MOUSELEAVE:
        w->mouse_flags &= (u8)~1;
        e.type = EVENT_POINTER;
        cursor_position(&e);
        e.pointer_flags = POINTER_LEFT;
        report(&e);
        break;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        SetCapture(hwnd);
        u16 key = button_key(message);
        i32 cx = (i32)(i16)LOWORD(lparam), cy = (i32)(i16)HIWORD(lparam);
        DoubleClickLimits limits{GetDoubleClickTime(), GetSystemMetrics(SM_CXDOUBLECLK),
                                 GetSystemMetrics(SM_CYDOUBLECLK)};
        e.double_click =
            click_memory_press(&click_memory[key - KEY_MOUSE_LEFT], (u32)GetMessageTime(), cx, cy, limits);
        e.type = EVENT_MOUSE_BUTTON;
        e.action = ACTION_PRESSED;
        e.key = key;
        cursor_position(&e);
        report(&e);
        break;
    }
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
        ReleaseCapture();
        e.type = EVENT_MOUSE_BUTTON;
        e.action = ACTION_RELEASED;
        e.key = button_key(message);
        cursor_position(&e);
        report(&e);
        break;
    case WM_MOUSEWHEEL: {
        e.type = EVENT_WHEEL;
        cursor_position(&e);
        // The sign of the rotation, whatever the step: a high-resolution
        // wheel's small steps scroll the right way too.
        i32 delta = GET_WHEEL_DELTA_WPARAM(wparam);
        e.wheel = delta >= 0 ? 1 : -1;
        report(&e);
        break;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        e.type = EVENT_KEY;
        e.action = !down ? ACTION_RELEASED : (lparam & (1 << 30)) ? ACTION_REPEATED : ACTION_PRESSED;
        e.key = (u16)wparam;
        report(&e);
        // Alt alone must not put the window into menu mode.
        if (wparam == VK_MENU) return 0;
        break;
    }
    case WM_SYSCHAR:
        // Alt+C, +W, +R and +I flip the search modes (the interface acts on
        // their key): without a menu the system would only beep at them.
        switch (wparam | 0x20) {
        case 'c': case 'w': case 'r': case 'i': return 0;
        default: break;
        }
        break;
    case WM_CHAR: {
        if (wparam == 8) break;
        u32 unit = wparam == 13 ? 10 : (u32)wparam;
        u32 code_point = 0;
        if (!surrogate_join(&typed_text, unit, &code_point)) break;
        e.type = EVENT_CHARACTER;
        e.character = code_point;
        report(&e);
        break;
    }
    case WM_MOVE:
        // A minimized window is moved to (-32000, -32000) and sized to
        // nothing: that is no place for the interface to remember or draw
        // at, so nothing is reported until it is restored.
        if (!(w->flags & WINDOW_ALIVE) || IsIconic(hwnd)) break;
        win32_update_window_rects(w);
        e.type = EVENT_MOVED;
        e.x = LOWORD(lparam);
        e.y = HIWORD(lparam);
        report(&e);
        break;
    case WM_SIZE:
        if (!(w->flags & WINDOW_ALIVE) || wparam == SIZE_MINIMIZED) break;
        win32_update_window_rects(w);
        resize_buffer(w);
        e.type = EVENT_RESIZED;
        e.width = LOWORD(lparam);
        e.height = HIWORD(lparam);
        report(&e);
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (message == WM_SETFOCUS) w->flags |= WINDOW_FOCUSED;
        else w->flags &= (u16)~WINDOW_FOCUSED;
        e.type = EVENT_FOCUS;
        e.focused = message == WM_SETFOCUS;
        report(&e);
        break;
    case WM_DROPFILES:
        drop_files(w, (HDROP)wparam);
        return 0;
    case WM_CLOSE:
    case WM_DESTROY:
        if (w->flags & WINDOW_ALIVE) {
            teardown(w);
            return 0;
        }
        break;
    case WM_PAINT:
        e.type = EVENT_PAINT;
        report(&e);
        break;
    case WM_DPICHANGED: {
        u32 old_dpi = (u32)w->dpi;
        w->dpi = LOWORD(wparam);
        w->scale = dpi_scale_factor(w->dpi);
        const RECT *r = (const RECT *)lparam;
        e.type = EVENT_DPI_CHANGED;
        e.old_dpi = old_dpi;
        e.new_dpi = (u32)w->dpi;
        e.x = r->left;
        e.y = r->top;
        e.width = r->right - r->left;
        e.height = r->bottom - r->top;
        report(&e);
        return 0;
    }
    default: break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}
