// The program's top-level window on X11: creation with its title, close
// protocol, position hints and frame extents; the pixel buffer (MIT-SHM when
// the server offers it) and presenting it; moving, the cursor and the
// teardown. The fit into a work area is window_rules'.
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include "platform/x11/x11_internal.h"

Window *x11_find_window(XWindow xid) {
    Window **list = (Window **)x11.windows.items;
    for (i64 i = 0; i < x11.windows.count; i++) {
        Window *w = list[i];
        if (w && w->native && ((X11Window *)w->native)->xid == xid) return w;
    }
    return nullptr;
}

void x11_read_frame_extents(Window *window) {
    X11Window *xw = (X11Window *)window->native;
    xw->frame_left = xw->frame_right = xw->frame_top = xw->frame_bottom = 0;
    Atom type;
    int format;
    u8 *data;
    u64 len;
    if (!x11_read_property(xw->xid, x11.atoms.net_frame_extents, &type, &format, &data, &len)) return;
    if (format == 32 && len >= 4 * sizeof(long)) {
        long *v = (long *)data;
        xw->frame_left = v[0];
        xw->frame_right = v[1];
        xw->frame_top = v[2];
        xw->frame_bottom = v[3];
    }
    os_free(data);
}

static void derive_outer_rect(Window *window) {
    X11Window *xw = (X11Window *)window->native;
    window->x = window->client_x - xw->frame_left;
    window->y = window->client_y - xw->frame_top;
    window->width = window->client_width + xw->frame_left + xw->frame_right;
    window->height = window->client_height + xw->frame_top + xw->frame_bottom;
}

void x11_refresh_geometry(Window *window) {
    X11Window *xw = (X11Window *)window->native;
    XWindow root_return, child;
    int gx, gy, rx, ry;
    unsigned int gw, gh, border, depth;
    if (XGetGeometry(x11.display, xw->xid, &root_return, &gx, &gy, &gw, &gh, &border, &depth)) {
        window->client_width = gw;
        window->client_height = gh;
    }
    if (XTranslateCoordinates(x11.display, xw->xid, x11.root, 0, 0, &rx, &ry, &child)) {
        window->client_x = rx;
        window->client_y = ry;
    }
    derive_outer_rect(window);
}

// ---- Pixel buffer ---------------------------------------------------------

static bool shm_failed;
static int trap_shm_error(Display *, XErrorEvent *) {
    shm_failed = true;
    return 0;
}

static void free_buffer_memory(Window *window) {
    X11Window *xw = (X11Window *)window->native;
    if (xw->image) {
        xw->image->data = nullptr;  // the pixels are not the image's to free
        XDestroyImage(xw->image);
        xw->image = nullptr;
    }
    if (xw->shm.shmaddr) {
        XShmDetach(x11.display, &xw->shm);
        XSync(x11.display, False);
        shmdt(xw->shm.shmaddr);
        xw->shm.shmaddr = nullptr;
    } else if (window->pixel_buffer.pixels) {
        os_free(window->pixel_buffer.pixels);
    }
    window->pixel_buffer.pixels = nullptr;
    window->pixel_buffer.capacity = 0;
}

// Memory for capacity bytes: a shared segment the server maps too, else heap.
static bool alloc_buffer_memory(Window *window, u64 capacity) {
    X11Window *xw = (X11Window *)window->native;
    if (x11.has_shm) {
        int id = shmget(IPC_PRIVATE, capacity, IPC_CREAT | 0600);
        void *addr = id >= 0 ? shmat(id, nullptr, 0) : (void *)-1;
        if (addr != (void *)-1) {
            xw->shm.shmid = id;
            xw->shm.shmaddr = (char *)addr;
            xw->shm.readOnly = False;
            shm_failed = false;
            XErrorHandler previous = XSetErrorHandler(trap_shm_error);
            XShmAttach(x11.display, &xw->shm);
            XSync(x11.display, False);
            XSetErrorHandler(previous);
            // Marked for removal now: it goes away with the last detach,
            // also when the process ends abruptly.
            shmctl(id, IPC_RMID, nullptr);
            if (!shm_failed) {
                window->pixel_buffer.pixels = (u32 *)addr;
                window->pixel_buffer.capacity = capacity;
                return true;
            }
            shmdt(addr);
            xw->shm.shmaddr = nullptr;
        } else if (id >= 0) {
            shmctl(id, IPC_RMID, nullptr);
        }
        x11.has_shm = false;  // a remote server: plain images from now on
    }
    u32 *pixels = (u32 *)os_alloc(capacity);
    if (!pixels) return false;
    window->pixel_buffer.pixels = pixels;
    window->pixel_buffer.capacity = capacity;
    return true;
}

