// Desktop tests of the X11 window layer on a private Xvfb: every test starts
// build/x11-probe (a window opened through the os_ layer that logs each
// InputEvent as a line) and drives it with xdotool, xclip and its own Xlib
// connection, which also plays the window manager and the drag source.
// Screenshots land in build/screenshots/ for a person to look at.
// GoogleTest comes before Xlib, whose macros (None, Bool) it would trip on.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// ---- The private X server --------------------------------------------------

struct Server {
    pid_t pid = 0;
    std::string name;
    Display *dpy = nullptr;  // held open so the server never resets
};
Server server;

// Starts an Xvfb of its own on the first free number from 90 up; extra
// arguments go to the server.
bool start_server(Server *out, std::vector<std::string> extra = {}) {
    for (int n = 90; n < 190; n++) {
        std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
        if (access(lock.c_str(), F_OK) == 0 || access(sock.c_str(), F_OK) == 0) continue;
        std::string name = ":" + std::to_string(n);
        pid_t pid = fork();
        if (pid == 0) {
            // The server ends with the test, also when the test crashes.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            dup2(null_fd, 2);
            std::vector<std::string> args = {"Xvfb", name, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"};
            args.insert(args.end(), extra.begin(), extra.end());
            std::vector<char *> argv;
            for (std::string &a : args) argv.push_back(&a[0]);
            argv.push_back(nullptr);
            execvp("Xvfb", argv.data());
            _exit(127);
        }
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = 0;  // lost the race for this number: try the next
                break;
            }
            // Ours only when the lock names our child: a test running beside
            // this one may have won the same number.
            std::ifstream lock_file(lock);
            long owner = 0;
            if (lock_file >> owner && owner != pid) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
                pid = 0;
                break;
            }
            if (owner == pid && access(sock.c_str(), F_OK) == 0) {
                Display *d = XOpenDisplay(name.c_str());
                if (d) {
                    out->pid = pid;
                    out->name = name;
                    out->dpy = d;
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (pid) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    return false;
}

void stop_server(Server *s) {
    if (s->dpy) XCloseDisplay(s->dpy);
    s->dpy = nullptr;
    if (s->pid) {
        kill(s->pid, SIGTERM);
        waitpid(s->pid, nullptr, 0);
    }
    s->pid = 0;
}

class XvfbEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_TRUE(start_server(&server)) << "no Xvfb could be started";
        setenv("DISPLAY", server.name.c_str(), 1);
    }
    void TearDown() override { stop_server(&server); }
};
::testing::Environment *const xvfb_env = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

int sh(const std::string &command) {
    int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string sh_output(const std::string &command) {
    std::string out;
    FILE *f = popen(command.c_str(), "r");
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
    pclose(f);
    return out;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// ---- Root properties the tests set, as a desktop would --------------------

Atom atom(const char *name) { return XInternAtom(server.dpy, name, False); }

void set_resources(const std::string &text) {
    if (text.empty())
        XDeleteProperty(server.dpy, DefaultRootWindow(server.dpy), XA_RESOURCE_MANAGER);
    else
        XChangeProperty(server.dpy, DefaultRootWindow(server.dpy), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        (const unsigned char *)text.data(), (int)text.size());
    XSync(server.dpy, False);
}

void set_workarea(long x, long y, long w, long h) {
    long v[4] = {x, y, w, h};
    XChangeProperty(server.dpy, DefaultRootWindow(server.dpy), atom("_NET_WORKAREA"), XA_CARDINAL, 32,
                    PropModeReplace, (unsigned char *)v, 4);
    XSync(server.dpy, False);
}

void clear_root_properties() {
    XDeleteProperty(server.dpy, DefaultRootWindow(server.dpy), atom("_NET_WORKAREA"));
    XDeleteProperty(server.dpy, DefaultRootWindow(server.dpy), XA_RESOURCE_MANAGER);
    XSync(server.dpy, False);
}

// ---- The probe -------------------------------------------------------------

struct Probe {
    pid_t pid = 0;
    int to_probe = -1, from_probe = -1;
    std::string partial;
    std::vector<std::string> lines;  // everything it printed
    size_t cursor = 0;               // lines before this were consumed by expect()
    unsigned long window = 0;
    int exit_code = -1;

    // display: null keeps the test's DISPLAY, "" unsets it, else replaces it.
    bool start(std::vector<std::string> args = {}, const char *display = nullptr, bool wait_ready = true) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            if (display && !*display) unsetenv("DISPLAY");
            if (display && *display) setenv("DISPLAY", display, 1);
            std::vector<char *> argv;
            std::string exe = X11_PROBE;
            argv.push_back(&exe[0]);
            for (std::string &a : args) argv.push_back(&a[0]);
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_probe = in[1];
        from_probe = out[0];
        if (!wait_ready) return true;
        std::string ready = expect("READY", 5000);
        if (ready.empty()) return false;
        window = std::stoul(ready.substr(6));
        return true;
    }

    // Reads what arrived within ms milliseconds (0: only what is there).
    bool read_some(int ms) {
        struct pollfd pfd = {from_probe, POLLIN, 0};
        if (poll(&pfd, 1, ms) <= 0) return false;
        char buf[65536];
        ssize_t n = read(from_probe, buf, sizeof(buf));
        if (n <= 0) return false;
        partial.append(buf, (size_t)n);
        size_t nl;
        while ((nl = partial.find('\n')) != std::string::npos) {
            lines.push_back(partial.substr(0, nl));
            partial.erase(0, nl + 1);
        }
        return true;
    }

    // The first unconsumed line starting with prefix, waiting up to ms; the
    // lines before it are skipped. Empty when it did not come.
    std::string expect(const std::string &prefix, int ms = 3000) {
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            for (; cursor < lines.size(); cursor++) {
                if (lines[cursor].rfind(prefix, 0) == 0) return lines[cursor++];
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return "";
            read_some((int)left);
        }
    }

    // Every unconsumed line with the prefix that arrives within ms.
    std::vector<std::string> collect(const std::string &prefix, int ms) {
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < deadline) read_some(20);
        std::vector<std::string> got;
        for (; cursor < lines.size(); cursor++)
            if (lines[cursor].rfind(prefix, 0) == 0) got.push_back(lines[cursor]);
        return got;
    }

    void send(const std::string &command) {
        std::string line = command + "\n";
        ssize_t n = write(to_probe, line.data(), line.size());
        (void)n;
    }

    // Waits for the probe to end; its exit code, or -1 after ms.
    int wait_exit(int ms = 5000) {
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < deadline) {
            int status;
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                while (read_some(50)) {
                }
                pid = 0;
                exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return exit_code;
            }
            read_some(20);
        }
        return -1;
    }

    std::string all() const {
        std::string s;
        for (const std::string &l : lines) s += l + "\n";
        return s;
    }

    ~Probe() {
        if (to_probe >= 0) close(to_probe);
        if (pid) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (from_probe >= 0) close(from_probe);
    }
};

