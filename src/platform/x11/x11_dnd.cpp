// Files dropped on the window, through the XDND protocol (version 5): the
// window takes text/uri-list, and file: URIs of this machine become
// NUL-separated UTF-8 paths in EVENT_FILES_DROPPED.
#include <unistd.h>

#include "platform/x11/x11_internal.h"

enum { XDND_VERSION = 5 };

void x11_dnd_make_aware(Window *window) {
    X11Window *xw = (X11Window *)window->native;
    long version = XDND_VERSION;
    XChangeProperty(x11.display, xw->xid, x11.atoms.xdnd_aware, XA_ATOM, 32, PropModeReplace,
                    (unsigned char *)&version, 1);
}

static void send_to_source(Window *window, Atom type, long l1, long l2, long l3, long l4) {
    X11Window *xw = (X11Window *)window->native;
    XEvent reply = {};
    reply.xclient.type = ClientMessage;
    reply.xclient.display = x11.display;
    reply.xclient.window = xw->dnd_source;
    reply.xclient.message_type = type;
    reply.xclient.format = 32;
    reply.xclient.data.l[0] = (long)xw->xid;
    reply.xclient.data.l[1] = l1;
    reply.xclient.data.l[2] = l2;
    reply.xclient.data.l[3] = l3;
    reply.xclient.data.l[4] = l4;
    XSendEvent(x11.display, xw->dnd_source, False, NoEventMask, &reply);
    XFlush(x11.display);
}

static void on_enter(Window *window, XClientMessageEvent *m) {
    X11Window *xw = (X11Window *)window->native;
    xw->dnd_source = (XWindow)m->data.l[0];
    xw->dnd_version = (i32)((unsigned long)m->data.l[1] >> 24);
    xw->dnd_has_uri_list = false;
    if (m->data.l[1] & 1) {
        // More than three types: the list is a property of the source.
        Atom type;
        int format;
        u8 *data;
        u64 len;
        if (x11_read_property(xw->dnd_source, x11.atoms.xdnd_type_list, &type, &format, &data, &len)) {
            if (format == 32)
                for (u64 i = 0; i < len / sizeof(long); i++)
                    if ((Atom)((long *)data)[i] == x11.atoms.text_uri_list) xw->dnd_has_uri_list = true;
            os_free(data);
        }
    } else {
        for (int i = 2; i <= 4; i++)
            if ((Atom)m->data.l[i] == x11.atoms.text_uri_list) xw->dnd_has_uri_list = true;
    }
}

static void report_drop(Window *window, const char *list, u64 len) {
    X11Window *xw = (X11Window *)window->native;
    char host[256] = {0};
    gethostname(host, sizeof(host) - 1);
    char *paths = (char *)os_alloc(len + 2);
    if (!paths) return;
    u32 count = decode_uri_list(list, len, str_cstr(host), paths);
    InputEvent event = {};
    event.type = EVENT_FILES_DROPPED;
    event.window = window;
    event.x = xw->dnd_root_x - window->client_x;
    event.y = xw->dnd_root_y - window->client_y;
    event.paths = paths;
    event.path_count = count;
    x11_report(&event);
    os_free(paths);
}

bool x11_dnd_handle_event(Window *window, XEvent *e) {
    X11Window *xw = (X11Window *)window->native;
    const X11Atoms *a = &x11.atoms;
    if (e->type == SelectionNotify && e->xselection.selection == a->xdnd_selection) {
        bool accepted = false;
        if (e->xselection.property != None) {
            Atom type;
            int format;
            u8 *data;
            u64 len;
            if (x11_read_property(xw->xid, e->xselection.property, &type, &format, &data, &len)) {
                XDeleteProperty(x11.display, xw->xid, e->xselection.property);
                if (format == 8) {
                    report_drop(window, (const char *)data, len);
                    accepted = true;
                }
                os_free(data);
            }
        }
        if (window->native && xw->dnd_source) {
            send_to_source(window, a->xdnd_finished, accepted ? 1 : 0, accepted ? (long)a->xdnd_action_copy : 0, 0, 0);
            xw->dnd_source = 0;
        }
        return true;
    }
    if (e->type != ClientMessage) return false;
    XClientMessageEvent *m = &e->xclient;
    if (m->message_type == a->xdnd_enter) {
        on_enter(window, m);
    } else if (m->message_type == a->xdnd_position) {
        if ((XWindow)m->data.l[0] != xw->dnd_source) return true;
        xw->dnd_root_x = (i64)(((unsigned long)m->data.l[2] >> 16) & 0xFFFF);
        xw->dnd_root_y = (i64)((unsigned long)m->data.l[2] & 0xFFFF);
        if (xw->dnd_root_x >= 0x8000) xw->dnd_root_x -= 0x10000;
        if (xw->dnd_root_y >= 0x8000) xw->dnd_root_y -= 0x10000;
        bool ok = xw->dnd_has_uri_list;
        send_to_source(window, a->xdnd_status, ok ? 1 : 0, 0, 0, ok ? (long)a->xdnd_action_copy : (long)None);
    } else if (m->message_type == a->xdnd_leave) {
        xw->dnd_source = 0;
        xw->dnd_has_uri_list = false;
    } else if (m->message_type == a->xdnd_drop) {
        if ((XWindow)m->data.l[0] != xw->dnd_source) return true;
        if (xw->dnd_has_uri_list) {
            xw->dnd_time = xw->dnd_version >= 1 ? (Time)m->data.l[2] : CurrentTime;
            XConvertSelection(x11.display, a->xdnd_selection, a->text_uri_list, a->trawlix_drop, xw->xid,
                              xw->dnd_time);
            XFlush(x11.display);
        } else {
            send_to_source(window, a->xdnd_finished, 0, 0, 0, 0);
            xw->dnd_source = 0;
        }
    } else {
        return false;
    }
    return true;
}
