// x11-probe: a window opened through the os_ layer that prints every
// InputEvent as one line on stdout and obeys line commands on stdin:
//   copy TEXT | copy-size N (N bytes of a pattern) | paste | move X Y W H C
//   (C 1 for the client area) | fit | cursor N | info | quit
// Options: --rect X Y W H (client rectangle; centred when left out).
// Exit 0 when the window closes, 1 when there is no monitor or window.
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/os.h"
#include "render/app_icon.h"

// Null until main stores the created window here, after which the drawing code and the commands
// all work on it. The event callback is registered before that, so on_event reads the window from
// the event and not from this variable.
static Window *window;

static void print_window(const char *tag) {
    printf("%s client=%lld,%lld,%lld,%lld outer=%lld,%lld,%lld,%lld dpi=%d buffer=%lldx%lld cap=%llu\n", tag,
           (long long)window->client_x, (long long)window->client_y, (long long)window->client_width,
           (long long)window->client_height, (long long)window->x, (long long)window->y, (long long)window->width,
           (long long)window->height, window->dpi, (long long)window->pixel_buffer.width,
           (long long)window->pixel_buffer.height, (unsigned long long)window->pixel_buffer.capacity);
}

static void on_event(InputEvent *e) {
    switch (e->type) {
    case EVENT_POINTER: printf("POINTER %lld %lld flags=%u\n", (long long)e->x, (long long)e->y, e->pointer_flags); break;
    case EVENT_MOUSE_BUTTON:
        printf("BUTTON action=%u key=%u %lld %lld double=%d\n", e->action, e->key, (long long)e->x, (long long)e->y,
               e->double_click ? 1 : 0);
        break;
    case EVENT_WHEEL: printf("WHEEL %d %lld %lld\n", e->wheel, (long long)e->x, (long long)e->y); break;
    case EVENT_KEY: printf("KEY action=%u key=%u\n", e->action, e->key); break;
    case EVENT_CHARACTER: printf("CHAR %u\n", e->character); break;
    case EVENT_MOVED: printf("MOVED %lld %lld\n", (long long)e->x, (long long)e->y); break;
    case EVENT_RESIZED:
        printf("RESIZED %lld %lld cap=%llu\n", (long long)e->width, (long long)e->height,
               (unsigned long long)e->window->pixel_buffer.capacity);
        break;
    case EVENT_FOCUS: printf("FOCUS %u\n", e->focused); break;
    case EVENT_FILES_DROPPED: {
        printf("DROP %lld %lld count=%u", (long long)e->x, (long long)e->y, e->path_count);
        // The paths lie back to back, each ended by a zero byte, and an empty string ends the
        // list: "a", "bc", "" prints [a] [bc]. The loop relies on that ending and not on
        // path_count.
        for (const char *p = e->paths; *p; p += strlen(p) + 1) printf(" [%s]", p);
        printf("\n");
        break;
    }
    case EVENT_CLOSED: printf("CLOSED\n"); break;
    case EVENT_PAINT: printf("PAINT\n"); break;
    case EVENT_DPI_CHANGED:
        printf("DPI %u %u %lld %lld %lld %lld window_dpi=%d\n", e->old_dpi, e->new_dpi, (long long)e->x,
               (long long)e->y, (long long)e->width, (long long)e->height, e->window->dpi);
        break;
    default: printf("OTHER %u\n", e->type); break;
    }
    // A piped stdout is buffered in blocks, so without the flush a reading program would see
    // events late.
    fflush(stdout);
}

// Background with red, green and blue squares at 10, 60 and 110 pixels, so
// that a screenshot shows the colour layout.
static void draw(void) {
    PixelBuffer *pb = &window->pixel_buffer;
    // With no pixel memory there is nothing to fill, and the window isn't presented either.
    if (!pb->pixels) return;
    for (i64 i = 0; i < pb->width * pb->height; i++) pb->pixels[i] = 0xFF1A1A1A;
    const u32 colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    // Each square is 40 pixels wide with a gap of 10, so k = 2 covers x 110 to 149. The tests
    // against width and height clip the squares in a small window, which keeps the writes inside
    // the buffer.
    for (int k = 0; k < 3; k++)
        for (i64 y = 10; y < 50 && y < pb->height; y++)
            for (i64 x = 10 + 50 * k; x < 50 + 50 * k && x < pb->width; x++) pb->pixels[y * pb->width + x] = colours[k];
    os_present_window(window);
}

// Keeps any text on one output line: a line feed comes out as \x0a and a backslash is doubled, so
// the two can't be confused. Bytes from 128 up pass unchanged, which leaves UTF-8 readable. len
// counts the raw bytes, not the escaped ones.
static void print_escaped(const char *tag, Str s) {
    printf("%s len=%llu ", tag, (unsigned long long)s.len);
    for (u64 i = 0; i < s.len; i++) {
        unsigned char c = (unsigned char)s.data[i];
        if (c == '\\') printf("\\\\");
        else if (c < 32 || c == 127) printf("\\x%02x", c);
        else putchar(c);
    }
    printf("\n");
}