std::string hex(unsigned long w) {
    std::ostringstream s;
    s << w;
    return s.str();
}

// Saves the root window (the whole screen) as a PNG; returns the pixels as
// 0xRRGGBB words.
std::vector<unsigned> screenshot(const std::string &name, Display *d = server.dpy) {
    XWindowAttributes attrs;
    XGetWindowAttributes(d, DefaultRootWindow(d), &attrs);
    XImage *image = XGetImage(d, DefaultRootWindow(d), 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
    std::vector<unsigned> pixels;
    if (!image) return pixels;
    std::vector<unsigned char> rgb((size_t)attrs.width * attrs.height * 3);
    pixels.resize((size_t)attrs.width * attrs.height);
    for (int y = 0; y < attrs.height; y++)
        for (int x = 0; x < attrs.width; x++) {
            unsigned long p = XGetPixel(image, x, y);
            size_t i = (size_t)y * attrs.width + x;
            pixels[i] = (unsigned)(p & 0xFFFFFF);
            rgb[i * 3] = (unsigned char)(p >> 16);
            rgb[i * 3 + 1] = (unsigned char)(p >> 8);
            rgb[i * 3 + 2] = (unsigned char)p;
        }
    XDestroyImage(image);
    std::filesystem::create_directories(SCREENSHOT_DIR);
    std::string path = std::string(SCREENSHOT_DIR) + "/" + name + ".png";
    stbi_write_png(path.c_str(), attrs.width, attrs.height, 3, rgb.data(), attrs.width * 3);
    return pixels;
}

std::string window_property(unsigned long w, const char *name, Atom *type_out = nullptr) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    std::string out;
    if (XGetWindowProperty(server.dpy, w, atom(name), 0, 1 << 20, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        size_t unit = format == 32 ? sizeof(long) : format == 16 ? 2 : 1;
        out.assign((const char *)data, count * unit);
    }
    if (data) XFree(data);
    if (type_out) *type_out = type;
    return out;
}

void send_delete_window(unsigned long w) {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = atom("WM_PROTOCOLS");
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)atom("WM_DELETE_WINDOW");
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(server.dpy, w, False, NoEventMask, &e);
    XSync(server.dpy, False);
}

class X11Desktop : public ::testing::Test {
  protected:
    void SetUp() override {
        clear_root_properties();
        set_workarea(0, 0, 1920, 1040);
        sh("xdotool mousemove 5 5");
    }
    void TearDown() override {
        if (HasFailure()) std::cerr << "probe said:\n" << probe.all();
    }
    // Starts the probe and puts the pointer and the keyboard focus on it.
    void start(std::vector<std::string> args = {}) {
        ASSERT_TRUE(probe.start(args)) << probe.all();
        ASSERT_FALSE(probe.expect("PAINT").empty());
        ASSERT_EQ(sh("xdotool windowfocus --sync " + hex(probe.window)), 0);
        ASSERT_FALSE(probe.expect("FOCUS 1").empty());
    }
    Probe probe;
};

// ---- Monitors, work area, DPI ----------------------------------------------

