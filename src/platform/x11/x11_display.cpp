// The connection to the X server, its atoms, the monitor list (XRandR), the
// work area (_NET_WORKAREA) and the DPI (the Xft.dpi resource).
#include <locale.h>
#include <stdlib.h>

#include "core/log.h"
#include "platform/x11/x11_internal.h"

X11State x11;

// Protocol errors (a requestor window that vanished mid-transfer, a drop
// source gone) are not the program's to act on; Xlib would end the process.
static int ignore_x_errors(Display *, XErrorEvent *) { return 0; }

void os_init(void) {
    // Kept harmless: only the interface thread talks to the server, but a
    // library that does so from elsewhere then finds Xlib ready for it.
    XInitThreads();
    // The input method needs a locale Xlib supports; text reaches the program
    // as UTF-8 whatever it is.
    if (!setlocale(LC_CTYPE, "") || !XSupportsLocale()) {
        if (!setlocale(LC_CTYPE, "C.UTF-8") || !XSupportsLocale()) setlocale(LC_CTYPE, "C");
    }
    XSetLocaleModifiers("");
}

// The display name as the message shows it: control bytes, quotes and
// backslashes become '?', and a long name is cut, so that what DISPLAY holds
// cannot forge or garble further output lines.
static const char *printable_display_name(const char *name) {
    static char shown[128];
    u64 i = 0;
    for (; name[i] && i + 1 < sizeof shown; i++) {
        u8 c = (u8)name[i];
        shown[i] = (c < 0x20 || c == 0x7F || c == '"' || c == '\\') ? '?' : (char)c;
    }
    shown[i] = 0;
    return shown;
}

static Atom atom(const char *name) { return XInternAtom(x11.display, name, False); }

bool x11_connect(void) {
    if (x11.display) return true;
    if (x11.display_tried) return false;
    x11.display_tried = true;
    const char *name = getenv("DISPLAY");
    if (!name || !*name) {
        log_print("[%s:%i] ", __func__, __LINE__);
        log_print("no X display: DISPLAY is not set\n");
        return false;
    }
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        log_print("[%s:%i] ", __func__, __LINE__);
        log_print("cannot open the X display \"%s\" named by DISPLAY (no server there, or it refused us)\n",
                  printable_display_name(name));
        return false;
    }
    x11.display = d;
    XSetErrorHandler(ignore_x_errors);
    x11.screen = DefaultScreen(d);
    x11.root = RootWindow(d, x11.screen);
    x11.dpi = 96;

    X11Atoms *a = &x11.atoms;
    a->wm_protocols = atom("WM_PROTOCOLS");
    a->wm_delete_window = atom("WM_DELETE_WINDOW");
    a->net_wm_name = atom("_NET_WM_NAME");
    a->utf8_string = atom("UTF8_STRING");
    a->net_frame_extents = atom("_NET_FRAME_EXTENTS");
    a->net_workarea = atom("_NET_WORKAREA");
    a->net_current_desktop = atom("_NET_CURRENT_DESKTOP");
    a->resource_manager = XA_RESOURCE_MANAGER;
    a->clipboard = atom("CLIPBOARD");
    a->targets = atom("TARGETS");
    a->text = atom("TEXT");
    a->string = XA_STRING;
    a->incr = atom("INCR");
    a->timestamp = atom("TIMESTAMP");
    a->multiple = atom("MULTIPLE");
    a->trawlix_paste = atom("TRAWLIX_PASTE");
    a->xdnd_aware = atom("XdndAware");
    a->xdnd_enter = atom("XdndEnter");
    a->xdnd_position = atom("XdndPosition");
    a->xdnd_status = atom("XdndStatus");
    a->xdnd_leave = atom("XdndLeave");
    a->xdnd_drop = atom("XdndDrop");
    a->xdnd_finished = atom("XdndFinished");
    a->xdnd_selection = atom("XdndSelection");
    a->xdnd_type_list = atom("XdndTypeList");
    a->xdnd_action_copy = atom("XdndActionCopy");
    a->text_uri_list = atom("text/uri-list");
    a->trawlix_drop = atom("TRAWLIX_DROP");
    a->net_wm_pid = atom("_NET_WM_PID");

    XVisualInfo info;
    if (XMatchVisualInfo(d, x11.screen, 24, TrueColor, &info) && info.red_mask == 0xFF0000 &&
        info.green_mask == 0xFF00 && info.blue_mask == 0xFF) {
        x11.visual = info.visual;
        x11.depth = 24;
        x11.colormap = info.visual == DefaultVisual(d, x11.screen)
                           ? DefaultColormap(d, x11.screen)
                           : XCreateColormap(d, x11.root, info.visual, AllocNone);
    }
    int major, minor;
    Bool pixmaps;
    int opcode, first_event, first_error;
    x11.has_shm = XQueryExtension(d, "MIT-SHM", &opcode, &first_event, &first_error) &&
                  XShmQueryVersion(d, &major, &minor, &pixmaps);

    // Auto-repeat arrives as presses without releases in between.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(d, True, &supported);

    x11.im = XOpenIM(d, nullptr, nullptr, nullptr);

    // Resource changes (Xft.dpi) arrive as property changes on the root.
    XSelectInput(d, x11.root, PropertyChangeMask);
    i32 dpi = x11_read_resource_dpi();
    if (dpi > 0) x11.dpi = dpi;

    x11.windows = array_make(sizeof(Window *), 8);
    return true;
}

