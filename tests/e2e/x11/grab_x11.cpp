// The X side of trawlix_find_text: one rectangle of a window, read from the
// X server, clipped to the window.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

bool grab_window_rect(unsigned long window, long x0, long y0, long w, long h, std::vector<unsigned> *rgb,
                      long *out_w, long *out_h) {
    Display *d = XOpenDisplay(nullptr);
    if (!d) return false;
    XWindowAttributes a;
    bool ok = XGetWindowAttributes(d, (Window)window, &a) != 0;
    if (ok) {
        if (x0 < 0) x0 = 0;
        if (y0 < 0) y0 = 0;
        if (x0 + w > a.width) w = a.width - x0;
        if (y0 + h > a.height) h = a.height - y0;
        ok = w > 0 && h > 0;
    }
    XImage *img = ok ? XGetImage(d, (Window)window, (int)x0, (int)y0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap)
                     : nullptr;
    bool got = img != nullptr;
    if (got) {
        rgb->resize((size_t)(w * h));
        for (long y = 0; y < h; y++)
            for (long x = 0; x < w; x++) (*rgb)[(size_t)(y * w + x)] = (unsigned)XGetPixel(img, (int)x, (int)y) & 0xFFFFFFu;
        *out_w = w;
        *out_h = h;
        XDestroyImage(img);
    }
    XCloseDisplay(d);
    return got;
}