TEST_F(X11Desktop, MonitorWorkAreaAndDpiComeFromRandrNetWorkareaAndXftDpi) {
    struct Case {
        std::string resources;
        bool workarea;
        std::string monitor;
    } cases[] = {
        {"", true, "MONITOR 0 0 1920 1080 work=0,0,1920,1040 dpi=96 scale=1.000"},
        {"Xft.dpi:\t144\nXft.antialias:\t1\n", true, "MONITOR 0 0 1920 1080 work=0,0,1920,1040 dpi=144 scale=1.500"},
        {"Xft.antialias:\t1\n", false, "MONITOR 0 0 1920 1080 work=0,0,1920,1080 dpi=96 scale=1.000"},
    };
    for (const Case &c : cases) {
        clear_root_properties();
        if (c.workarea) set_workarea(0, 0, 1920, 1040);
        set_resources(c.resources);
        Probe p;
        ASSERT_TRUE(p.start()) << p.all();
        std::string monitor = p.lines.size() ? p.lines[0] : "";
        EXPECT_EQ(monitor.rfind(c.monitor, 0), 0u) << monitor;
        EXPECT_NE(monitor.find("primary=1"), std::string::npos) << monitor;
        int refresh = 0;
        size_t at = monitor.find("refresh=");
        if (at != std::string::npos) refresh = std::stoi(monitor.substr(at + 8));
        EXPECT_GE(refresh, 2) << monitor;
        int dpi = c.resources.find("144") != std::string::npos ? 144 : 96;
        std::string window = p.lines.size() > 1 ? p.lines[1] : "";
        EXPECT_NE(window.find("dpi=" + std::to_string(dpi)), std::string::npos) << window;
        // Centred in the work area: 800 x 600 on 1920 x 1040 starts at 560, 220.
        std::string centred = c.workarea ? "client=560,220,800,600" : "client=560,240,800,600";
        EXPECT_NE(window.find(centred + " outer=" + centred.substr(7)), std::string::npos) << window;
        // Any point finds the one monitor, also far away.
        p.send("at -5000 -5000");
        EXPECT_EQ(p.expect("AT").rfind("AT 0 0 1920 1080", 0), 0u);
    }
}

// Two RandR monitors side by side, the right one primary.
TEST_F(X11Desktop, TwoMonitorsPrimaryNearestAndTheirShareOfTheWorkArea) {
    Display *d = server.dpy;
    Window root = DefaultRootWindow(d);
    XRRScreenResources *res = XRRGetScreenResourcesCurrent(d, root);
    ASSERT_TRUE(res && res->noutput >= 1);
    XRRMonitorInfo *left = XRRAllocateMonitor(d, 1);
    XRRMonitorInfo *right = XRRAllocateMonitor(d, 0);
    auto place = [](XRRMonitorInfo *m, Atom name, bool primary, int x, int w) {
        m->name = name;
        m->primary = primary;
        m->x = x;
        m->y = 0;
        m->width = w;
        m->height = 1080;
        m->mwidth = 250;
        m->mheight = 280;
    };
    place(left, atom("LEFT"), false, 0, 1000);
    left->outputs[0] = res->outputs[0];
    place(right, atom("RIGHT"), true, 1000, 920);
    XRRSetMonitor(d, root, left);
    XRRSetMonitor(d, root, right);
    XSync(d, False);
    {
        Probe p;
        ASSERT_TRUE(p.start({"--rect", "1500", "100", "950", "300"})) << p.all();
        EXPECT_EQ(p.lines[0].rfind("MONITOR 1000 0 920 1080 work=1000,0,920,1040 dpi=96", 0), 0u) << p.lines[0];
        EXPECT_NE(p.lines[0].find("primary=1 name=RIGHT"), std::string::npos) << p.lines[0];
        struct Case {
            const char *point, *monitor;
        } cases[] = {
            {"1500 500", "AT 1000 0 920 1080 RIGHT"}, {"10 10", "AT 0 0 1000 1080 LEFT"},
            {"-50 -50", "AT 0 0 1000 1080 LEFT"},     {"999 2000", "AT 0 0 1000 1080 LEFT"},
            {"1000 2000", "AT 1000 0 920 1080 RIGHT"}, {"5000 -10", "AT 1000 0 920 1080 RIGHT"},
        };
        for (const Case &c : cases) {
            p.send(std::string("at ") + c.point);
            EXPECT_EQ(p.expect("AT"), c.monitor) << c.point;
        }
        // Fitted into the right monitor's work area: moved and narrowed.
        p.send("fit");
        p.expect("RESIZED");
        p.send("info");
        EXPECT_EQ(p.expect("INFO").rfind("INFO client=1000,100,920,300", 0), 0u) << p.all();
    }
    {
        // Centred on the primary monitor's work area.
        Probe p;
        ASSERT_TRUE(p.start()) << p.all();
        EXPECT_EQ(p.lines[1].rfind("WINDOW client=1060,220,800,600", 0), 0u) << p.lines[1];
    }
    XRRDeleteMonitor(d, root, atom("LEFT"));
    XRRDeleteMonitor(d, root, atom("RIGHT"));
    XSync(d, False);
    XFree(left);
    XFree(right);
    XRRFreeScreenResources(res);
}

TEST_F(X11Desktop, NoDisplayMeansNoMonitor) {
    for (const char *display : {"", ":8997"}) {
        Probe p;
        ASSERT_TRUE(p.start({}, display, false));
        EXPECT_EQ(p.wait_exit(), 1);
        EXPECT_NE(p.all().find("WTF no monitor!"), std::string::npos) << p.all();
    }
}

TEST_F(X11Desktop, DpiChangeOffersTheRectangleScaledForTheNewDpi) {
    start({"--rect", "100", "80", "800", "600"});
    set_resources("Xft.dpi:\t144\n");
    EXPECT_EQ(probe.expect("DPI"), "DPI 96 144 100 80 1200 900 window_dpi=144");
    // Another resource changing leaves the DPI alone: no event.
    set_resources("Xft.dpi:\t144\nXft.hinting:\t1\n");
    EXPECT_TRUE(probe.collect("DPI", 300).empty());
    // Removing the resource is back to 96.
    set_resources("");
    // The probe did not take the suggestion, so the offer scales 800 x 600.
    EXPECT_EQ(probe.expect("DPI"), "DPI 144 96 100 80 533 400 window_dpi=96");
}

// ---- The window itself ---------------------------------------------------

