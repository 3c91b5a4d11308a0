// Keystroke to pixels: starts the program on a private Xvfb server with a
// folder open, types through XTest and polls the window's pixels every
// 0.2 ms until the first result rows appear below the fields. Two cases of
// the same key, each over a number of keys:
//   idle     the previous search has ended and the window is idle;
//   running  the previous keys started a search that is still running.
// In both a query without hits is selected whole with Shift+Home and
// replaced by "e", whose first hits are measured: in the idle case "e$%"
// (or the like), searched to its end; in the running case "$%" (or the
// like) typed over the selected "e", a walk of the whole tree (about 100 ms
// on /usr/include), which the selection follows at once and the key 20 to
// 37 ms later, while it still runs. The two characters change from key to
// key, so that no such query is one whose answer the program kept (shown at
// once, nothing left running). Prints median and spread.
//
//   build/keystroke-latency [--portable] [PROGRAM] [FOLDER] [KEYS]
//   (defaults: the trawlix beside this tool, /usr/include, 15)
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

static double now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static void sleep_ms(double ms) {
    if (ms <= 0) return;
    timespec t;
    t.tv_sec = (time_t)(ms / 1e3);
    t.tv_nsec = (long)((ms - (double)t.tv_sec * 1e3) * 1e6);
    nanosleep(&t, nullptr);
}

static pid_t xvfb_pid = 0, app_pid = 0;
static std::string work_dir;
static std::string exe_name = "trawlix";

static void cleanup() {
    if (app_pid > 0) kill(app_pid, SIGTERM);
    if (xvfb_pid > 0) kill(xvfb_pid, SIGTERM);
    if (app_pid > 0) waitpid(app_pid, nullptr, 0);
    if (xvfb_pid > 0) waitpid(xvfb_pid, nullptr, 0);
    app_pid = xvfb_pid = 0;
    if (!work_dir.empty()) {
        pid_t p = fork();
        if (p == 0) {
            execlp("rm", "rm", "-rf", work_dir.c_str(), (char *)nullptr);
            _exit(127);
        }
        if (p > 0) waitpid(p, nullptr, 0);
    }
}

[[noreturn]] static void fail(const char *what) {
    fprintf(stderr, "keystroke-latency: %s\n", what);
    cleanup();
    exit(1);
}

static bool copy_file(const std::string &from, const std::string &to, mode_t mode) {
    int in = open(from.c_str(), O_RDONLY);
    if (in < 0) return false;
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (out < 0) {
        close(in);
        return false;
    }
    char buf[1 << 16];
    ssize_t n;
    bool ok = true;
    while ((n = read(in, buf, sizeof buf)) > 0)
        if (write(out, buf, (size_t)n) != n) ok = false;
    close(in);
    close(out);
    return ok && n == 0;
}

// Xvfb picks a free display and writes its number to the descriptor.
static std::string start_xvfb() {
    int fds[2];
    if (pipe(fds) != 0) fail("pipe");
    xvfb_pid = fork();
    if (xvfb_pid == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
               "-noreset", (char *)nullptr);
        _exit(127);
    }
    close(fds[1]);
    char buf[32] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (n <= 0) fail("Xvfb did not start");
    std::string number(buf, (size_t)n);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    return ":" + number;
}

static void start_program(const std::string &display, const std::string &folder) {
    app_pid = fork();
    if (app_pid == 0) {
        if (chdir((work_dir + "/app").c_str()) != 0) _exit(127);
        setenv("DISPLAY", display.c_str(), 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::string exe = "./" + exe_name;
        execl(exe.c_str(), exe.c_str(), folder.c_str(), (char *)nullptr);
        _exit(127);
    }
}

struct Probe {
    Display *d;
    ::Window win;
    int width, height;
    int list_top;           // first row below the field rows
    unsigned long background;
};

static ::Window find_window(Display *d) {
    ::Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned int count = 0;
    ::Window found = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count; i++) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.c_class == InputOutput &&
            a.width > 200)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

