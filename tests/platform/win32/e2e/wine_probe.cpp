// A small Windows program for the desktop tests under Wine. By default it
// opens the window through the os_ layer, shows one colour, and writes every
// input event as a line of text to the file named by its argument, until the
// window closes (or 60 s pass). A second mode serves the end-to-end test of
// trawlix.exe: recording the command line it was started with (the click
// commands point at it).
//
//   trawlix_wine_probe.exe LOG-FILE
//   trawlix_wine_probe.exe --record OUT-FILE [ANYTHING...]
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

int main(int argc, char **argv) {
    if (argc >= 3 && strcmp(argv[1], "--record") == 0) return record(argv[2]);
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