// The icon the task bar shows: each size of _NET_WM_ICON is, pixel for
// pixel, the PNG of that size the package installs.
TEST_F(X11Desktop, WindowCarriesTheIconOfThePackage) {
    start();
    Atom type;
    std::string raw = window_property(probe.window, "_NET_WM_ICON", &type);
    EXPECT_EQ(type, XA_CARDINAL);
    std::vector<long> words(raw.size() / sizeof(long));
    memcpy(words.data(), raw.data(), words.size() * sizeof(long));
    std::vector<int> sizes;
    size_t at = 0;
    while (at + 2 <= words.size()) {
        int w = (int)words[at], h = (int)words[at + 1];
        ASSERT_EQ(w, h);
        ASSERT_LE(at + 2 + (size_t)w * h, words.size()) << w;
        sizes.push_back(w);
        std::string png = std::string(PACKAGING_ICONS) + "/trawlix-" + std::to_string(w) + ".png";
        int pw = 0, ph = 0, channels = 0;
        unsigned char *rgba = stbi_load(png.c_str(), &pw, &ph, &channels, 4);
        ASSERT_TRUE(rgba) << png;
        ASSERT_EQ(pw, w);
        ASSERT_EQ(ph, h);
        int differ = 0;
        for (int i = 0; i < w * h; i++) {
            const unsigned char *p = rgba + (size_t)i * 4;
            unsigned long want = (unsigned long)p[3] << 24 | (unsigned long)p[0] << 16 | (unsigned long)p[1] << 8 | p[2];
            differ += ((unsigned long)words[at + 2 + i] & 0xFFFFFFFFul) != want;
        }
        stbi_image_free(rgba);
        EXPECT_EQ(differ, 0) << w << " x " << h;
        at += 2 + (size_t)w * h;
    }
    EXPECT_EQ(at, words.size());
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64}));
}

TEST_F(X11Desktop, WindowHasUtf8TitleCloseProtocolAndRequestedPosition) {
    start({"--rect", "130", "170", "640", "480"});
    Atom type;
    EXPECT_EQ(window_property(probe.window, "_NET_WM_NAME", &type), "Trawlix " TRAWLIX_VERSION_TEXT);
    EXPECT_EQ(type, atom("UTF8_STRING"));
    // A new title, as the program sets it for the folder searched: every
    // name a window manager or task bar reads.
    const std::string title = "src \xE2\x80\x94 ~/code/project \xE2\x80\x94 Trawlix " TRAWLIX_VERSION_TEXT;
    probe.send("title " + title);
    EXPECT_EQ(probe.expect("TITLE-SET"), "TITLE-SET");
    EXPECT_EQ(window_property(probe.window, "_NET_WM_NAME", &type), title);
    EXPECT_EQ(type, atom("UTF8_STRING"));
    EXPECT_EQ(window_property(probe.window, "_NET_WM_ICON_NAME"), title);
    XTextProperty name{};
    ASSERT_TRUE(XGetWMName(server.dpy, probe.window, &name));
    char **list = nullptr;
    int names = 0;
    ASSERT_GE(Xutf8TextPropertyToTextList(server.dpy, &name, &list, &names), Success);
    ASSERT_EQ(names, 1);
    EXPECT_EQ(std::string(list[0]), title);
    XFreeStringList(list);
    XFree(name.value);
    Atom *protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(server.dpy, probe.window, &protocols, &count));
    bool has_delete = false;
    for (int i = 0; i < count; i++) has_delete |= protocols[i] == atom("WM_DELETE_WINDOW");
    XFree(protocols);
    EXPECT_TRUE(has_delete);
    XSizeHints hints;
    long supplied;
    ASSERT_TRUE(XGetWMNormalHints(server.dpy, probe.window, &hints, &supplied));
    EXPECT_TRUE(hints.flags & USPosition);
    EXPECT_EQ(hints.x, 130);
    EXPECT_EQ(hints.y, 170);
    EXPECT_EQ(hints.win_gravity, StaticGravity);
    XWindowAttributes attrs;
    XGetWindowAttributes(server.dpy, probe.window, &attrs);
    EXPECT_EQ(attrs.x, 130);
    EXPECT_EQ(attrs.y, 170);
    EXPECT_EQ(attrs.width, 640);
    EXPECT_EQ(attrs.height, 480);
    probe.send("info");
    EXPECT_EQ(probe.expect("INFO"),
              "INFO client=130,170,640,480 outer=130,170,640,480 dpi=96 buffer=640x480 cap=2097152");
}

TEST_F(X11Desktop, PresentedBufferShowsItsColoursOnScreen) {
    start({"--rect", "200", "100", "400", "300"});
    sleep_ms(200);
    std::vector<unsigned> screen = screenshot("x11_present");
    ASSERT_EQ(screen.size(), 1920u * 1080u);
    auto at = [&](int x, int y) { return screen[(size_t)(100 + y) * 1920 + 200 + x]; };
    EXPECT_EQ(at(20, 20), 0xFF0000u);   // 0xFFFF0000 is red
    EXPECT_EQ(at(70, 20), 0x00FF00u);
    EXPECT_EQ(at(120, 20), 0x0000FFu);
    EXPECT_EQ(at(300, 200), 0x1A1A1Au);
    EXPECT_EQ(at(399, 299), 0x1A1A1Au);
    EXPECT_EQ(screen[(size_t)99 * 1920 + 199], 0u);  // outside stays the root's black
}

