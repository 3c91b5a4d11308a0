// X events to InputEvent records: keys (Windows virtual-key codes), text
// through the input method, buttons with double-click memory, wheel,
// pointer crossing, moves and resizes, focus, paint, close and DPI changes.
// Everything runs inside os_pump_messages on the interface thread.

#include "core/utf8.h"
#include "platform/x11/x11_internal.h"

void os_set_event_callback(InputEventCallback callback) { x11.callback = callback; }

void x11_report(InputEvent *event) {
    if (x11.callback) x11.callback(event);
}

static Time event_time(XEvent *e) {
    switch (e->type) {
    case KeyPress: case KeyRelease: return e->xkey.time;
    case ButtonPress: case ButtonRelease: return e->xbutton.time;
    case MotionNotify: return e->xmotion.time;
    case EnterNotify: case LeaveNotify: return e->xcrossing.time;
    case PropertyNotify: return e->xproperty.time;
    default: return 0;
    }
}

// ---- Keys and text -----------------------------------------------------------

static u16 key_code_for(XKeyEvent *k) {
    KeySym base = XkbKeycodeToKeysym(x11.display, (KeyCode)k->keycode, 0, 0);
    // The keypad's digits while Num Lock is on, its movement keys otherwise.
    if (k->state & Mod2Mask) {
        KeySym shifted = XkbKeycodeToKeysym(x11.display, (KeyCode)k->keycode, 0, 1);
        if ((shifted >= XK_KP_0 && shifted <= XK_KP_9) || shifted == XK_KP_Decimal || shifted == XK_KP_Separator)
            base = shifted;
    }
    return x11_keysym_to_vk((u32)base);
}

static void report_character(Window *window, u32 cp, KeySym keysym) {
    if (cp == 8) return;                       // Backspace is a key only
    if (cp == 127 && (keysym == XK_Delete || keysym == XK_KP_Delete)) return;  // so is Delete
    if (cp == 13) cp = 10;                     // Enter types a line feed
    InputEvent event = {};
    event.type = EVENT_CHARACTER;
    event.window = window;
    event.character = cp;
    x11_report(&event);
}

static void report_text(Window *window, XKeyEvent *k) {
    X11Window *xw = (X11Window *)window->native;
    char stack[256];
    char *buf = stack;
    int size = (int)sizeof(stack) - 1;
    KeySym keysym = NoSymbol;
    int n;
    if (xw->ic) {
        Status status = 0;
        n = Xutf8LookupString(xw->ic, k, buf, size, &keysym, &status);
        if (status == XBufferOverflow) {
            size = n + 1;
            buf = (char *)os_alloc((u64)size + 1);
            if (!buf) return;
            n = Xutf8LookupString(xw->ic, k, buf, size, &keysym, &status);
        }
        if (status != XLookupChars && status != XLookupBoth) n = 0;
        for (u64 at = 0; n > 0 && at < (u64)n;) {
            Utf8Char c = utf8_decode((const u8 *)buf + at, (u64)n - at);
            at += c.len;
            report_character(window, c.code, keysym);
        }
    } else {
        // No input method: Latin-1 from XLookupString, else the keysym's
        // own code point.
        n = XLookupString(k, buf, size, &keysym, nullptr);
        if (n > 0) {
            for (int i = 0; i < n; i++) report_character(window, (u8)buf[i], keysym);
        } else {
            u32 cp = x11_keysym_to_ucs((u32)keysym);
            if (cp) report_character(window, cp, keysym);
        }
    }
    if (buf != stack) os_free(buf);
}

static void report_key(Window *window, u8 action, u16 key) {
    if (!key) return;
    InputEvent event = {};
    event.type = EVENT_KEY;
    event.window = window;
    event.action = action;
    event.key = key;
    x11_report(&event);
}

// Without detectable auto-repeat the server sends a release right before each
// repeated press, with the same time stamp.
static bool is_repeat_release(XEvent *e) {
    if (XEventsQueued(x11.display, QueuedAfterReading) == 0) return false;
    XEvent next;
    XPeekEvent(x11.display, &next);
    return next.type == KeyPress && next.xkey.window == e->xkey.window && next.xkey.keycode == e->xkey.keycode &&
           next.xkey.time == e->xkey.time;
}

// ---- Pointer ---------------------------------------------------------------

static void report_pointer(Window *window, i64 x, i64 y, u8 flags) {
    InputEvent event = {};
    event.type = EVENT_POINTER;
    event.window = window;
    event.x = x;
    event.y = y;
    event.pointer_flags = flags;
    x11_report(&event);
}

