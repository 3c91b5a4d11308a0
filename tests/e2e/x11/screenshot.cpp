// Test helper for the desktop tests: reads the X server's screen (or one
// window) and saves it as PNG, or counts the pixels of one colour in a
// rectangle of it, so a test can look at what the program drew.
//
//   trawlix_screenshot png OUT.png [WINDOW-ID]
//   trawlix_screenshot count 0xRRGGBB X Y W H [WINDOW-ID]   prints the count
//   trawlix_screenshot ink 0xRRGGBB 0xBACKGROUND X Y W H [WINDOW-ID]
//       counts pixels of that colour blended over the background at any
//       coverage (anti-aliased text of that colour)
//   trawlix_screenshot shrink IN-WINDOW-ID OUT.png FACTOR   averaged, smaller
//   trawlix_screenshot resources TEXT   sets the root's RESOURCE_MANAGER
//       (e.g. "Xft.dpi:\t144\n"), as a desktop's settings daemon does
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "../../ink_pixels.h"

namespace {

struct Shot {
    int width = 0, height = 0;
    std::vector<unsigned> rgb;  // 0xRRGGBB
};

bool grab(Display *d, Window w, Shot *out) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return false;
    XImage *img = XGetImage(d, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
    if (!img) return false;
    out->width = a.width;
    out->height = a.height;
    out->rgb.resize((size_t)a.width * (size_t)a.height);
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++)
            out->rgb[(size_t)y * (size_t)a.width + (size_t)x] = (unsigned)XGetPixel(img, x, y) & 0xFFFFFFu;
    XDestroyImage(img);
    return true;
}

bool write_png(const Shot &s, const char *path, int factor) {
    int w = s.width / factor, h = s.height / factor;
    if (w < 1 || h < 1) return false;
    std::vector<unsigned char> bytes((size_t)w * (size_t)h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned sum[3] = {0, 0, 0};
            for (int dy = 0; dy < factor; dy++)
                for (int dx = 0; dx < factor; dx++) {
                    unsigned p = s.rgb[(size_t)(y * factor + dy) * (size_t)s.width + (size_t)(x * factor + dx)];
                    sum[0] += (p >> 16) & 255;
                    sum[1] += (p >> 8) & 255;
                    sum[2] += p & 255;
                }
            for (int c = 0; c < 3; c++)
                bytes[((size_t)y * (size_t)w + (size_t)x) * 3 + (size_t)c] =
                    (unsigned char)(sum[c] / (unsigned)(factor * factor));
        }
    return stbi_write_png(path, w, h, 3, bytes.data(), w * 3) != 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s png OUT [WINDOW] | count 0xRRGGBB X Y W H [WINDOW] | ink 0xRRGGBB 0xBG X Y W H [WINDOW]"
                " | shrink WINDOW OUT FACTOR\n",
                argv[0]);
        return 2;
    }
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        fprintf(stderr, "no display\n");
        return 2;
    }
    Window root = DefaultRootWindow(d);
    Shot shot;
    if (!strcmp(argv[1], "resources")) {
        XChangeProperty(d, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace, (const unsigned char *)argv[2],
                        (int)strlen(argv[2]));
        XSync(d, False);
        XCloseDisplay(d);
        return 0;
    }
    if (!strcmp(argv[1], "png")) {
        Window w = argc > 3 ? (Window)strtoul(argv[3], nullptr, 0) : root;
        if (!grab(d, w, &shot) || !write_png(shot, argv[2], 1)) return 1;
        return 0;
    }
    if (!strcmp(argv[1], "shrink") && argc > 4) {
        Window w = (Window)strtoul(argv[2], nullptr, 0);
        int factor = atoi(argv[4]);
        if (factor < 1) factor = 1;
        if (!grab(d, w, &shot) || !write_png(shot, argv[3], factor)) return 1;
        return 0;
    }
    if (!strcmp(argv[1], "count") && argc > 6) {
        unsigned colour = (unsigned)strtoul(argv[2], nullptr, 16) & 0xFFFFFFu;
        int x0 = atoi(argv[3]), y0 = atoi(argv[4]), w = atoi(argv[5]), h = atoi(argv[6]);
        Window win = argc > 7 ? (Window)strtoul(argv[7], nullptr, 0) : root;
        if (!grab(d, win, &shot)) return 1;
        long n = 0;
        for (int y = y0 < 0 ? 0 : y0; y < y0 + h && y < shot.height; y++)
            for (int x = x0 < 0 ? 0 : x0; x < x0 + w && x < shot.width; x++)
                if (shot.rgb[(size_t)y * (size_t)shot.width + (size_t)x] == colour) n++;
        printf("%ld\n", n);
        return 0;
    }
    if (!strcmp(argv[1], "ink") && argc > 7) {
        unsigned colour = (unsigned)strtoul(argv[2], nullptr, 16) & 0xFFFFFFu;
        unsigned bg = (unsigned)strtoul(argv[3], nullptr, 16) & 0xFFFFFFu;
        int x0 = atoi(argv[4]), y0 = atoi(argv[5]), w = atoi(argv[6]), h = atoi(argv[7]);
        Window win = argc > 8 ? (Window)strtoul(argv[8], nullptr, 0) : root;
        if (!grab(d, win, &shot)) return 1;
        long n = 0;
        for (int y = y0 < 0 ? 0 : y0; y < y0 + h && y < shot.height; y++)
            for (int x = x0 < 0 ? 0 : x0; x < x0 + w && x < shot.width; x++)
                if (is_ink(shot.rgb[(size_t)y * (size_t)shot.width + (size_t)x], colour, bg)) n++;
        printf("%ld\n", n);
        return 0;
    }
    fprintf(stderr, "unknown command\n");
    return 2;
}
