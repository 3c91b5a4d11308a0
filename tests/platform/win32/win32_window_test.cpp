// The window layer on Win32: the window procedure driven with real messages
// (skipped without a display), and the clipboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/win32_internal.h"
#include "test_support.h"

#include <shlobj.h>

namespace {
std::vector<InputEvent> events;
std::vector<std::string> dropped;
void record(InputEvent *e) {
    events.push_back(*e);
    if (e->type == EVENT_FILES_DROPPED)
        for (const char *p = e->paths; *p; p += strlen(p) + 1) dropped.push_back(p);
}
std::vector<InputEvent> of_type(u8 type) {
    std::vector<InputEvent> r;
    for (const InputEvent &e : events)
        if (e.type == type) r.push_back(e);
    return r;
}

// One window serves the whole suite (closing a window takes Wine two
// seconds); the close test comes last and ends it.
struct WindowTest : ::testing::Test {
    static Window *shared;
    static Window opened;
    Window *window = nullptr;
    HWND hwnd = nullptr;
    void SetUp() override {
        os_init();
        if (!os_primary_monitor()) GTEST_SKIP() << "no display";
        if (!shared || !(shared->flags & WINDOW_ALIVE)) {
            shared = os_create_window(WINDOW_POS_DEFAULT, WINDOW_POS_DEFAULT, 800, 600, 0xFF202020,
                                      STR_LIT("Trawlix test"), WINDOW_FLAG_SOFTWARE_BUFFER);
            if (shared) opened = *shared;  // as it opened, whichever test runs first
        }
        ASSERT_NE(shared, nullptr);
        window = shared;
        hwnd = (HWND)(uintptr_t)window->handle;
        os_pump_messages();
        events.clear();
        dropped.clear();
        os_set_event_callback(record);
    }
    void TearDown() override { os_set_event_callback(nullptr); }
    static void TearDownTestSuite() {
        if (shared && (shared->flags & WINDOW_ALIVE)) SendMessageW((HWND)(uintptr_t)shared->handle, WM_CLOSE, 0, 0);
    }
    void send(UINT message, WPARAM w, LPARAM l) { SendMessageW(hwnd, message, w, l); }
};
Window *WindowTest::shared;
Window WindowTest::opened;
}  // namespace

TEST_F(WindowTest, OpensCentredWithItsClassAndBuffer) {
    wchar_t cls[64];
    GetClassNameW(hwnd, cls, 64);
    EXPECT_STREQ(cls, L"trawlix_window");
    // The class carries the exe's icon (the test program has it too), large
    // and small, at the sizes the system asks for.
    struct {
        int which, width_metric;
    } icons[] = {{GCLP_HICON, SM_CXICON}, {GCLP_HICONSM, SM_CXSMICON}};
    for (auto &i : icons) {
        HICON icon = (HICON)GetClassLongPtrW(hwnd, i.which);
        ASSERT_NE(icon, nullptr) << i.which;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bm{};
        GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bm), &bm);
        EXPECT_EQ(bm.bmWidth, GetSystemMetrics(i.width_metric)) << i.which;
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
    }
    Monitor *m = os_monitor_at(WINDOW_POS_DEFAULT, WINDOW_POS_DEFAULT);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m, os_primary_monitor());
    EXPECT_GE(m->refresh_rate, 2);
    EXPECT_GT(m->work_width, 0);
    EXPECT_GT(m->name.len, 0u);
    EXPECT_EQ(opened.client_width, 800);
    EXPECT_EQ(opened.client_height, 600);
    EXPECT_EQ(opened.client_x, m->work_x + m->work_width / 2 - 400);
    EXPECT_EQ(opened.client_y, m->work_y + m->work_height / 2 - 300);
    EXPECT_EQ(opened.flags & (WINDOW_ALIVE | WINDOW_HAS_BUFFER), WINDOW_ALIVE | WINDOW_HAS_BUFFER);
    EXPECT_EQ(opened.pixel_buffer.width, 800);
    EXPECT_EQ(opened.pixel_buffer.height, 600);
    EXPECT_EQ(opened.pixel_buffer.capacity, 2097152u);
    EXPECT_GE(window->dpi, 96);
    // Far left of and above every monitor: the nearest one is still found.
    EXPECT_NE(os_monitor_at(-100000, -100000), nullptr);
    window->pixel_buffer.pixels[0] = 0xFF00FF00;
    os_present_window(window);
    os_set_cursor(1);
    os_set_cursor(0);  // outside the table: nothing
}

TEST_F(WindowTest, TypedTextBecomesCodePoints) {
    const WPARAM units[] = {'a', 0xD83D, 0xDE00, 13, 8, 0xDE00, 0x20AC, 0xD83D, 'b'};
    for (WPARAM u : units) send(WM_CHAR, u, 1);
    std::vector<u32> got;
    for (const InputEvent &e : of_type(EVENT_CHARACTER)) got.push_back(e.character);
    // Enter arrives as 10, backspace and the lone halves not at all.
    EXPECT_EQ(got, (std::vector<u32>{'a', 0x1F600, 10, 0x20AC, 'b'}));
}