static void on_button(Window *window, XButtonEvent *b, bool press) {
    if (b->button >= 4 && b->button <= 5) {
        if (!press) return;
        InputEvent event = {};
        event.type = EVENT_WHEEL;
        event.window = window;
        event.x = b->x_root;
        event.y = b->y_root;
        event.wheel = b->button == 4 ? 1 : -1;
        x11_report(&event);
        return;
    }
    if (b->button < 1 || b->button > 3) return;
    static const u16 keys[3] = {KEY_MOUSE_LEFT, KEY_MOUSE_MIDDLE, KEY_MOUSE_RIGHT};
    X11Window *xw = (X11Window *)window->native;
    InputEvent event = {};
    event.type = EVENT_MOUSE_BUTTON;
    event.window = window;
    event.action = press ? ACTION_PRESSED : ACTION_RELEASED;
    event.key = keys[b->button - 1];
    event.x = b->x_root;
    event.y = b->y_root;
    // The implicit grab of a press keeps the pointer's events ours until
    // the release, as capturing the mouse does.
    if (press) {
        // The usual desktop limits: X itself keeps none.
        static const DoubleClickLimits limits{500, 4, 4};
        event.double_click = click_memory_press(&xw->clicks[b->button - 1], (u32)b->time, b->x, b->y, limits);
    }
    x11_report(&event);
}

// ---- Window changes ----------------------------------------------------------

static void on_configure(Window *window, XConfigureEvent *c) {
    if (!(window->flags & WINDOW_ALIVE)) return;
    X11Window *xw = (X11Window *)window->native;
    i64 old_x = window->client_x, old_y = window->client_y;
    i64 old_w = window->client_width, old_h = window->client_height;
    window->client_width = c->width;
    window->client_height = c->height;
    if (c->send_event) {
        // The window manager's synthetic notice carries root coordinates.
        window->client_x = c->x;
        window->client_y = c->y;
    } else {
        int rx, ry;
        XWindow child;
        if (XTranslateCoordinates(x11.display, xw->xid, x11.root, 0, 0, &rx, &ry, &child)) {
            window->client_x = rx;
            window->client_y = ry;
        }
    }
    window->x = window->client_x - xw->frame_left;
    window->y = window->client_y - xw->frame_top;
    window->width = window->client_width + xw->frame_left + xw->frame_right;
    window->height = window->client_height + xw->frame_top + xw->frame_bottom;
    if (window->client_x != old_x || window->client_y != old_y) {
        InputEvent event = {};
        event.type = EVENT_MOVED;
        event.window = window;
        event.x = window->client_x;
        event.y = window->client_y;
        x11_report(&event);
    }
    if (window->client_width != old_w || window->client_height != old_h) {
        x11_resize_buffer(window);
        InputEvent event = {};
        event.type = EVENT_RESIZED;
        event.window = window;
        event.width = window->client_width;
        event.height = window->client_height;
        x11_report(&event);
    }
}

static void on_focus(Window *window, XFocusChangeEvent *f, bool in) {
    // Keyboard grabs (a window manager's Alt+Tab) and the pointer's own focus
    // are not changes of the window's focus.
    if (f->mode == NotifyGrab || f->mode == NotifyUngrab) return;
    if (f->detail == NotifyPointer || f->detail == NotifyInferior) return;
    X11Window *xw = (X11Window *)window->native;
    if (in) {
        window->flags |= WINDOW_FOCUSED;
        if (xw->ic) XSetICFocus(xw->ic);
    } else {
        window->flags &= (u16)~WINDOW_FOCUSED;
        if (xw->ic) XUnsetICFocus(xw->ic);
        // Keys held while the focus leaves are never released to us.
        memset(xw->keys_down, 0, sizeof(xw->keys_down));
    }
    InputEvent event = {};
    event.type = EVENT_FOCUS;
    event.window = window;
    event.focused = in ? 1 : 0;
    x11_report(&event);
}

// Xft.dpi changed: every window learns the new DPI and is offered its
// rectangle with the client area scaled by new / old.
static void on_resources_changed(void) {
    i32 old_dpi = x11.dpi;
    x11_dpi_changed();
    if (x11.dpi == old_dpi) return;
    Window **list = (Window **)x11.windows.items;
    for (i64 i = 0; i < x11.windows.count; i++) {
        Window *w = list[i];
        if (!w || !(w->flags & WINDOW_ALIVE)) continue;
        X11Window *xw = (X11Window *)w->native;
        u32 from = (u32)w->dpi;
        w->dpi = x11.dpi;
        w->scale = dpi_scale_factor(w->dpi);
        i64 cw = (w->client_width * w->dpi + (i64)from / 2) / (i64)from;
        i64 ch = (w->client_height * w->dpi + (i64)from / 2) / (i64)from;
        InputEvent event = {};
        event.type = EVENT_DPI_CHANGED;
        event.window = w;
        event.old_dpi = from;
        event.new_dpi = (u32)w->dpi;
        event.x = w->client_x - xw->frame_left;
        event.y = w->client_y - xw->frame_top;
        event.width = cw + xw->frame_left + xw->frame_right;
        event.height = ch + xw->frame_top + xw->frame_bottom;
        x11_report(&event);
    }
}