static void run_command(const std::string &line) {
    if (line.rfind("copy ", 0) == 0) {
        std::string text = line.substr(5);
        // \n in the command stands for a line feed
        std::string decoded;
        for (size_t i = 0; i < text.size(); i++) {
            if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
                decoded += '\n';
                i++;
            } else {
                decoded += text[i];
            }
        }
        os_clipboard_set_text(Str{decoded.size(), decoded.data()});
        printf("COPIED\n");
    } else if (line.rfind("select ", 0) == 0) {
        // Offered as PRIMARY, as a selection in a field is.
        std::string text = line.substr(7);
        os_primary_set_text(Str{text.size(), text.data()});
        printf("SELECTED\n");
    } else if (line == "paste-primary") {
        Str s = os_primary_get_text();
        print_escaped("PRIMARY", s);
        if (s.data) os_free((void *)s.data);
    } else if (line.rfind("copy-size ", 0) == 0) {
        size_t n = strtoull(line.c_str() + 10, nullptr, 10);
        std::string text(n, 'x');
        for (size_t i = 0; i < n; i++) text[i] = (char)('a' + i % 26);
        os_clipboard_set_text(Str{text.size(), text.data()});
        printf("COPIED\n");
    } else if (line == "paste") {
        Str s = os_clipboard_get_text();
        if (s.len > 4096) {
            unsigned long long sum = 0;
            for (u64 i = 0; i < s.len; i++) sum = sum * 31 + (unsigned char)s.data[i];
            printf("PASTE-BIG len=%llu sum=%llu nul=%d\n", (unsigned long long)s.len, sum, s.data[s.len] == 0);
        } else {
            print_escaped("PASTE", s);
        }
        if (s.data) os_free((void *)s.data);
    } else if (line.rfind("move ", 0) == 0) {
        long long x, y, w, h;
        int client;
        if (sscanf(line.c_str() + 5, "%lld %lld %lld %lld %d", &x, &y, &w, &h, &client) == 5)
            os_move_window(window, x, y, w, h, client != 0);
        printf("MOVE-SENT\n");
    } else if (line.rfind("title ", 0) == 0) {
        std::string text = line.substr(6);
        os_set_window_title(window, Str{text.size(), text.data()});
        printf("TITLE-SET\n");
    } else if (line == "fit") {
        os_fit_window_to_monitor(window, true);
        printf("FIT-SENT\n");
    } else if (line.rfind("cursor ", 0) == 0) {
        os_set_cursor(atoi(line.c_str() + 7));
        printf("CURSOR-SET\n");
    } else if (line == "info") {
        print_window("INFO");
    } else if (line.rfind("at ", 0) == 0) {
        int x, y;
        if (sscanf(line.c_str() + 3, "%d %d", &x, &y) == 2) {
            Monitor *m = os_monitor_at(x, y);
            if (m) printf("AT %lld %lld %lld %lld %.*s\n", (long long)m->x, (long long)m->y, (long long)m->width,
                          (long long)m->height, (int)m->name.len, m->name.data);
        }
    } else if (line == "quit") {
        exit(0);
    }
    fflush(stdout);
}

int main(int argc, char **argv) {
    os_init();
    i32 x = WINDOW_POS_DEFAULT, y = WINDOW_POS_DEFAULT, w = 800, h = 600;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--rect") && i + 4 < argc) {
            x = atoi(argv[i + 1]);
            y = atoi(argv[i + 2]);
            w = atoi(argv[i + 3]);
            h = atoi(argv[i + 4]);
            i += 4;
        }
    }
    Monitor *m = os_primary_monitor();
    if (!m) {
        printf("WTF no monitor!\n");
        return 1;
    }
    printf("MONITOR %lld %lld %lld %lld work=%lld,%lld,%lld,%lld dpi=%d scale=%.3f refresh=%d primary=%u name=%.*s\n",
           (long long)m->x, (long long)m->y, (long long)m->width, (long long)m->height, (long long)m->work_x,
           (long long)m->work_y, (long long)m->work_width, (long long)m->work_height, m->dpi, m->scale,
           m->refresh_rate, m->flags & MONITOR_PRIMARY, (int)m->name.len, m->name.data);
    os_set_event_callback(on_event);
    window = os_create_window(x, y, w, h, 0xFF1A1A1A, STR_LIT("Trawlix " TRAWLIX_VERSION_TEXT), 1);
    if (!window) {
        printf("WTF failed to open window!\n");
        return 1;
    }
    // The program's icon, as the program sets it.
    set_app_window_icon(window);
    print_window("WINDOW");
    printf("READY %llu\n", (unsigned long long)window->handle);
    fflush(stdout);
    draw();

    std::string pending;
    while (window->flags & WINDOW_ALIVE) {
        i32 n = os_pump_messages();
        if (!(window->flags & WINDOW_ALIVE)) break;
        if (n > 0) draw();
        struct pollfd pfd = {0, POLLIN, 0};
        while (poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLIN | POLLHUP))) {
            char buf[4096];
            ssize_t got = read(0, buf, sizeof(buf));
            if (got <= 0) {
                pfd.fd = -1;
                break;
            }
            pending.append(buf, (size_t)got);
            size_t nl;
            while ((nl = pending.find('\n')) != std::string::npos) {
                run_command(pending.substr(0, nl));
                pending.erase(0, nl + 1);
            }
        }
        os_sleep_ms(5);
    }
    printf("EXIT\n");
    fflush(stdout);
    return 0;
}