TEST_F(X11Desktop, WithoutSharedMemoryThePlainImagePathPresents) {
    Server plain;
    ASSERT_TRUE(start_server(&plain, {"-extension", "MIT-SHM"}));
    int major, minor;
    Bool pixmaps;
    EXPECT_FALSE(XShmQueryVersion(plain.dpy, &major, &minor, &pixmaps));
    {
        Probe p;
        ASSERT_TRUE(p.start({"--rect", "200", "100", "400", "300"}, plain.name.c_str())) << p.all();
        ASSERT_FALSE(p.expect("PAINT").empty());
        sleep_ms(200);
        std::vector<unsigned> screen = screenshot("x11_present_without_shm", plain.dpy);
        ASSERT_EQ(screen.size(), 1920u * 1080u);
        auto at = [&](int x, int y) { return screen[(size_t)(100 + y) * 1920 + 200 + x]; };
        EXPECT_EQ(at(20, 20), 0xFF0000u);
        EXPECT_EQ(at(70, 20), 0x00FF00u);
        EXPECT_EQ(at(120, 20), 0x0000FFu);
        EXPECT_EQ(at(399, 299), 0x1A1A1Au);
        // A resize re-makes the image over the grown heap buffer.
        XResizeWindow(plain.dpy, p.window, 1200, 700);
        XSync(plain.dpy, False);
        EXPECT_EQ(p.expect("RESIZED"), "RESIZED 1200 700 cap=4194304");
        p.expect("PAINT");
        sleep_ms(200);
        screen = screenshot("x11_resized_without_shm", plain.dpy);
        EXPECT_EQ(screen[(size_t)(100 + 20) * 1920 + 200 + 120], 0x0000FFu);
        EXPECT_EQ(screen[(size_t)(100 + 699) * 1920 + 200 + 1199], 0x1A1A1Au);
    }
    stop_server(&plain);
}