TEST_F(WindowTest, KeysRepeatsAndAlt) {
    send(WM_KEYDOWN, 'A', 1);
    send(WM_KEYDOWN, 'A', 1 | (1 << 30));
    send(WM_KEYUP, 'A', 1 | (1 << 30) | (1u << 31));
    EXPECT_EQ(SendMessageW(hwnd, WM_SYSKEYDOWN, VK_MENU, 1), 0);
    std::vector<InputEvent> keys = of_type(EVENT_KEY);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].action, ACTION_PRESSED);
    EXPECT_EQ(keys[1].action, ACTION_REPEATED);
    EXPECT_EQ(keys[2].action, ACTION_RELEASED);
    EXPECT_EQ(keys[0].key, 'A');
    EXPECT_EQ(keys[3].key, VK_MENU);
}

TEST_F(WindowTest, WheelGivesTheSignOfEveryStep) {
    const int deltas[] = {120, -120, 30, -30, 240};
    for (int d : deltas) send(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)d), 0);
    std::vector<i32> got;
    for (const InputEvent &e : of_type(EVENT_WHEEL)) got.push_back(e.wheel);
    EXPECT_EQ(got, (std::vector<i32>{1, -1, 1, -1, 1}));
}

TEST_F(WindowTest, ButtonsPointerAndFocus) {
    // The pointer may already be inside: leaving first gives a known start.
    send(WM_MOUSELEAVE, 0, 0);
    send(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    send(WM_MOUSEMOVE, 0, MAKELPARAM(6, 5));
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 5));
    send(WM_LBUTTONUP, 0, MAKELPARAM(6, 5));
    send(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(6, 5));
    send(WM_RBUTTONUP, 0, MAKELPARAM(6, 5));
    send(WM_KILLFOCUS, 0, 0);
    std::vector<InputEvent> pointer = of_type(EVENT_POINTER);
    ASSERT_GE(pointer.size(), 3u);
    EXPECT_EQ(pointer[0].pointer_flags, POINTER_LEFT);
    EXPECT_EQ(pointer[1].pointer_flags, POINTER_ENTERED);
    EXPECT_EQ(pointer[2].pointer_flags, 0);
    std::vector<InputEvent> buttons = of_type(EVENT_MOUSE_BUTTON);
    ASSERT_EQ(buttons.size(), 4u);
    EXPECT_EQ(buttons[0].key, KEY_MOUSE_LEFT);
    EXPECT_EQ(buttons[0].action, ACTION_PRESSED);
    EXPECT_EQ(buttons[1].action, ACTION_RELEASED);
    EXPECT_EQ(buttons[2].key, KEY_MOUSE_RIGHT);
    EXPECT_FALSE(buttons[2].double_click);  // another button's press does not pair
    std::vector<InputEvent> focus = of_type(EVENT_FOCUS);
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back().focused, 0);
    EXPECT_EQ(window->flags & WINDOW_FOCUSED, 0);
}

TEST_F(WindowTest, ResizeKeepsOrGrowsThePowerOfTwoBuffer) {
    os_move_window(window, window->client_x, window->client_y, 801, 600, true);
    EXPECT_EQ(window->client_width, 801);
    EXPECT_EQ(window->pixel_buffer.width, 801);
    EXPECT_EQ(window->pixel_buffer.capacity, 2097152u);
    os_move_window(window, window->client_x, window->client_y, 1024, 600, true);
    EXPECT_EQ(window->pixel_buffer.width, 1024);
    EXPECT_EQ(window->pixel_buffer.height, 600);
    EXPECT_EQ(window->pixel_buffer.capacity, 4194304u);
    std::vector<InputEvent> sizes = of_type(EVENT_RESIZED);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().width, 1024);
    EXPECT_EQ(sizes.back().height, 600);
}

TEST_F(WindowTest, FitMovesAWindowBackIntoTheWorkArea) {
    Monitor *m = os_primary_monitor();
    os_move_window(window, m->work_x + m->work_width - 100, m->work_y - 50, 800, 600, true);
    os_fit_window_to_monitor(window, true);
    // The whole window, its title bar included, comes into the work area;
    // the client area keeps its size.
    EXPECT_EQ(window->x + window->width, m->work_x + m->work_width);
    EXPECT_EQ(window->y, m->work_y);
    EXPECT_GT(window->client_y, m->work_y);
    EXPECT_EQ(window->client_width, 800);
    EXPECT_EQ(window->client_height, 600);
}