bool x11_read_property(XWindow w, Atom property, Atom *type_out, int *format_out, u8 **data_out, u64 *len_out) {
    Display *d = x11.display;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // Ask for everything at once (the length is in 32-bit units).
    if (XGetWindowProperty(d, w, property, 0, 0x7FFFFFFF / 4, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success ||
        type == None) {
        if (data) XFree(data);
        return false;
    }
    // Format 32 arrives as longs in memory; the byte count follows that.
    u64 unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
    u64 len = (u64)count * unit;
    u8 *copy = (u8 *)os_alloc(len + 1);
    if (!copy) {
        XFree(data);
        return false;
    }
    if (len) memcpy(copy, data, len);
    copy[len] = 0;
    XFree(data);
    *type_out = type;
    *format_out = format;
    *data_out = copy;
    *len_out = len;
    return true;
}

i32 x11_read_resource_dpi(void) {
    Atom type;
    int format;
    u8 *data;
    u64 len;
    if (!x11_read_property(x11.root, x11.atoms.resource_manager, &type, &format, &data, &len)) return 0;
    i32 dpi = format == 8 ? parse_xft_dpi((const char *)data, len) : 0;
    os_free(data);
    return dpi;
}

static Str heap_str(const char *s) {
    u64 n = s ? strlen(s) : 0;
    char *copy = (char *)os_alloc(n + 1);
    if (!copy) return Str{0, nullptr};
    if (n) memcpy(copy, s, n);
    copy[n] = 0;
    return Str{n, copy};
}

static void add_monitor(i64 x, i64 y, i64 w, i64 h, bool primary, i32 refresh, const char *name, u64 handle) {
    Monitor *m = (Monitor *)os_alloc_zeroed(sizeof(Monitor));
    if (!m) return;
    m->x = x;
    m->y = y;
    m->width = w;
    m->height = h;
    m->dpi = x11.dpi;
    m->scale = dpi_scale_factor(m->dpi);
    m->refresh_rate = refresh < 2 ? 60 : refresh;
    m->name = heap_str(name);
    m->flags = primary ? MONITOR_PRIMARY : 0;
    m->handle = handle;
    m->work_x = x;
    m->work_y = y;
    m->work_width = w;
    m->work_height = h;
    array_push(&x11.monitors, sizeof(Monitor *), &m);
}

static i32 mode_refresh(XRRScreenResources *res, RRMode mode) {
    for (int i = 0; i < res->nmode; i++) {
        XRRModeInfo *info = &res->modes[i];
        if (info->id != mode) continue;
        if (!info->hTotal || !info->vTotal) return 0;
        double v_total = (double)info->vTotal;
        if (info->modeFlags & RR_DoubleScan) v_total *= 2;
        if (info->modeFlags & RR_Interlace) v_total /= 2;
        return (i32)((double)info->dotClock / ((double)info->hTotal * v_total) + 0.5);
    }
    return 0;
}

// Refresh rate of the CRTC that shows the given output.
static i32 output_refresh(XRRScreenResources *res, RROutput output) {
    XRROutputInfo *out = XRRGetOutputInfo(x11.display, res, output);
    if (!out) return 0;
    i32 rate = 0;
    if (out->crtc) {
        XRRCrtcInfo *crtc = XRRGetCrtcInfo(x11.display, res, out->crtc);
        if (crtc) {
            rate = mode_refresh(res, crtc->mode);
            XRRFreeCrtcInfo(crtc);
        }
    }
    XRRFreeOutputInfo(out);
    return rate;
}

static void enumerate_randr(void) {
    Display *d = x11.display;
    int event_base, error_base, major = 0, minor = 0;
    if (!XRRQueryExtension(d, &event_base, &error_base) || !XRRQueryVersion(d, &major, &minor)) return;
    if (major < 1 || (major == 1 && minor < 2)) return;
    XRRScreenResources *res = XRRGetScreenResourcesCurrent(d, x11.root);
    if (!res) return;
    if (major > 1 || minor >= 5) {
        // Logical monitors: what the desktop treats as one screen each.
        int count = 0;
        XRRMonitorInfo *list = XRRGetMonitors(d, x11.root, True, &count);
        for (int i = 0; list && i < count; i++) {
            XRRMonitorInfo *mi = &list[i];
            char *name = mi->name ? XGetAtomName(d, mi->name) : nullptr;
            i32 rate = mi->noutput > 0 ? output_refresh(res, mi->outputs[0]) : 0;
            add_monitor(mi->x, mi->y, mi->width, mi->height, mi->primary, rate, name, (u64)mi->name);
            if (name) XFree(name);
        }
        if (list) XRRFreeMonitors(list);
    } else {
        RROutput primary = XRRGetOutputPrimary(d, x11.root);
        for (int i = 0; i < res->ncrtc; i++) {
            XRRCrtcInfo *crtc = XRRGetCrtcInfo(d, res, res->crtcs[i]);
            if (!crtc) continue;
            if (crtc->mode != None && crtc->noutput > 0) {
                XRROutputInfo *out = XRRGetOutputInfo(d, res, crtc->outputs[0]);
                bool is_primary = false;
                for (int k = 0; k < crtc->noutput; k++)
                    if (crtc->outputs[k] == primary) is_primary = true;
                add_monitor(crtc->x, crtc->y, crtc->width, crtc->height, is_primary, mode_refresh(res, crtc->mode),
                            out ? out->name : "", (u64)res->crtcs[i]);
                if (out) XRRFreeOutputInfo(out);
            }
            XRRFreeCrtcInfo(crtc);
        }
    }
    XRRFreeScreenResources(res);
}

// The work area of the current desktop, cut down to each monitor.
static void apply_work_area(void) {
    Atom type;
    int format;
    u8 *data;
    u64 len;
    if (!x11_read_property(x11.root, x11.atoms.net_workarea, &type, &format, &data, &len)) return;
    long *values = (long *)data;
    u64 count = format == 32 ? len / sizeof(long) : 0;
    u64 desktop = 0;
    Atom dtype;
    int dformat;
    u8 *ddata;
    u64 dlen;
    if (x11_read_property(x11.root, x11.atoms.net_current_desktop, &dtype, &dformat, &ddata, &dlen)) {
        if (dformat == 32 && dlen >= sizeof(long)) desktop = (u64)((long *)ddata)[0];
        os_free(ddata);
    }
    if (desktop * 4 + 4 > count) desktop = 0;
    if (count >= 4) {
        i64 wx = values[desktop * 4], wy = values[desktop * 4 + 1];
        i64 ww = values[desktop * 4 + 2], wh = values[desktop * 4 + 3];
        for (i64 i = 0; i < x11.monitors.count; i++) {
            Monitor *m = ((Monitor **)x11.monitors.items)[i];
            i64 left = m->x > wx ? m->x : wx;
            i64 top = m->y > wy ? m->y : wy;
            i64 right = m->x + m->width < wx + ww ? m->x + m->width : wx + ww;
            i64 bottom = m->y + m->height < wy + wh ? m->y + m->height : wy + wh;
            if (right > left && bottom > top) {
                m->work_x = left;
                m->work_y = top;
                m->work_width = right - left;
                m->work_height = bottom - top;
            }
        }
    }
    os_free(data);
}

static void build_monitors(void) {
    if (x11.monitors_built) return;
    if (!x11_connect()) return;
    x11.monitors_built = true;
    x11.monitors = array_make(sizeof(Monitor *), 8);
    enumerate_randr();
    if (x11.monitors.count == 0) {
        // No RandR: the whole screen is one monitor.
        add_monitor(0, 0, DisplayWidth(x11.display, x11.screen), DisplayHeight(x11.display, x11.screen), true, 60,
                    "screen", 0);
    }
    // Without a primary output the first monitor stands for it.
    Monitor **list = (Monitor **)x11.monitors.items;
    bool any_primary = false;
    for (i64 i = 0; i < x11.monitors.count; i++)
        if (list[i]->flags & MONITOR_PRIMARY) any_primary = true;
    if (!any_primary && x11.monitors.count) list[0]->flags |= MONITOR_PRIMARY;
    apply_work_area();
}

Monitor **backend_monitors(u64 *count) {
    build_monitors();
    *count = (u64)x11.monitors.count;
    return (Monitor **)x11.monitors.items;
}

// Called when RESOURCE_MANAGER changed: the new DPI for monitors and windows.
void x11_dpi_changed(void) {
    i32 dpi = x11_read_resource_dpi();
    if (dpi <= 0) dpi = 96;
    if (dpi == x11.dpi) return;
    x11.dpi = dpi;
    for (i64 i = 0; i < x11.monitors.count; i++) {
        Monitor *m = ((Monitor **)x11.monitors.items)[i];
        m->dpi = dpi;
        m->scale = dpi_scale_factor(dpi);
    }
}
