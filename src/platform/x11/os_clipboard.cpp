// The CLIPBOARD and PRIMARY selections. Copy (or a selection in a field,
// for PRIMARY) keeps the text and owns the selection from
// an unmapped helper window, answering TARGETS, UTF8_STRING, STRING (Latin-1)
// and TEXT from inside os_pump_messages, large answers in INCR steps. Paste
// converts to UTF8_STRING, else STRING, waiting at most a second for each
// answer while serving selection traffic (other events stay queued).
#include <poll.h>

#include "platform/x11/x11_internal.h"

// What we own of each selection.
enum { SEL_CLIPBOARD, SEL_PRIMARY, SEL_COUNT };
struct Owned {
    char *text;  // heap, NUL after it; null when we own nothing
    u64 len;
    Time time;
};
static Owned owned[SEL_COUNT];

static Atom selection_atom(int which) { return which == SEL_PRIMARY ? XA_PRIMARY : x11.atoms.clipboard; }
static int selection_of(Atom selection) {
    return selection == XA_PRIMARY ? SEL_PRIMARY : selection == x11.atoms.clipboard ? SEL_CLIPBOARD : -1;
}
static void drop_owned(Owned *o) {
    os_free(o->text);
    o->text = nullptr;
    o->len = 0;
}

enum { INCR_CHUNK = 256 * 1024, MAX_TRANSFERS = 8, WAIT_MS = 1000 };

// One large answer being handed over in INCR steps.
struct Transfer {
    XWindow requestor;
    Atom property, type;
    char *data;  // heap copy of what is sent
    u64 len, sent;
    u64 last_ticks;
    bool active;
};
static Transfer transfers[MAX_TRANSFERS];

static void ensure_helper(void) {
    if (x11.helper) return;
    XSetWindowAttributes attrs = {};
    attrs.event_mask = PropertyChangeMask;
    x11.helper = XCreateWindow(x11.display, x11.root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                               CWEventMask, &attrs);
}

static Bool is_helper_property(Display *, XEvent *e, XPointer) {
    return e->type == PropertyNotify && e->xproperty.window == x11.helper;
}