TEST_F(WindowTest, DpiChangeReportsTheSuggestedRectangle) {
    RECT r{10, 20, 1210, 920};
    EXPECT_EQ(SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), (LPARAM)&r), 0);
    std::vector<InputEvent> dpi = of_type(EVENT_DPI_CHANGED);
    ASSERT_EQ(dpi.size(), 1u);
    EXPECT_EQ(dpi[0].new_dpi, 144u);
    EXPECT_EQ(dpi[0].x, 10);
    EXPECT_EQ(dpi[0].y, 20);
    EXPECT_EQ(dpi[0].width, 1200);
    EXPECT_EQ(dpi[0].height, 900);
    EXPECT_EQ(window->dpi, 144);
    EXPECT_FLOAT_EQ(window->scale, 1.5f);
}

// Minimizing moves the window to (-32000, -32000) with an empty client
// area; were that reported, the interface would remember it as the place to
// open at next time. Nothing is reported until the window is restored.
TEST_F(WindowTest, MinimizingReportsNoMoveOrSizeAndRestoringDoes) {
    os_move_window(window, 120, 90, 800, 600, true);
    i64 x = window->client_x, y = window->client_y;
    events.clear();
    ShowWindow(hwnd, SW_MINIMIZE);
    os_pump_messages();
    if (!IsIconic(hwnd)) GTEST_SKIP() << "the window did not minimize here";
    for (const InputEvent &e : events) {
        EXPECT_NE(e.type, EVENT_MOVED) << "moved to " << e.x << "," << e.y;
        EXPECT_NE(e.type, EVENT_RESIZED) << "resized to " << e.width << "x" << e.height;
    }
    EXPECT_EQ(window->client_x, x);
    EXPECT_EQ(window->client_y, y);
    EXPECT_EQ(window->client_width, 800);
    EXPECT_EQ(window->client_height, 600);
    ShowWindow(hwnd, SW_RESTORE);
    os_pump_messages();
    std::vector<InputEvent> sizes = of_type(EVENT_RESIZED);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().width, 800);
    EXPECT_EQ(sizes.back().height, 600);
    EXPECT_EQ(window->client_x, x);
    EXPECT_EQ(window->client_y, y);
}

TEST_F(WindowTest, DroppedFilesArriveWithSlashes) {
    // A drop record as the shell builds it: DROPFILES, then wide paths.
    const wchar_t paths[] = L"C:\\a\\one.txt\0D:\\caf\x00E9\\\0";
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + sizeof(paths) + 2);
    ASSERT_NE(h, nullptr);
    DROPFILES *df = (DROPFILES *)GlobalLock(h);
    df->pFiles = sizeof(DROPFILES);
    df->pt.x = 12;
    df->pt.y = 34;
    df->fWide = TRUE;
    memcpy(df + 1, paths, sizeof(paths));
    GlobalUnlock(h);
    send(WM_DROPFILES, (WPARAM)h, 0);  // the window releases the drop
    std::vector<InputEvent> drops = of_type(EVENT_FILES_DROPPED);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].path_count, 2u);
    EXPECT_EQ(drops[0].x, 12);
    EXPECT_EQ(drops[0].y, 34);
    EXPECT_EQ(dropped, (std::vector<std::string>{"C:/a/one.txt", "D:/caf\xC3\xA9/"}));
}

TEST_F(WindowTest, CloseTearsDownOnceAndReportsOnce) {
    send(WM_CLOSE, 0, 0);
    EXPECT_EQ(window->flags & WINDOW_ALIVE, 0);
    EXPECT_EQ(window->flags & WINDOW_HAS_BUFFER, 0);
    EXPECT_EQ(window->pixel_buffer.pixels, nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    os_pump_messages();
    EXPECT_EQ(of_type(EVENT_CLOSED).size(), 1u);
    os_move_window(window, 0, 0, 10, 10, true);  // a closed window: nothing
    os_present_window(window);
}

TEST(Win32Clipboard, TextRoundTripsAsUnicodeAndBytes) {
    if (!OpenClipboard(nullptr)) GTEST_SKIP() << "no clipboard";
    CloseClipboard();
    const std::string text = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\r\nx";
    os_clipboard_set_text(to_str(text));
    Str got = os_clipboard_get_text();
    EXPECT_EQ(from_str(got), text);
    if (got.data) {
        EXPECT_EQ(got.data[got.len], 0);
    }
    os_free((void *)got.data);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(wide, nullptr);
    EXPECT_STREQ((const wchar_t *)GlobalLock(wide), L"caf\x00E9 \x20AC \xD83D\xDE00\r\nx");
    GlobalUnlock(wide);
    // Only 8-bit text: taken as its bytes.
    EmptyClipboard();
    HGLOBAL bytes = GlobalAlloc(GMEM_MOVEABLE, 4);
    memcpy(GlobalLock(bytes), "abc", 4);
    GlobalUnlock(bytes);
    SetClipboardData(CF_TEXT, bytes);
    CloseClipboard();
    got = os_clipboard_get_text();
    // Wine and Windows synthesise Unicode text from 8-bit text; either way
    // the same three letters arrive.
    EXPECT_EQ(from_str(got), "abc");
    os_free((void *)got.data);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    got = os_clipboard_get_text();
    EXPECT_EQ(got.len, 0u);
    EXPECT_EQ(got.data, nullptr);
}