static void make_image_header(Window *window) {
    X11Window *xw = (X11Window *)window->native;
    if (xw->image) {
        xw->image->data = nullptr;
        XDestroyImage(xw->image);
        xw->image = nullptr;
    }
    PixelBuffer *pb = &window->pixel_buffer;
    if (!pb->pixels) return;
    if (xw->shm.shmaddr) {
        xw->image = XShmCreateImage(x11.display, x11.visual, 24, ZPixmap, (char *)pb->pixels, &xw->shm,
                                    (unsigned)pb->width, (unsigned)pb->height);
    } else {
        xw->image = XCreateImage(x11.display, x11.visual, 24, ZPixmap, 0, (char *)pb->pixels, (unsigned)pb->width,
                                 (unsigned)pb->height, 32, (int)(pb->width * 4));
    }
    if (xw->image) {
        // Our words are host-order 0xAARRGGBB; Xlib swaps for the server.
        xw->image->byte_order = LSBFirst;
        int one = 1;
        if (*(char *)&one == 0) xw->image->byte_order = MSBFirst;
    }
}

void x11_resize_buffer(Window *window) {
    PixelBuffer *pb = &window->pixel_buffer;
    i64 w = window->client_width < 1 ? 1 : window->client_width;
    i64 h = window->client_height < 1 ? 1 : window->client_height;
    u64 need = pixel_capacity_for(w, h);
    if (!pb->pixels || pb->capacity < need) {
        free_buffer_memory(window);
        if (!alloc_buffer_memory(window, need)) {
            // No memory: no buffer until a later resize finds some.
            pb->width = pb->height = 0;
            window->flags &= (u16)~WINDOW_HAS_BUFFER;
            return;
        }
    }
    pb->width = w;
    pb->height = h;
    window->flags |= WINDOW_HAS_BUFFER;
    make_image_header(window);
}

void os_present_window(Window *window) {
    if (!window || !(window->flags & WINDOW_ALIVE) || !(window->flags & WINDOW_HAS_BUFFER)) return;
    X11Window *xw = (X11Window *)window->native;
    PixelBuffer *pb = &window->pixel_buffer;
    if (!pb->pixels || !xw || !xw->image) return;
    if (xw->shm.shmaddr)
        XShmPutImage(x11.display, xw->xid, xw->gc, xw->image, 0, 0, 0, 0, (unsigned)pb->width, (unsigned)pb->height,
                     False);
    else
        XPutImage(x11.display, xw->xid, xw->gc, xw->image, 0, 0, 0, 0, (unsigned)pb->width, (unsigned)pb->height);
    XFlush(x11.display);
}

// ---- Creation ---------------------------------------------------------------