static XImage *grab(Probe *p, int x, int y, int w, int h) {
    return XGetImage(p->d, p->win, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
}

static unsigned long pixel(XImage *img, int x, int y) { return XGetPixel(img, x, y) & 0xFFFFFF; }

// The band where the first result rows are drawn, inside the outline that
// marks a running search.
static const int BAND_X = 6, BAND_W = 300, BAND_Y = 6, BAND_H = 36;

static bool band_has_rows(Probe *p) {
    XImage *img = grab(p, BAND_X, p->list_top + BAND_Y, BAND_W, BAND_H);
    if (!img) return false;
    bool any = false;
    for (int y = 0; y < BAND_H && !any; y++)
        for (int x = 0; x < BAND_W; x++) {
            unsigned long c = pixel(img, x, y);
            if (c != p->background && c != 0xFFFF00) {
                any = true;
                break;
            }
        }
    XDestroyImage(img);
    return any;
}

// The yellow outline around the list while a search runs.
static bool search_running(Probe *p) {
    XImage *img = grab(p, 0, p->list_top, 2, 40);
    if (!img) return false;
    int yellow = 0;
    for (int y = 0; y < 40; y++)
        if (pixel(img, 0, y) == 0xFFFF00) yellow++;
    XDestroyImage(img);
    return yellow > 20;
}

static void key(Probe *p, KeySym sym, bool press) {
    KeyCode code = XKeysymToKeycode(p->d, sym);
    XTestFakeKeyEvent(p->d, code, press, CurrentTime);
}

// Types one key, with Shift when the key symbol sits on the shifted level.
static void type(Probe *p, KeySym sym, bool with_shift = false) {
    KeyCode code = XKeysymToKeycode(p->d, sym);
    if (!code) fail("a key the keyboard map does not have");
    bool shift = with_shift || XkbKeycodeToKeysym(p->d, code, 0, 0) != sym;
    if (shift) key(p, XK_Shift_L, true);
    XTestFakeKeyEvent(p->d, code, True, CurrentTime);
    XTestFakeKeyEvent(p->d, code, False, CurrentTime);
    if (shift) key(p, XK_Shift_L, false);
    XFlush(p->d);
}

static bool wait_until(Probe *p, bool (*test)(Probe *), bool want, double timeout_ms) {
    double end = now_ms() + timeout_ms;
    while (now_ms() < end) {
        if (test(p) == want) return true;
        sleep_ms(1);
    }
    return false;
}

// Milliseconds from the key's sending to the first capture that shows rows.
static double measure_e(Probe *p) {
    double t0 = now_ms();
    type(p, XK_e);
    double next = t0;
    for (;;) {
        if (band_has_rows(p)) return now_ms() - t0;
        if (now_ms() - t0 > 5000) return -1;
        next += 0.2;
        sleep_ms(next - now_ms());
    }
}

// Twelve pairs, more than the program keeps answers of, none of them in
// /usr/include's text, alone or after an "e".
static void type_no_hit_suffix(Probe *p) {
    static const KeySym pairs[12][2] = {
        {XK_dollar, XK_percent},         {XK_dollar, XK_asciicircum},     {XK_dollar, XK_asciitilde},
        {XK_percent, XK_asciicircum},    {XK_percent, XK_asciitilde},     {XK_asciicircum, XK_asciitilde},
        {XK_asciicircum, XK_percent},    {XK_asciitilde, XK_percent},     {XK_asciitilde, XK_asciicircum},
        {XK_numbersign, XK_asciitilde},  {XK_asciitilde, XK_numbersign},  {XK_asciicircum, XK_numbersign},
    };
    static int next = 0;
    const KeySym *pair = pairs[next++ % 12];
    type(p, pair[0]);
    type(p, pair[1]);
}

static void select_to_start(Probe *p) {
    key(p, XK_Shift_L, true);
    type(p, XK_Home);
    key(p, XK_Shift_L, false);
    XFlush(p->d);
}

static void report(const char *name, std::vector<double> v, int running_at_key) {
    if (v.empty()) {
        printf("%-8s no measurement\n", name);
        return;
    }
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[(size_t)(q * (double)(v.size() - 1) + 0.5)]; };
    printf("%-8s median %5.1f ms   min %5.1f  p10 %5.1f  p90 %5.1f  max %5.1f   (%zu keys", name, at(0.5), v.front(),
           at(0.1), at(0.9), v.back(), v.size());
    if (running_at_key >= 0) printf(", search running at %d of them", running_at_key);
    printf(")\n  all:");
    for (double x : v) printf(" %.1f", x);
    printf("\n");
}

