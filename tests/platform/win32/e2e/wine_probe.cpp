// A small Windows program for the desktop tests under Wine. By default it
// opens the window through the os_ layer, shows one colour, and writes every
// input event as a line of text to the file named by its argument, until the
// window closes (or 60 s pass). Two helper modes serve the end-to-end test
// of trawlix.exe: recording the command line it was started with (the click
// commands point at it), and counting the screen's pixels of one colour.
//
//   trawlix_wine_probe.exe LOG-FILE
//   trawlix_wine_probe.exe --record OUT-FILE [ANYTHING...]
//   trawlix_wine_probe.exe --count RRGGBB X Y W H        prints the count
//   trawlix_wine_probe.exe --ink RRGGBB BACKGROUND X Y W H
//       counts the pixels of that colour blended over the background at any
//       coverage: anti-aliased text of that colour
#include <stdio.h>
#include <stdlib.h>

#include "platform/win32/win32_internal.h"

static FILE *out;
static Window *window;

static void on_event(InputEvent *e) {
    switch (e->type) {
    case EVENT_CHARACTER: fprintf(out, "char %x\n", e->character); break;
    case EVENT_KEY: fprintf(out, "key %d %d\n", e->action, e->key); break;
    case EVENT_MOUSE_BUTTON: fprintf(out, "button %d %d %d\n", e->action, e->key, e->double_click ? 1 : 0); break;
    case EVENT_WHEEL: fprintf(out, "wheel %d\n", e->wheel); break;
    case EVENT_POINTER:
        if (e->pointer_flags) fprintf(out, "pointer %d\n", e->pointer_flags);
        break;
    case EVENT_FOCUS: fprintf(out, "focus %d\n", e->focused); break;
    case EVENT_CLOSED: fprintf(out, "closed\n"); break;
    default: break;
    }
    fflush(out);
}

// The whole command line, as os_command_line gives it, into the file.
static int record(const char *path) {
    Str line = os_command_line();
    return os_write_file(str_cstr(path), line.data, (u32)line.len) == 0 ? 0 : 1;
}

// A pixel of colour blended over the background with one coverage for all
// three channels.
static bool is_ink(u32 p, u32 colour, u32 bg) {
    if (p == bg) return false;
    f64 cover[3];
    int n = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int pc = (int)((p >> shift) & 255), cc = (int)((colour >> shift) & 255), bc = (int)((bg >> shift) & 255);
        if (cc == bc) {
            if (pc < bc - 1 || pc > bc + 1) return false;
            continue;
        }
        f64 t = (f64)(pc - bc) / (f64)(cc - bc);
        if (t < 0.05 || t > 1.02) return false;
        cover[n++] = t;
    }
    for (int i = 1; i < n; i++)
        if (cover[i] - cover[0] > 0.04 || cover[0] - cover[i] > 0.04) return false;
    return true;
}

// Pixels of one colour (exactly, or as ink over bg when bg is not ~0u) in
// a rectangle of the screen.
static int count(u32 rgb, u32 bg, int x, int y, int w, int h) {
    if (w < 1 || h < 1) return 2;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info;
    memset(&info, 0, sizeof(info));
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) return 3;
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, x, y, SRCCOPY);
    u64 n = 0;
    const u32 *p = (const u32 *)bits;
    for (i64 i = 0; i < (i64)w * h; i++) {
        u32 px = p[i] & 0xFFFFFF;
        n += bg == ~0u ? px == rgb : is_ink(px, rgb, bg);
    }
    printf("%llu\n", (unsigned long long)n);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return 0;
}

int main(int argc, char **argv) {
    if (argc >= 3 && strcmp(argv[1], "--record") == 0) return record(argv[2]);
    if (argc >= 7 && strcmp(argv[1], "--count") == 0)
        return count((u32)strtoul(argv[2], nullptr, 16), ~0u, atoi(argv[3]), atoi(argv[4]), atoi(argv[5]),
                     atoi(argv[6]));
    if (argc >= 8 && strcmp(argv[1], "--ink") == 0)
        return count((u32)strtoul(argv[2], nullptr, 16), (u32)strtoul(argv[3], nullptr, 16), atoi(argv[4]),
                     atoi(argv[5]), atoi(argv[6]), atoi(argv[7]));
    if (argc < 2) return 2;
    out = fopen(argv[1], "wb");
    if (!out) return 2;
    os_init();
    if (!os_primary_monitor()) return 3;
    window = os_create_window(WINDOW_POS_DEFAULT, WINDOW_POS_DEFAULT, 400, 300, 0xFF000000, STR_LIT("Trawlix probe"),
                              WINDOW_FLAG_SOFTWARE_BUFFER);
    if (!window) return 4;
    os_set_event_callback(on_event);
    u64 start = os_now_ticks();
    bool pixel_logged = false;
    while (window->flags & WINDOW_ALIVE) {
        os_pump_messages();
        if (!(window->flags & WINDOW_ALIVE)) break;
        PixelBuffer *b = &window->pixel_buffer;
        for (i64 i = 0; i < b->width * b->height; i++) b->pixels[i] = 0xFF3366CC;
        os_present_window(window);
        u64 us = os_ticks_to_us(os_now_ticks() - start);
        if (!pixel_logged && us > 500000) {
            // What reached the screen, read back from the screen itself.
            HDC screen = GetDC(nullptr);
            COLORREF c = GetPixel(screen, (int)(window->client_x + 200), (int)(window->client_y + 150));
            ReleaseDC(nullptr, screen);
            fprintf(out, "pixel %02x%02x%02x\nready\n", GetRValue(c), GetGValue(c), GetBValue(c));
            fflush(out);
            pixel_logged = true;
        }
        if (us > 60000000) break;
        os_sleep_ms(15);
    }
    fclose(out);
    return 0;
}