void os_set_window_icon(Window *window, const u32 *icons, u64 count) {
    if (!window || !window->native || !icons || count == 0 || count > 0x7FFFFFFF) return;
    X11Window *xw = (X11Window *)window->native;
    // Format 32 goes to Xlib as longs, whatever their size.
    long *longs = (long *)os_alloc(count * sizeof(long));
    if (!longs) return;
    for (u64 i = 0; i < count; i++) longs[i] = (long)icons[i];
    XChangeProperty(x11.display, xw->xid, XInternAtom(x11.display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, (const unsigned char *)longs, (int)count);
    XFlush(x11.display);
    os_free(longs);
}

static void set_utf8_property(XWindow w, Atom property, Str text) {
    XChangeProperty(x11.display, w, property, x11.atoms.utf8_string, 8, PropModeReplace,
                    (const unsigned char *)text.data, (int)text.len);
}

// Waits (at most a second) until the server has mapped the window, so that
// it can be drawn into at once. Other events stay queued for the pump.
static Bool is_map_notify(Display *, XEvent *event, XPointer arg) {
    return event->type == MapNotify && event->xmap.window == *(XWindow *)arg;
}
static void wait_until_mapped(XWindow xid) {
    XEvent event;
    for (int i = 0; i < 50; i++) {
        XFlush(x11.display);
        if (XCheckIfEvent(x11.display, &event, is_map_notify, (XPointer)&xid)) return;
        struct pollfd pfd = {ConnectionNumber(x11.display), POLLIN, 0};
        poll(&pfd, 1, 20);
    }
}

// A title cut to fit buf, NUL-ended; its length.
static u64 title_text_z(Str title, char *buf, u64 cap) {
    u64 n = title.len < cap - 1 ? title.len : cap - 1;
    // Not through the middle of a character.
    while (n > 0 && n < title.len && ((u8)title.data[n] & 0xC0) == 0x80) n--;
    if (n) memcpy(buf, title.data, n);
    buf[n] = 0;
    return n;
}

// Title as UTF-8: _NET_WM_NAME and _NET_WM_ICON_NAME for today's window
// managers (WM_NAME, in the locale's encoding, is set beside them for the
// older ones).
static void set_title_names(XWindow xid, Str title) {
    set_utf8_property(xid, x11.atoms.net_wm_name, title);
    set_utf8_property(xid, XInternAtom(x11.display, "_NET_WM_ICON_NAME", False), title);
}

void os_set_window_title(Window *window, Str title) {
    if (!window || !window->native || !x11.display) return;
    XWindow xid = ((X11Window *)window->native)->xid;
    char title_z[1024];
    u64 n = title_text_z(title, title_z, sizeof title_z);
    char *name = title_z;
    XTextProperty text;
    if (Xutf8TextListToTextProperty(x11.display, &name, 1, XStdICCTextStyle, &text) >= Success) {
        XSetWMName(x11.display, xid, &text);
        XSetWMIconName(x11.display, xid, &text);
        XFree(text.value);
    }
    set_title_names(xid, Str{n, title_z});
    XFlush(x11.display);
}

Window *os_create_window(i32 x, i32 y, i32 width, i32 height, u32 clear_colour, Str title, u32 flags) {
    (void)flags;  // the window always owns a software buffer here
    if (!x11_connect() || !x11.visual) return nullptr;
    Display *d = x11.display;
    Monitor *monitor = os_monitor_at(x, y);
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    i64 cx = x, cy = y;
    bool default_pos = is_default_position(x) || is_default_position(y);
    if (default_pos) {
        cx = monitor ? monitor->work_x + monitor->work_width / 2 - width / 2 : 0;
        cy = monitor ? monitor->work_y + monitor->work_height / 2 - height / 2 : 0;
    }

    XSetWindowAttributes attrs = {};
    attrs.background_pixel = clear_colour & 0xFFFFFF;
    attrs.border_pixel = 0;
    attrs.colormap = x11.colormap;
    attrs.bit_gravity = NorthWestGravity;
    attrs.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                       EnterWindowMask | LeaveWindowMask | StructureNotifyMask | FocusChangeMask | ExposureMask |
                       PropertyChangeMask;
    XWindow xid = XCreateWindow(d, x11.root, (int)cx, (int)cy, (unsigned)width, (unsigned)height, 0, x11.depth,
                                 InputOutput, x11.visual,
                                 CWBackPixel | CWBorderPixel | CWColormap | CWBitGravity | CWEventMask, &attrs);
    if (!xid) return nullptr;

    Window *window = (Window *)os_alloc_zeroed(sizeof(Window));
    X11Window *xw = (X11Window *)os_alloc_zeroed(sizeof(X11Window));
    if (!window || !xw) {
        XDestroyWindow(d, xid);
        os_free(window);
        os_free(xw);
        return nullptr;
    }
    xw->xid = xid;
    window->native = xw;
    window->handle = (u64)xid;

    char title_z[1024];
    u64 tn = title_text_z(title, title_z, sizeof title_z);
    // The requested client position and size, kept by the window manager
    // (static gravity: the position is the client area's, not the frame's).
    XSizeHints *hints = XAllocSizeHints();
    if (hints) {
        hints->flags = USPosition | USSize | PWinGravity;
        hints->x = (int)cx;
        hints->y = (int)cy;
        hints->width = width;
        hints->height = height;
        hints->win_gravity = StaticGravity;
    }
    XClassHint class_hint = {(char *)"trawlix", (char *)"Trawlix"};
    Xutf8SetWMProperties(d, xid, title_z, title_z, nullptr, 0, hints, nullptr, &class_hint);
    if (hints) XFree(hints);
    set_title_names(xid, Str{tn, title_z});
    long pid = (long)getpid();
    XChangeProperty(d, xid, x11.atoms.net_wm_pid, XA_CARDINAL, 32, PropModeReplace, (unsigned char *)&pid, 1);
    Atom protocols[1] = {x11.atoms.wm_delete_window};
    XSetWMProtocols(d, xid, protocols, 1);

    xw->gc = XCreateGC(d, xid, 0, nullptr);
    if (x11.im) {
        xw->ic = XCreateIC(x11.im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, xid,
                           XNFocusWindow, xid, (char *)nullptr);
        if (xw->ic) {
            long im_mask = 0;
            XGetICValues(xw->ic, XNFilterEvents, &im_mask, (char *)nullptr);
            XSelectInput(d, xid, attrs.event_mask | im_mask);
        }
    }
    x11_dnd_make_aware(window);

    window->dpi = 96;
    window->scale = 1.0f;
    window->flags = WINDOW_ALIVE | WINDOW_FOCUSED;
    array_push(&x11.windows, sizeof(Window *), &window);
    // The arrow over the client area.
    os_set_cursor(1);

    XMapWindow(d, xid);
    wait_until_mapped(xid);

    window->dpi = x11.dpi;
    window->scale = dpi_scale_factor(window->dpi);
    x11_read_frame_extents(window);
    x11_refresh_geometry(window);
    if (window->client_width < 1) window->client_width = width;
    if (window->client_height < 1) window->client_height = height;
    x11_resize_buffer(window);
    return window;
}

// ---- Moving, fitting ---------------------------------------------------------

void os_move_window(Window *window, i64 x, i64 y, i64 width, i64 height, bool client_area) {
    if (!window || !(window->flags & WINDOW_ALIVE)) return;
    X11Window *xw = (X11Window *)window->native;
    if (!client_area) {
        // The frame stays the window manager's: the client gets the rest.
        x += xw->frame_left;
        y += xw->frame_top;
        width -= xw->frame_left + xw->frame_right;
        height -= xw->frame_top + xw->frame_bottom;
    }
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    XMoveResizeWindow(x11.display, xw->xid, (int)x, (int)y, (unsigned)width, (unsigned)height);
    XFlush(x11.display);
}

// ---- Cursor ----------------------------------------------------------------

void os_set_cursor(i32 index) {
    if (index < 1 || index > 12 || !x11.display) return;
    static const unsigned int shapes[13] = {
        0,           XC_left_ptr,          XC_hand2,    XC_watch,          XC_xterm,
        XC_crosshair, XC_X_cursor,         XC_question_arrow, XC_fleur, XC_sb_h_double_arrow,
        XC_sb_v_double_arrow, XC_bottom_right_corner, XC_bottom_left_corner,
    };
    if (!x11.cursors[index]) x11.cursors[index] = XCreateFontCursor(x11.display, shapes[index]);
    Window **list = (Window **)x11.windows.items;
    for (i64 i = 0; i < x11.windows.count; i++) {
        Window *w = list[i];
        if (!w || !(w->flags & WINDOW_ALIVE)) continue;
        X11Window *xw = (X11Window *)w->native;
        // Defined once per change; the main loop asks every frame.
        if (xw->cursor_index == index) continue;
        xw->cursor_index = index;
        XDefineCursor(x11.display, xw->xid, x11.cursors[index]);
    }
}

// ---- Teardown ----------------------------------------------------------------

void x11_close_window(Window *window, bool already_destroyed) {
    if (!(window->flags & WINDOW_ALIVE)) return;
    window->flags &= (u16)~WINDOW_ALIVE;
    X11Window *xw = (X11Window *)window->native;
    free_buffer_memory(window);
    window->pixel_buffer.width = window->pixel_buffer.height = 0;
    window->flags &= (u16)~WINDOW_HAS_BUFFER;
    if (xw->ic) XDestroyIC(xw->ic);
    xw->ic = nullptr;
    if (xw->gc) XFreeGC(x11.display, xw->gc);
    xw->gc = nullptr;
    if (!already_destroyed) XDestroyWindow(x11.display, xw->xid);
    XFlush(x11.display);
    InputEvent event = {};
    event.type = EVENT_CLOSED;
    event.window = window;
    x11_report(&event);
    Window **list = (Window **)x11.windows.items;
    for (i64 i = 0; i < x11.windows.count; i++)
        if (list[i] == window) list[i] = nullptr;
    window->native = nullptr;
    os_free(xw);
}
