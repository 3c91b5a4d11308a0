// Test helper for the desktop tests: drops one path on a window as a file
// manager does, through the XDND protocol (text/uri-list), and waits until
// the window says it has taken it. Works on any XDND target, the program's
// own window as well as Wine's, which hands the drop on as WM_DROPFILES.
//
//   trawlix_xdnd_drop WINDOW-ID PATH [X Y]   (window pixels, default 50 100)
//   exit code 0 once the target finished, 1 when it refused or said nothing
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

Display *d;

Atom atom(const char *name) { return XInternAtom(d, name, False); }

// The window that announces XdndAware: the given one or one below it.
Window aware_window(Window w, long *version) {
    Atom type;
    int format;
    unsigned long n, left;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(d, w, atom("XdndAware"), 0, 1, False, AnyPropertyType, &type, &format, &n, &left,
                           &data) == Success &&
        data && n == 1) {
        *version = *(long *)data;
        XFree(data);
        return w;
    }
    if (data) XFree(data);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; i++) found = aware_window(children[i], version);
    if (children) XFree(children);
    return found;
}

void send(Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    long l[5] = {l0, l1, l2, l3, l4};
    for (int i = 0; i < 5; i++) e.xclient.data.l[i] = l[i];
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
}

std::string file_uri(const char *path) {
    std::string out = "file://";
    for (const unsigned char *p = (const unsigned char *)path; *p; p++) {
        unsigned char c = *p;
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || strchr("/-._~", c);
        if (plain) {
            out += (char)c;
        } else {
            char hex[4];
            snprintf(hex, sizeof(hex), "%%%02X", c);
            out += hex;
        }
    }
    return out + "\r\n";
}

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s WINDOW-ID PATH [X Y]\n", argv[0]);
        return 2;
    }
    d = XOpenDisplay(nullptr);
    if (!d) return 2;
    Window given = (Window)strtoul(argv[1], nullptr, 0);
    int x = argc > 4 ? atoi(argv[3]) : 50, y = argc > 4 ? atoi(argv[4]) : 100;
    long version = 0;
    Window target = aware_window(given, &version);
    if (!target) {
        fprintf(stderr, "no XdndAware window under 0x%lx\n", given);
        return 1;
    }
    if (version > 5) version = 5;
    Window root = DefaultRootWindow(d);
    Window source = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(d, source, PropertyChangeMask);
    // A real time stamp for the selection, from a property change.
    XChangeProperty(d, source, atom("TRAWLIX_DND_TIME"), XA_STRING, 8, PropModeReplace, (const unsigned char *)"", 0);
    XEvent e;
    Time stamp = CurrentTime;
    for (;;) {
        XNextEvent(d, &e);
        if (e.type == PropertyNotify) {
            stamp = e.xproperty.time;
            break;
        }
    }
    Atom selection = atom("XdndSelection"), uri_list = atom("text/uri-list"), copy = atom("XdndActionCopy");
    XSetSelectionOwner(d, selection, source, stamp);
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(d, given, root, x, y, &rx, &ry, &child);
    std::string uri = file_uri(argv[2]);

    send(target, atom("XdndEnter"), (long)source, version << 24, (long)uri_list, 0, 0);
    send(target, atom("XdndPosition"), (long)source, 0, ((long)rx << 16) | (ry & 0xFFFF), (long)stamp, (long)copy);
    bool dropped = false, accepted = false;
    double start = now();
    while (now() - start < 10) {
        if (!XPending(d)) {
            timespec pause{0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
            continue;
        }
        XNextEvent(d, &e);
        if (e.type == ClientMessage && e.xclient.message_type == atom("XdndStatus") && !dropped) {
            accepted = (e.xclient.data.l[1] & 1) != 0;
            if (!accepted) break;
            send(target, atom("XdndDrop"), (long)source, 0, (long)stamp, 0, 0);
            dropped = true;
        } else if (e.type == SelectionRequest) {
            XSelectionRequestEvent *r = &e.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = r->requestor;
            reply.xselection.selection = r->selection;
            reply.xselection.target = r->target;
            reply.xselection.time = r->time;
            reply.xselection.property = None;
            if (r->target == uri_list) {
                Atom property = r->property ? r->property : r->target;
                XChangeProperty(d, r->requestor, property, uri_list, 8, PropModeReplace,
                                (const unsigned char *)uri.data(), (int)uri.size());
                reply.xselection.property = property;
            }
            XSendEvent(d, r->requestor, False, NoEventMask, &reply);
            XFlush(d);
        } else if (e.type == ClientMessage && e.xclient.message_type == atom("XdndFinished")) {
            XCloseDisplay(d);
            return 0;
        }
    }
    if (!dropped) send(target, atom("XdndLeave"), (long)source, 0, 0, 0, 0);
    fprintf(stderr, accepted ? "the drop was not finished\n" : "the target did not accept the drop\n");
    XCloseDisplay(d);
    return 1;
}