// A server time stamp for owning the selection: the latest event's, else one
// fetched with an empty property append.
static Time server_time(void) {
    if (x11.last_time) return x11.last_time;
    XChangeProperty(x11.display, x11.helper, x11.atoms.timestamp, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XEvent e;
    u64 start = os_now_ticks();
    while (os_ticks_to_us(os_now_ticks() - start) < WAIT_MS * 1000ull) {
        XFlush(x11.display);
        if (XCheckIfEvent(x11.display, &e, is_helper_property, nullptr)) {
            x11.last_time = e.xproperty.time;
            return x11.last_time;
        }
        struct pollfd pfd = {ConnectionNumber(x11.display), POLLIN, 0};
        poll(&pfd, 1, 10);
    }
    return CurrentTime;
}

static void set_selection_text(int which, Str text) {
    if (!x11_connect()) return;
    ensure_helper();
    char *copy = (char *)os_alloc(text.len + 1);
    if (!copy) return;
    if (text.len) memcpy(copy, text.data, text.len);
    copy[text.len] = 0;
    Owned *o = &owned[which];
    os_free(o->text);
    o->text = copy;
    o->len = text.len;
    o->time = server_time();
    XSetSelectionOwner(x11.display, selection_atom(which), x11.helper, o->time);
    if (XGetSelectionOwner(x11.display, selection_atom(which)) != x11.helper) drop_owned(o);
    XFlush(x11.display);
}

void os_clipboard_set_text(Str text) { set_selection_text(SEL_CLIPBOARD, text); }
void os_primary_set_text(Str text) { set_selection_text(SEL_PRIMARY, text); }

// ---- Serving other programs ---------------------------------------------------

static void start_transfer(XWindow requestor, Atom property, Atom type, char *data, u64 len) {
    Transfer *slot = nullptr;
    for (Transfer &t : transfers)
        if (!t.active) {
            slot = &t;
            break;
        }
    if (!slot) {
        os_free(data);
        return;
    }
    *slot = Transfer{requestor, property, type, data, len, 0, os_now_ticks(), true};
    // The requestor deletes the property to ask for each next piece.
    XSelectInput(x11.display, requestor, PropertyChangeMask);
    long size = (long)len;
    XChangeProperty(x11.display, requestor, property, x11.atoms.incr, 32, PropModeReplace, (unsigned char *)&size, 1);
}

static void end_transfer(Transfer *t) {
    os_free(t->data);
    t->active = false;
    bool other = false;
    for (Transfer &o : transfers)
        if (o.active && o.requestor == t->requestor) other = true;
    if (!other) XSelectInput(x11.display, t->requestor, NoEventMask);
}

static void continue_transfer(Transfer *t) {
    u64 n = t->len - t->sent;
    if (n > INCR_CHUNK) n = INCR_CHUNK;
    XChangeProperty(x11.display, t->requestor, t->property, t->type, 8, PropModeReplace,
                    (const unsigned char *)t->data + t->sent, (int)n);
    t->sent += n;
    t->last_ticks = os_now_ticks();
    if (n == 0) end_transfer(t);  // the empty piece ends it
}

static void answer_request(XSelectionRequestEvent *r) {
    XSelectionEvent reply = {};
    reply.type = SelectionNotify;
    reply.display = r->display;
    reply.requestor = r->requestor;
    reply.selection = r->selection;
    reply.target = r->target;
    reply.time = r->time;
    reply.property = None;
    Atom property = r->property != None ? r->property : r->target;  // obsolete requestors
    const X11Atoms *a = &x11.atoms;
    int which = selection_of(r->selection);
    Owned *o = which >= 0 ? &owned[which] : nullptr;
    bool ours = o && o->text && r->owner == x11.helper;
    if (ours && r->target == a->targets) {
        Atom list[5] = {a->targets, a->utf8_string, a->string, a->text, a->timestamp};
        XChangeProperty(x11.display, r->requestor, property, XA_ATOM, 32, PropModeReplace, (unsigned char *)list, 5);
        reply.property = property;
    } else if (ours && r->target == a->timestamp) {
        long stamp = (long)o->time;
        XChangeProperty(x11.display, r->requestor, property, XA_INTEGER, 32, PropModeReplace,
                        (unsigned char *)&stamp, 1);
        reply.property = property;
    } else if (ours && (r->target == a->utf8_string || r->target == a->text || r->target == a->string)) {
        bool latin1 = r->target == a->string;
        char *data = (char *)os_alloc(o->len + 1);
        if (data) {
            u64 len = o->len;
            if (latin1)
                len = utf8_to_latin1(o->text, o->len, data);
            else if (o->len)
                memcpy(data, o->text, o->len);
            Atom type = latin1 ? a->string : a->utf8_string;
            if (len > INCR_CHUNK) {
                start_transfer(r->requestor, property, type, data, len);
            } else {
                XChangeProperty(x11.display, r->requestor, property, type, 8, PropModeReplace,
                                (unsigned char *)data, (int)len);
                os_free(data);
            }
            reply.property = property;
        }
    }
    XSendEvent(x11.display, r->requestor, False, NoEventMask, (XEvent *)&reply);
    XFlush(x11.display);
}

bool x11_clipboard_handle_event(XEvent *e) {
    if (!x11.helper) return false;
    if (e->type == SelectionRequest && e->xselectionrequest.owner == x11.helper) {
        answer_request(&e->xselectionrequest);
        return true;
    }
    if (e->type == SelectionClear && e->xselectionclear.window == x11.helper) {
        int which = selection_of(e->xselectionclear.selection);
        if (which >= 0) drop_owned(&owned[which]);
        return true;
    }
    if (e->type == PropertyNotify && e->xproperty.state == PropertyDelete) {
        for (Transfer &t : transfers)
            if (t.active && t.requestor == e->xproperty.window && t.property == e->xproperty.atom) {
                continue_transfer(&t);
                return true;
            }
    }
    // A requestor that stopped asking is given up after a while.
    for (Transfer &t : transfers)
        if (t.active && os_ticks_to_us(os_now_ticks() - t.last_ticks) > 5000000ull) end_transfer(&t);
    return false;
}

// ---- Pasting ----------------------------------------------------------------

static Bool is_selection_traffic(Display *, XEvent *e, XPointer) {
    if (e->type == SelectionNotify) return e->xselection.requestor == x11.helper;
    if (e->type == SelectionRequest) return e->xselectionrequest.owner == x11.helper;
    if (e->type == SelectionClear) return e->xselectionclear.window == x11.helper;
    if (e->type == PropertyNotify) {
        if (e->xproperty.window == x11.helper) return true;
        for (Transfer &t : transfers)
            if (t.active && t.requestor == e->xproperty.window) return true;
    }
    return false;
}

// Waits for the next SelectionNotify or helper PropertyNotify (NewValue of
// the paste property) within WAIT_MS, serving other selection traffic.
static bool wait_for(int type, XEvent *out) {
    u64 start = os_now_ticks();
    for (;;) {
        XFlush(x11.display);
        XEvent e;
        while (XCheckIfEvent(x11.display, &e, is_selection_traffic, nullptr)) {
            if (e.type == PropertyNotify && e.xproperty.window == x11.helper) x11.last_time = e.xproperty.time;
            if (type == SelectionNotify && e.type == SelectionNotify) {
                *out = e;
                return true;
            }
            if (type == PropertyNotify && e.type == PropertyNotify && e.xproperty.window == x11.helper &&
                e.xproperty.atom == x11.atoms.trawlix_paste && e.xproperty.state == PropertyNewValue) {
                *out = e;
                return true;
            }
            x11_clipboard_handle_event(&e);
        }
        u64 waited_ms = os_ticks_to_us(os_now_ticks() - start) / 1000;
        if (waited_ms >= WAIT_MS) return false;
        struct pollfd pfd = {ConnectionNumber(x11.display), POLLIN, 0};
        poll(&pfd, 1, (int)(WAIT_MS - waited_ms) < 20 ? (int)(WAIT_MS - waited_ms) : 20);
    }
}

// Appends bytes to a growing heap block.
static bool append(char **buf, u64 *len, u64 *cap, const u8 *data, u64 n) {
    if (*len + n + 1 > *cap) {
        u64 c = *cap ? *cap : 4096;
        while (c < *len + n + 1) c *= 2;
        char *grown = (char *)os_realloc(*buf, c);
        if (!grown) return false;
        *buf = grown;
        *cap = c;
    }
    if (n) memcpy(*buf + *len, data, n);
    *len += n;
    (*buf)[*len] = 0;
    return true;
}

// The selection converted to one target; false when the owner refused or
// did not answer in time.
static bool convert_to(Atom selection, Atom target, char **buf, u64 *len, Atom *type_out) {
    Display *d = x11.display;
    XDeleteProperty(d, x11.helper, x11.atoms.trawlix_paste);
    XConvertSelection(d, selection, target, x11.atoms.trawlix_paste, x11.helper,
                      x11.last_time ? x11.last_time : CurrentTime);
    XEvent notify;
    if (!wait_for(SelectionNotify, &notify) || notify.xselection.property == None) return false;
    Atom type;
    int format;
    u8 *data;
    u64 n;
    if (!x11_read_property(x11.helper, x11.atoms.trawlix_paste, &type, &format, &data, &n)) return false;
    u64 cap = 0;
    *buf = nullptr;
    *len = 0;
    *type_out = type;
    if (type != x11.atoms.incr) {
        XDeleteProperty(d, x11.helper, x11.atoms.trawlix_paste);
        bool ok = format == 8 && append(buf, len, &cap, data, n);
        os_free(data);
        if (!ok) {
            os_free(*buf);
            *buf = nullptr;
        }
        return ok;
    }
    // INCR: deleting the property asks for each piece; an empty piece ends.
    os_free(data);
    XDeleteProperty(d, x11.helper, x11.atoms.trawlix_paste);
    for (;;) {
        XEvent e;
        if (!wait_for(PropertyNotify, &e)) break;
        if (!x11_read_property(x11.helper, x11.atoms.trawlix_paste, &type, &format, &data, &n)) continue;
        *type_out = type;
        XDeleteProperty(d, x11.helper, x11.atoms.trawlix_paste);
        bool ok = n == 0 || append(buf, len, &cap, data, n);
        os_free(data);
        if (n == 0 && ok) return *buf != nullptr || append(buf, len, &cap, nullptr, 0);
        if (!ok) break;
    }
    os_free(*buf);
    *buf = nullptr;
    *len = 0;
    return false;
}

static Str finish_text(char *buf, u64 len) {
    // The text ends at its first NUL, as the clipboard's text formats do.
    u64 n = strnlen(buf, len);
    if (n == 0) {
        os_free(buf);
        return Str{0, nullptr};
    }
    buf[n] = 0;
    return Str{n, buf};
}

static Str get_selection_text(int which) {
    if (!x11_connect()) return Str{0, nullptr};
    ensure_helper();
    Display *d = x11.display;
    Atom selection = selection_atom(which);
    XWindow owner = XGetSelectionOwner(d, selection);
    if (owner == None) return Str{0, nullptr};
    if (owner == x11.helper) {
        const Owned *o = &owned[which];
        if (!o->text) return Str{0, nullptr};
        char *copy = (char *)os_alloc(o->len + 1);
        if (!copy) return Str{0, nullptr};
        memcpy(copy, o->text, o->len + 1);
        return finish_text(copy, o->len);
    }
    char *buf = nullptr;
    u64 len = 0;
    Atom type = None;
    // Some owners answer every request in their own format: the type of the
    // answer, not the request, says whether it is Latin-1.
    bool got = convert_to(selection, x11.atoms.utf8_string, &buf, &len, &type) ||
               convert_to(selection, x11.atoms.string, &buf, &len, &type);
    if (got && type != x11.atoms.string) return finish_text(buf, len);
    if (got) {
        char *utf8 = (char *)os_alloc(len * 2 + 1);
        if (!utf8) {
            os_free(buf);
            return Str{0, nullptr};
        }
        u64 n = latin1_to_utf8(buf, len, utf8);
        os_free(buf);
        return finish_text(utf8, n);
    }
    return Str{0, nullptr};
}

Str os_clipboard_get_text(void) { return get_selection_text(SEL_CLIPBOARD); }
Str os_primary_get_text(void) { return get_selection_text(SEL_PRIMARY); }