TEST_F(X11Desktop, MovesAndResizesReportTheClientAndGrowTheBuffer) {
    start({"--rect", "100", "100", "800", "600"});
    sh("xdotool windowmove --sync " + hex(probe.window) + " 300 200");
    EXPECT_EQ(probe.expect("MOVED"), "MOVED 300 200");
    sh("xdotool windowsize --sync " + hex(probe.window) + " 801 600");
    EXPECT_EQ(probe.expect("RESIZED"), "RESIZED 801 600 cap=2097152");
    sh("xdotool windowsize --sync " + hex(probe.window) + " 1024 600");
    EXPECT_EQ(probe.expect("RESIZED"), "RESIZED 1024 600 cap=4194304");
    sh("xdotool windowsize --sync " + hex(probe.window) + " 300 200");
    EXPECT_EQ(probe.expect("RESIZED"), "RESIZED 300 200 cap=4194304");  // only grows
    probe.send("info");
    EXPECT_EQ(probe.expect("INFO"), "INFO client=300,200,300,200 outer=300,200,300,200 dpi=96 buffer=300x200 cap=4194304");
    screenshot("x11_resized");
    // The program's own move, as the client area and as the whole window
    // with the frame a window manager announced.
    probe.send("move 50 60 500 400 1");
    EXPECT_EQ(probe.expect("MOVED"), "MOVED 50 60");
    EXPECT_EQ(probe.expect("RESIZED"), "RESIZED 500 400 cap=4194304");
    long extents[4] = {4, 6, 30, 8};  // left, right, top, bottom
    XChangeProperty(server.dpy, probe.window, atom("_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace,
                    (unsigned char *)extents, 4);
    XSync(server.dpy, False);
    sleep_ms(200);
    probe.send("info");
    EXPECT_EQ(probe.expect("INFO"), "INFO client=50,60,500,400 outer=46,30,510,438 dpi=96 buffer=500x400 cap=4194304");
    probe.send("move 0 0 610 538 0");
    EXPECT_EQ(probe.expect("MOVED"), "MOVED 4 30");
    EXPECT_EQ(probe.expect("RESIZED"), "RESIZED 600 500 cap=4194304");
}

TEST_F(X11Desktop, FitMovesAndShrinksIntoTheWorkArea) {
    struct Case {
        std::vector<std::string> rect;
        std::string fitted;
    } cases[] = {
        {{"1700", "900", "800", "600"}, "INFO client=1120,440,800,600"},
        {{"-300", "-50", "640", "480"}, "INFO client=0,0,640,480"},
        {{"-100", "-100", "2500", "1200"}, "INFO client=0,0,1920,1040"},
    };
    for (const Case &c : cases) {
        Probe p;
        std::vector<std::string> args = {"--rect"};
        args.insert(args.end(), c.rect.begin(), c.rect.end());
        ASSERT_TRUE(p.start(args)) << p.all();
        p.send("fit");
        ASSERT_FALSE(p.expect("FIT-SENT").empty());
        p.expect("MOVED");
        sleep_ms(150);
        p.send("info");
        EXPECT_EQ(p.expect("INFO").rfind(c.fitted, 0), 0u) << p.all();
    }
}

TEST_F(X11Desktop, CloseReportsEventElevenOnceAndTheProbeExitsZero) {
    for (bool destroy : {false, true}) {
        Probe p;
        ASSERT_TRUE(p.start()) << p.all();
        if (destroy)
            XDestroyWindow(server.dpy, p.window);  // someone else destroys it
        else
            send_delete_window(p.window);  // the window manager's close box
        XSync(server.dpy, False);
        EXPECT_EQ(p.wait_exit(), 0) << p.all();
        int closed = 0;
        for (const std::string &l : p.lines) closed += l == "CLOSED";
        EXPECT_EQ(closed, 1) << p.all();
        EXPECT_EQ(p.lines.back(), "EXIT");
    }
}

// ---- Keys and text ---------------------------------------------------------

TEST_F(X11Desktop, KeysArriveAsWindowsVirtualKeyCodes) {
    start();
    struct Case {
        const char *name;
        int vk;
    } cases[] = {
        // (Right Shift and Control are left to the unit test: xdotool presses
        // the left ones along with them.)
        {"BackSpace", 8}, {"Tab", 9},    {"Return", 13}, {"Shift_L", 16}, {"Control_L", 17}, {"Alt_L", 18}, {"Escape", 27}, {"End", 35},    {"Home", 36},    {"Left", 37},
        {"Up", 38},        {"Right", 39}, {"Down", 40},   {"Delete", 46}, {"a", 65},       {"c", 67},
        {"v", 86},         {"x", 88},     {"7", 55},      {"F1", 112},    {"F12", 123},
    };
    std::string names;
    for (const Case &c : cases) names += std::string(" ") + c.name;
    sh("xdotool key --delay 20" + names);
    for (const Case &c : cases) {
        std::string want = "KEY action=2 key=" + std::to_string(c.vk);
        EXPECT_EQ(probe.expect("KEY"), want) << c.name;
        EXPECT_EQ(probe.expect("KEY"), "KEY action=1 key=" + std::to_string(c.vk)) << c.name;
    }
}

TEST_F(X11Desktop, HeldKeyRepeatsWithoutReleasesInBetween) {
    XkbSetAutoRepeatRate(server.dpy, XkbUseCoreKbd, 150, 30);
    XSync(server.dpy, False);
    start();
    sh("xdotool keydown x; sleep 0.6; xdotool keyup x");
    std::vector<std::string> keys = probe.collect("KEY", 500);
    ASSERT_GE(keys.size(), 4u) << probe.all();
    EXPECT_EQ(keys.front(), "KEY action=2 key=88");
    EXPECT_EQ(keys.back(), "KEY action=1 key=88");
    for (size_t i = 1; i + 1 < keys.size(); i++) EXPECT_EQ(keys[i], "KEY action=3 key=88") << i;
}

TEST_F(X11Desktop, TypedTextArrivesAsOneCodePointPerCharacter) {
    start();
    // Starting with a character the keyboard map lacks, so that it is typed
    // through a remapped key code right away; four-byte UTF-8 is one event.
    // xdotool remaps one spare key code for each such character, and Xlib
    // fetches the changed map only at the next lookup: keys 30 ms apart now
    // and then read the following character's mapping, so they come slower.
    sh("xdotool type --delay 120 '\xF0\x9F\x98\x80" "Ab1 \xC3\xA9\xC3\x9F\xE2\x82\xAC\xE4\xB8\xAD\xF0\x9F\x98\x80'");
    std::vector<unsigned> want = {0x1F600, 'A', 'b', '1', ' ', 0xE9, 0xDF, 0x20AC, 0x4E2D, 0x1F600};
    for (unsigned cp : want) EXPECT_EQ(probe.expect("CHAR"), "CHAR " + std::to_string(cp));
    // Enter types a line feed, Tab a tab, Backspace and Delete nothing.
    sh("xdotool key --delay 20 Return BackSpace Delete Tab");
    std::vector<std::string> chars = probe.collect("CHAR", 500);
    EXPECT_EQ(chars, (std::vector<std::string>{"CHAR 10", "CHAR 9"}));
    // Ctrl+letter types its control character, as on Windows; the field
    // ignores text while Ctrl is held.
    sh("xdotool key ctrl+c");
    EXPECT_EQ(probe.expect("KEY action=2 key=67"), "KEY action=2 key=67");
    EXPECT_EQ(probe.expect("CHAR"), "CHAR 3");
}

// ---- Mouse -----------------------------------------------------------------

TEST_F(X11Desktop, ButtonsWithDoubleClicksInScreenPixels) {
    start({"--rect", "100", "100", "800", "600"});
    sh("xdotool mousemove 400 300");
    // Four left presses 100 ms apart: the second and the fourth complete.
    sh("xdotool click --repeat 4 --delay 100 1");
    std::vector<int> doubles;
    for (int i = 0; i < 4; i++) {
        std::string press = probe.expect("BUTTON action=2");
        EXPECT_EQ(press.rfind("BUTTON action=2 key=260 400 300 ", 0), 0u) << press;
        doubles.push_back(press.back() - '0');
        EXPECT_EQ(probe.expect("BUTTON action=1"), "BUTTON action=1 key=260 400 300 double=0");
    }
    EXPECT_EQ(doubles, (std::vector<int>{0, 1, 0, 1}));
    sleep_ms(600);
    // Left then right on the same spot: the buttons are remembered apart.
    sh("xdotool click 1 sleep 0.1 click 3 sleep 0.1 click 2");
    EXPECT_EQ(probe.expect("BUTTON action=2"), "BUTTON action=2 key=260 400 300 double=0");
    EXPECT_EQ(probe.expect("BUTTON action=2"), "BUTTON action=2 key=262 400 300 double=0");
    EXPECT_EQ(probe.expect("BUTTON action=2"), "BUTTON action=2 key=261 400 300 double=0");
    sleep_ms(600);
    // Two presses 10 pixels apart are no double click.
    sh("xdotool click 1 mousemove 410 300 click 1");
    EXPECT_EQ(probe.expect("BUTTON action=2"), "BUTTON action=2 key=260 400 300 double=0");
    EXPECT_EQ(probe.expect("BUTTON action=2"), "BUTTON action=2 key=260 410 300 double=0");
}

TEST_F(X11Desktop, WheelAndPointerCrossing) {
    start({"--rect", "100", "100", "800", "600"});
    sh("xdotool mousemove 300 250");
    EXPECT_EQ(probe.expect("POINTER"), "POINTER 300 250 flags=1");
    sh("xdotool mousemove 310 250");
    EXPECT_EQ(probe.expect("POINTER 310"), "POINTER 310 250 flags=0");
    sh("xdotool click 4 click 5");
    EXPECT_EQ(probe.expect("WHEEL"), "WHEEL 1 310 250");
    EXPECT_EQ(probe.expect("WHEEL"), "WHEEL -1 310 250");
    sh("xdotool mousemove 1500 900");
    EXPECT_EQ(probe.expect("POINTER"), "POINTER 1500 900 flags=2");
    sh("xdotool mousemove 200 200");
    EXPECT_EQ(probe.expect("POINTER"), "POINTER 200 200 flags=1");
    sh("xdotool mousemove 1500 900");
    EXPECT_EQ(probe.expect("POINTER 1500"), "POINTER 1500 900 flags=2");
    for (int i = 0; i <= 13; i++) probe.send("cursor " + std::to_string(i));
    probe.send("info");
    EXPECT_FALSE(probe.expect("INFO").empty());
}

TEST_F(X11Desktop, FocusFollowsTheKeyboardFocus) {
    start();
    XSetInputFocus(server.dpy, None, RevertToNone, CurrentTime);
    XSync(server.dpy, False);
    EXPECT_EQ(probe.expect("FOCUS"), "FOCUS 0");
    sh("xdotool windowfocus --sync " + hex(probe.window));
    EXPECT_EQ(probe.expect("FOCUS"), "FOCUS 1");
}

// ---- Clipboard -------------------------------------------------------------

TEST_F(X11Desktop, CopiedTextPastesIntoOtherPrograms) {
    start();
    probe.send("copy h\xC3\xA9llo \xE2\x82\xAC w\xC3\xB6rld\\nline two");
    ASSERT_FALSE(probe.expect("COPIED").empty());
    EXPECT_EQ(sh_output("timeout 5 xclip -o -selection clipboard"), "h\xC3\xA9llo \xE2\x82\xAC w\xC3\xB6rld\nline two");
    EXPECT_EQ(sh_output("timeout 5 xclip -o -selection clipboard -t TEXT"),
              "h\xC3\xA9llo \xE2\x82\xAC w\xC3\xB6rld\nline two");
    // STRING is Latin-1; the euro sign has no place in it.
    EXPECT_EQ(sh_output("timeout 5 xclip -o -selection clipboard -t STRING"), "h\xE9llo ? w\xF6rld\nline two");
    std::string targets = sh_output("timeout 5 xclip -o -selection clipboard -t TARGETS");
    for (const char *t : {"TARGETS", "UTF8_STRING", "STRING", "TEXT"})
        EXPECT_NE(targets.find(t), std::string::npos) << targets;
    // Its own copy pastes back without asking the server.
    probe.send("paste");
    EXPECT_EQ(probe.expect("PASTE"), "PASTE len=26 h\xC3\xA9llo \xE2\x82\xAC w\xC3\xB6rld\\x0aline two");
    // A copy of 3 MB goes out in INCR pieces.
    probe.send("copy-size 3000000");
    ASSERT_FALSE(probe.expect("COPIED").empty());
    std::string big = sh_output("timeout 10 xclip -o -selection clipboard");
    ASSERT_EQ(big.size(), 3000000u);
    bool pattern = true;
    for (size_t i = 0; i < big.size(); i++) pattern &= big[i] == (char)('a' + i % 26);
    EXPECT_TRUE(pattern);
}

TEST_F(X11Desktop, TextCopiedElsewherePastesHere) {
    start();
    probe.send("paste");  // nobody owns the clipboard
    EXPECT_EQ(probe.expect("PASTE"), "PASTE len=0 ");
    // An owner that never answers: the paste gives up (a second for each
    // of the two targets) and finds no text.
    Window silent = XCreateSimpleWindow(server.dpy, DefaultRootWindow(server.dpy), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(server.dpy, atom("CLIPBOARD"), silent, CurrentTime);
    XSync(server.dpy, False);
    probe.send("paste");
    EXPECT_EQ(probe.expect("PASTE", 6000), "PASTE len=0 ");
    XDestroyWindow(server.dpy, silent);
    XSync(server.dpy, False);
    // Our own copy is dropped when another program copies.
    probe.send("copy ours");
    ASSERT_FALSE(probe.expect("COPIED").empty());
    std::string path = std::string(SCREENSHOT_DIR) + "/../x11_clip.txt";
    struct Case {
        std::string text, target, expected;
    } cases[] = {
        {"caf\xC3\xA9 \xE2\x82\xAC\nzwei", "UTF8_STRING", "PASTE len=14 caf\xC3\xA9 \xE2\x82\xAC\\x0azwei"},
        {"caf\xE9", "STRING", "PASTE len=5 caf\xC3\xA9"},  // Latin-1 only: converted
        {std::string("cut\0after", 9), "UTF8_STRING", "PASTE len=3 cut"},
    };
    for (const Case &c : cases) {
        std::ofstream(path, std::ios::binary) << c.text;
        ASSERT_EQ(sh("xclip -i -selection clipboard -t " + c.target + " < " + path), 0);
        sleep_ms(100);
        probe.send("paste");
        EXPECT_EQ(probe.expect("PASTE"), c.expected);
    }
    // A 3 MB text arrives through INCR.
    std::string big(3000000, 'x');
    unsigned long long sum = 0;
    for (size_t i = 0; i < big.size(); i++) {
        big[i] = (char)('0' + (i * 7) % 43);
        sum = sum * 31 + (unsigned char)big[i];
    }
    std::ofstream(path, std::ios::binary) << big;
    ASSERT_EQ(sh("xclip -i -selection clipboard < " + path), 0);
    sleep_ms(100);
    probe.send("paste");
    EXPECT_EQ(probe.expect("PASTE-BIG", 10000), "PASTE-BIG len=3000000 sum=" + std::to_string(sum) + " nul=1");
    // Copying here takes the clipboard back from the other program.
    probe.send("copy mine");
    ASSERT_FALSE(probe.expect("COPIED").empty());
    EXPECT_EQ(sh_output("timeout 5 xclip -o -selection clipboard"), "mine");
    std::filesystem::remove(path);
}

// PRIMARY beside the clipboard: each selection keeps its own text, both
// ways, and another program's selection replaces ours.
TEST_F(X11Desktop, PrimaryIsOfferedAndReadBesideTheClipboard) {
    start();
    probe.send("paste-primary");  // nobody owns PRIMARY
    EXPECT_EQ(probe.expect("PRIMARY"), "PRIMARY len=0 ");
    probe.send("copy on the clipboard");
    ASSERT_FALSE(probe.expect("COPIED").empty());
    probe.send("select selected w\xC3\xB6rds");
    ASSERT_FALSE(probe.expect("SELECTED").empty());
    EXPECT_EQ(sh_output("timeout 5 xclip -o -selection primary"), "selected w\xC3\xB6rds");
    EXPECT_EQ(sh_output("timeout 5 xclip -o -selection primary -t STRING"), "selected w\xF6rds");
    EXPECT_EQ(sh_output("timeout 5 xclip -o -selection clipboard"), "on the clipboard");
    probe.send("paste-primary");
    EXPECT_EQ(probe.expect("PRIMARY"), "PRIMARY len=15 selected w\xC3\xB6rds");
    // Another program selects: a middle click here pastes its text, and the
    // clipboard stays ours.
    std::string path = std::string(SCREENSHOT_DIR) + "/../x11_primary.txt";
    std::ofstream(path, std::ios::binary) << "from xclip";
    ASSERT_EQ(sh("xclip -i -selection primary < " + path), 0);
    sleep_ms(100);
    probe.send("paste-primary");
    EXPECT_EQ(probe.expect("PRIMARY"), "PRIMARY len=10 from xclip");
    probe.send("paste");
    EXPECT_EQ(probe.expect("PASTE"), "PASTE len=16 on the clipboard");
    std::filesystem::remove(path);
}

// ---- Files dropped (the test is the drag source) ----------------------------

TEST_F(X11Desktop, DroppedFileUrisBecomeUtf8Paths) {
    start({"--rect", "100", "100", "800", "600"});
    Display *d = server.dpy;
    Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XSelectInput(d, source, PropertyChangeMask);
    Atom uri_list = atom("text/uri-list");
    XSetSelectionOwner(d, atom("XdndSelection"), source, CurrentTime);
    auto message = [&](const char *type, long l1, long l2, long l3, long l4) {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = probe.window;
        e.xclient.message_type = atom(type);
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long)source;
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(d, probe.window, False, NoEventMask, &e);
        XSync(d, False);
    };
    auto wait_message = [&](const char *type, XEvent *out) {
        auto deadline = Clock::now() + std::chrono::seconds(3);
        while (Clock::now() < deadline) {
            while (XPending(d)) {
                XNextEvent(d, out);
                if (out->type == SelectionRequest) {
                    XSelectionRequestEvent *r = &out->xselectionrequest;
                    std::string list = "file:///tmp/a%20b%C3%A9.txt\r\n# note\r\nhttp://example.org/x\r\n"
                                       "file://localhost/srv/data/\r\n";
                    XChangeProperty(d, r->requestor, r->property, uri_list, 8, PropModeReplace,
                                    (const unsigned char *)list.data(), (int)list.size());
                    XEvent reply = {};
                    reply.xselection.type = SelectionNotify;
                    reply.xselection.requestor = r->requestor;
                    reply.xselection.selection = r->selection;
                    reply.xselection.target = r->target;
                    reply.xselection.property = r->property;
                    reply.xselection.time = r->time;
                    XSendEvent(d, r->requestor, False, NoEventMask, &reply);
                    XFlush(d);
                } else if (out->type == ClientMessage && out->xclient.message_type == atom(type)) {
                    return true;
                }
            }
            sleep_ms(10);
        }
        return false;
    };
    message("XdndEnter", 5L << 24, (long)uri_list, 0, 0);
    message("XdndPosition", 0, (350L << 16) | 260L, CurrentTime, (long)atom("XdndActionCopy"));
    XEvent status;
    ASSERT_TRUE(wait_message("XdndStatus", &status));
    EXPECT_EQ(status.xclient.data.l[1] & 1, 1);
    message("XdndDrop", 0, CurrentTime, 0, 0);
    XEvent finished;
    ASSERT_TRUE(wait_message("XdndFinished", &finished));
    EXPECT_EQ(finished.xclient.data.l[1] & 1, 1);
    EXPECT_EQ(probe.expect("DROP"), "DROP 250 160 count=2 [/tmp/a b\xC3\xA9.txt] [/srv/data/]");
    XDestroyWindow(d, source);
    XSync(d, False);
}

}  // namespace
