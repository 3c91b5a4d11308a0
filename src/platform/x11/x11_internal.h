// State shared by the files of the X11 backend: the one Display of the
// process, its atoms, the monitor and window lists, and each window's own
// record (behind Window::native). Interface thread only.
#pragma once

// Xlib's own "Window" type is spelt XWindow here; Window is the program's.
#define Window XWindow
#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#undef Window

#include "core/buffers.h"
#include "core/dpi.h"
#include "platform/backend.h"
#include "platform/os.h"
#include "platform/window_rules.h"
#include "platform/x11/x11_keys.h"
#include "platform/x11/x11_text_formats.h"

struct X11Atoms {
    Atom wm_protocols, wm_delete_window, net_wm_name, utf8_string, net_frame_extents, net_workarea,
        net_current_desktop, resource_manager, clipboard, targets, text, string, incr, timestamp, multiple,
        trawlix_paste, xdnd_aware, xdnd_enter, xdnd_position, xdnd_status, xdnd_leave, xdnd_drop,
        xdnd_finished, xdnd_selection, xdnd_type_list, xdnd_action_copy, text_uri_list, trawlix_drop,
        net_wm_pid;
};

// The backend's own record of one window.
struct X11Window {
    XWindow xid;
    XImage *image;          // header over the pixel buffer, sized to the client
    XShmSegmentInfo shm;    // shmaddr non-null while the buffer is shared memory
    GC gc;
    XIC ic;
    i64 frame_left, frame_right, frame_top, frame_bottom;  // _NET_FRAME_EXTENTS
    ClickMemory clicks[3];
    bool keys_down[256];    // by keycode, to tell auto-repeat from a press
    Time press_time[256];   // of the last press, to know an input method's copy
    i32 cursor_index;
    // Drag and drop in progress (XDND).
    XWindow dnd_source;
    i32 dnd_version;
    bool dnd_has_uri_list;
    i64 dnd_root_x, dnd_root_y;
    Time dnd_time;
};

struct X11State {
    Display *display;
    bool display_tried;
    int screen;
    XWindow root;
    Visual *visual;        // 24-bit TrueColor
    int depth;
    Colormap colormap;
    bool has_shm;
    XIM im;
    X11Atoms atoms;
    i32 dpi;               // from Xft.dpi, else 96
    Time last_time;        // latest server time seen in an event
    DynArray monitors;     // Monitor *
    bool monitors_built;
    DynArray windows;      // Window *
    InputEventCallback callback;
    XWindow helper;       // unmapped window that owns the clipboard
    Cursor cursors[13];
};

extern X11State x11;

// Opens the display on first use; false when there is none.
bool x11_connect(void);
// Window record for an X window id, null when it is not one of ours.
Window *x11_find_window(XWindow xid);
// Hands an event to the registered callback (dropped when none).
void x11_report(InputEvent *event);
// Reads _NET_FRAME_EXTENTS of the window into its record (0 without one).
void x11_read_frame_extents(Window *window);
// Re-reads the client rectangle from the server and derives the whole
// window's rectangle from the frame extents.
void x11_refresh_geometry(Window *window);
// Current Xft.dpi of the root window's RESOURCE_MANAGER, 0 when unset.
i32 x11_read_resource_dpi(void);
// Re-reads Xft.dpi after RESOURCE_MANAGER changed and updates the monitors.
void x11_dpi_changed(void);
// Grows the pixel buffer for the client size and re-sizes the image header.
void x11_resize_buffer(Window *window);
// Teardown, once: alive flag cleared first, buffer freed, window destroyed
// (unless the server already did), event 11 reported, slot cleared.
void x11_close_window(Window *window, bool already_destroyed);

// Clipboard: the helper window's selection traffic. Returns true when the
// event was one of them.
bool x11_clipboard_handle_event(XEvent *event);
// XDND: client messages and the drop's selection answer.
bool x11_dnd_handle_event(Window *window, XEvent *event);
void x11_dnd_make_aware(Window *window);

// Reads a whole property (any format), deleting it; the bytes go into a
// heap block (os_free) with a NUL after them. False when it is missing.
bool x11_read_property(XWindow w, Atom property, Atom *type_out, int *format_out, u8 **data_out, u64 *len_out);