static void handle_event(XEvent *e) {
    Time t = event_time(e);
    if (t) x11.last_time = t;
    bool filtered = XFilterEvent(e, None);
    if (filtered && e->type != KeyPress && e->type != KeyRelease) return;
    if (x11_clipboard_handle_event(e)) return;

    if (e->type == MappingNotify) {
        // The keyboard map changed (a layout switch, or a tool typing a
        // character through a spare key code): look keys up afresh.
        XRefreshKeyboardMapping(&e->xmapping);
        return;
    }
    if (e->type == PropertyNotify && e->xproperty.window == x11.root) {
        if (e->xproperty.atom == x11.atoms.resource_manager) on_resources_changed();
        return;
    }
    Window *window = x11_find_window(e->xany.window);
    if (!window || !(window->flags & WINDOW_ALIVE)) return;
    X11Window *xw = (X11Window *)window->native;
    if (x11_dnd_handle_event(window, e)) return;

    switch (e->type) {
    case KeyPress: {
        XKeyEvent *k = &e->xkey;
        u32 code = k->keycode & 0xFF;
        // An input method may hand a key back as a second copy with the same
        // time stamp: its text counts, its key does not.
        bool copy = k->send_event && xw->keys_down[code] && xw->press_time[code] == k->time;
        if (!copy) report_key(window, xw->keys_down[code] ? ACTION_REPEATED : ACTION_PRESSED, key_code_for(k));
        xw->keys_down[code] = true;
        xw->press_time[code] = k->time;
        if (!filtered && (window->flags & WINDOW_ALIVE) && !x11_alt_blocks_text(k->state)) report_text(window, k);
        break;
    }
    case KeyRelease: {
        if (is_repeat_release(e)) break;
        u32 code = e->xkey.keycode & 0xFF;
        if (!xw->keys_down[code] && e->xkey.send_event) break;  // the input method's copy
        xw->keys_down[code] = false;
        report_key(window, ACTION_RELEASED, key_code_for(&e->xkey));
        break;
    }
    case ButtonPress:
    case ButtonRelease:
        on_button(window, &e->xbutton, e->type == ButtonPress);
        break;
    case MotionNotify: {
        XMotionEvent *m = &e->xmotion;
        u8 flags = 0;
        bool inside = m->x >= 0 && m->y >= 0 && m->x < window->client_width && m->y < window->client_height;
        if (!(window->mouse_flags & 1) && inside) {
            window->mouse_flags |= 1;
            flags = POINTER_ENTERED;
        }
        report_pointer(window, m->x_root, m->y_root, flags);
        break;
    }
    case EnterNotify:
        if (!(window->mouse_flags & 1)) {
            window->mouse_flags |= 1;
            report_pointer(window, e->xcrossing.x_root, e->xcrossing.y_root, POINTER_ENTERED);
        }
        break;
    case LeaveNotify:
        if (e->xcrossing.detail == NotifyInferior) break;
        if (window->mouse_flags & 1) {
            window->mouse_flags &= (u8)~1;
            report_pointer(window, e->xcrossing.x_root, e->xcrossing.y_root, POINTER_LEFT);
        }
        break;
    case ConfigureNotify:
        on_configure(window, &e->xconfigure);
        break;
    case FocusIn:
    case FocusOut:
        on_focus(window, &e->xfocus, e->type == FocusIn);
        break;
    case Expose:
        if (e->xexpose.count == 0) {
            InputEvent event = {};
            event.type = EVENT_PAINT;
            event.window = window;
            x11_report(&event);
        }
        break;
    case ClientMessage:
        if (e->xclient.message_type == x11.atoms.wm_protocols &&
            (Atom)e->xclient.data.l[0] == x11.atoms.wm_delete_window)
            x11_close_window(window, false);
        break;
    case DestroyNotify:
        if (e->xdestroywindow.window == xw->xid) x11_close_window(window, true);
        break;
    case PropertyNotify:
        if (e->xproperty.atom == x11.atoms.net_frame_extents) {
            x11_read_frame_extents(window);
            window->x = window->client_x - xw->frame_left;
            window->y = window->client_y - xw->frame_top;
            window->width = window->client_width + xw->frame_left + xw->frame_right;
            window->height = window->client_height + xw->frame_top + xw->frame_bottom;
        }
        break;
    default:
        break;
    }
}

i32 os_pump_messages(void) {
    if (!x11.display) return 0;
    i32 count = 0;
    while (XPending(x11.display)) {
        XEvent e;
        XNextEvent(x11.display, &e);
        count++;
        handle_event(&e);
    }
    return count;
}