int main(int argc, char **argv) {
    // --portable: the program runs as "trawlix-portable", which writes no
    // files of its own (no saved list rewritten per key).
    bool portable_name = argc > 1 && strcmp(argv[1], "--portable") == 0;
    if (portable_name) {
        argv++;
        argc--;
    }
    std::string self = argv[0];
    std::string here = self.find('/') != std::string::npos ? self.substr(0, self.rfind('/')) : ".";
    std::string program = argc > 1 ? argv[1] : here + "/trawlix";
    std::string folder = argc > 2 ? argv[2] : "/usr/include";
    int keys = argc > 3 ? atoi(argv[3]) : 15;
    if (keys < 1) keys = 1;

    char tmpl[] = "/tmp/trawlix-latency.XXXXXX";
    if (!mkdtemp(tmpl)) fail("mkdtemp");
    work_dir = tmpl;
    std::string app = work_dir + "/app";
    mkdir(app.c_str(), 0755);
    exe_name = portable_name ? "trawlix-portable" : "trawlix";
    if (!copy_file(program, app + "/" + exe_name, 0755)) fail("cannot copy the program");
    std::string font_dir = program.find('/') != std::string::npos ? program.substr(0, program.rfind('/')) : ".";
    copy_file(font_dir + "/source_code_pro.otf", app + "/source_code_pro.otf", 0644);

    std::string display = start_xvfb();
    start_program(display, folder);

    Probe p{};
    for (int i = 0; i < 100 && !p.d; i++) {
        p.d = XOpenDisplay(display.c_str());
        if (!p.d) sleep_ms(20);
    }
    if (!p.d) fail(("cannot open the Xvfb display " + display).c_str());
    int ev, er, major, minor;
    if (!XTestQueryExtension(p.d, &ev, &er, &major, &minor)) fail("no XTest on the server");
    for (int i = 0; i < 200 && !p.win; i++) {
        p.win = find_window(p.d);
        if (!p.win) sleep_ms(25);
    }
    if (!p.win) fail("the program's window did not appear");
    sleep_ms(500);  // start-up drawing
    XWindowAttributes a;
    XGetWindowAttributes(p.d, p.win, &a);
    p.width = a.width;
    p.height = a.height;
    XTestFakeMotionEvent(p.d, DefaultScreen(p.d), a.x + a.width / 2, a.y + a.height - 20, CurrentTime);
    XSetInputFocus(p.d, p.win, RevertToPointerRoot, CurrentTime);
    XSync(p.d, False);
    sleep_ms(200);

    // The field rows (Path, Src, Files) end at the third separator, grey
    // across the width; counting them keeps the band off the Files row's
    // label.
    XImage *column = grab(&p, p.width / 2, 0, 1, p.height / 2);
    if (!column) fail("cannot read the window's pixels");
    int separators = 0;
    for (int y = 0; y < p.height / 2; y++) {
        if (pixel(column, 0, y) == 0x555555 && (y == 0 || pixel(column, 0, y - 1) != 0x555555)) separators++;
        if (separators == 3 && pixel(column, 0, y) != 0x555555) {
            p.list_top = y;
            break;
        }
    }
    p.background = pixel(column, 0, p.height / 2 - 1);
    XDestroyImage(column);
    if (!p.list_top) fail("cannot find the field rows");

    // Warm-up: the tree into the page cache, and the state "e" with hits.
    type(&p, XK_e);
    if (!wait_until(&p, band_has_rows, true, 30000)) fail("typing e showed no hits");
    wait_until(&p, search_running, false, 60000);
    double t = now_ms();
    type_no_hit_suffix(&p);
    wait_until(&p, search_running, true, 2000);
    wait_until(&p, search_running, false, 60000);
    printf("%s on %s; a search without hits takes about %.0f ms; window %dx%d\n", exe_name.c_str(), folder.c_str(), now_ms() - t,
           p.width, p.height);

    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> phase(0.0, 17.0);
    std::vector<double> idle, running;
    int running_at_key = 0;
    for (int i = 0; i < keys; i++) {
        // Idle: "e$%" (or the like) searched to its end, nothing shown; the key at a random
        // point of the program's frame period.
        select_to_start(&p);
        sleep_ms(300 + phase(rng));
        double ms = measure_e(&p);
        if (ms >= 0) idle.push_back(ms);
        wait_until(&p, search_running, false, 60000);
        sleep_ms(50);
        type_no_hit_suffix(&p);
        wait_until(&p, search_running, true, 2000);
        wait_until(&p, search_running, false, 60000);
    }
    select_to_start(&p);
    type(&p, XK_e);
    wait_until(&p, band_has_rows, true, 5000);
    wait_until(&p, search_running, false, 60000);
    for (int i = 0; i < keys; i++) {
        // Running: "$%" (or the like) typed over the selected "e" starts a
        // walk without hits; the key comes while it still runs.
        sleep_ms(50);
        select_to_start(&p);
        type_no_hit_suffix(&p);
        select_to_start(&p);
        sleep_ms(20 + phase(rng));
        // The old hits are gone once the frame after the "$%" is drawn.
        wait_until(&p, band_has_rows, false, 200);
        if (search_running(&p)) running_at_key++;
        double ms = measure_e(&p);
        if (ms >= 0) running.push_back(ms);
        wait_until(&p, search_running, false, 60000);
    }
    report("idle", idle, -1);
    report("running", running, running_at_key);
    XCloseDisplay(p.d);
    cleanup();
    return 0;
}
