// The event callback: key-state edges across frames, wheel scrolling, Tab and
// Enter, Escape, and the window's moves, resizes and DPI changes.
#include "config/settings.h"
#include "ui/ui_state.h"
#include "ui_test_support.h"

using namespace ui_test;

namespace {

struct InputTest : UiTest {};

InputEvent button_event(u16 key, u8 action, i64 x, i64 y) {
    InputEvent e{};
    e.type = EVENT_MOUSE_BUTTON;
    e.key = key;
    e.action = action;
    e.x = x;
    e.y = y;
    return e;
}

u8 flags(u16 key) { return key_states[key].flags; }

TEST_F(InputTest, KeyTableStartsZeroAndHoldsPointerAndPressPositions) {
    for (int i = 0; i < KEY_COUNT; i++) ASSERT_EQ(flags((u16)i), 0) << i;
    InputEvent move{};
    move.type = EVENT_POINTER;
    move.x = 120;
    move.y = -40;  // screen pixels can be negative on a left-hand monitor
    send(move);
    EXPECT_EQ(key_states[KEY_POINTER].x, 120);
    EXPECT_EQ(key_states[KEY_POINTER].y, -40);
    EXPECT_EQ(flags(KEY_POINTER), 0);

    send(button_event(KEY_MOUSE_RIGHT, ACTION_PRESSED, 30, 44));
    EXPECT_EQ(flags(KEY_MOUSE_RIGHT), KEY_PRESSED | KEY_DOWN);
    EXPECT_EQ(key_states[KEY_MOUSE_RIGHT].x, 30);
    EXPECT_EQ(key_states[KEY_MOUSE_RIGHT].y, 44);
    // The release keeps the position of the press.
    send(button_event(KEY_MOUSE_RIGHT, ACTION_RELEASED, 90, 90));
    EXPECT_EQ(key_states[KEY_MOUSE_RIGHT].x, 30);
    EXPECT_EQ(flags(KEY_MOUSE_RIGHT), KEY_PRESSED | KEY_RELEASED);
    // Keys get (0, 0).
    press('Q');
    EXPECT_EQ(key_states['Q'].x, 0);
    EXPECT_EQ(key_states['Q'].y, 0);
}

TEST_F(InputTest, EdgesLastOneFrameAndTheLevelStays) {
    struct Step {
        int what;  // 0 press, 1 repeat, 2 release, 3 end of frame
        u8 expect;
    };
    const Step steps[] = {
        {0, KEY_PRESSED | KEY_DOWN},
        {3, KEY_DOWN},
        {1, KEY_REPEATED | KEY_DOWN},  // a repeat never sets KEY_PRESSED
        {1, KEY_REPEATED | KEY_DOWN},
        {3, KEY_DOWN},
        {2, KEY_RELEASED},
        {3, 0},
        {0, KEY_PRESSED | KEY_DOWN},
        {2, KEY_PRESSED | KEY_RELEASED},  // press and release in one frame: still a click
        {3, 0},
        {2, KEY_RELEASED},  // a release without a press
        {3, 0},
        {3, 0},
    };
    for (u16 key : {(u16)KEY_MOUSE_LEFT, (u16)'K'}) {
        int i = 0;
        for (const Step &s : steps) {
            if (s.what == 0) send(key == 'K' ? key_event(key) : button_event(key, ACTION_PRESSED, 5, 6));
            if (s.what == 1) send(key_event(key, ACTION_REPEATED));
            if (s.what == 2) send(key == 'K' ? key_event(key, ACTION_RELEASED) : button_event(key, ACTION_RELEASED, 5, 6));
            if (s.what == 3) end_input_frame();
            EXPECT_EQ(flags(key), s.expect) << "key " << key << " step " << i;
            i++;
        }
    }
}

TEST_F(InputTest, EndOfFrameClearsOnlyTheKeysThatChangedAndEmptiesTheList) {
    press(KEY_SHIFT);
    press('A');
    press('A');  // a code may appear more than once
    release(KEY_CONTROL);
    EXPECT_EQ(ui->changed_keys.count, 4);
    end_input_frame();
    EXPECT_EQ(ui->changed_keys.count, 0);
    EXPECT_EQ(flags(KEY_SHIFT), KEY_DOWN);
    EXPECT_EQ(flags('A'), KEY_DOWN);
    EXPECT_EQ(flags(KEY_CONTROL), 0);
    // release_key by itself, as the frame uses it after starting a command.
    send(button_event(KEY_MOUSE_LEFT, ACTION_PRESSED, 1, 1));
    release_key(KEY_MOUSE_LEFT);
    EXPECT_EQ(flags(KEY_MOUSE_LEFT), KEY_PRESSED | KEY_RELEASED);
    end_input_frame();
    EXPECT_EQ(flags(KEY_MOUSE_LEFT), 0);
    // More changes than the list's first room of 32.
    for (int i = 0; i < 100; i++) send(key_event((u16)(65 + i % 26), i % 2 ? ACTION_RELEASED : ACTION_PRESSED));
    end_input_frame();
    for (int i = 0; i < KEY_COUNT; i++) ASSERT_EQ(flags((u16)i) & ~KEY_DOWN, 0) << i;
}

TEST_F(InputTest, CodesOutsideTheTableAreIgnored) {
    send(key_event(KEY_COUNT));
    send(key_event(0xFFFF, ACTION_RELEASED));
    send(button_event(600, ACTION_PRESSED, 1, 1));
    release_key(KEY_COUNT + 3);
    end_input_frame();
    for (int i = 0; i < KEY_COUNT; i++) ASSERT_EQ(flags((u16)i), 0);
}

TEST_F(InputTest, WheelScrollsByAFifthOfTheHeightAndStopsAtBothEnds) {
    Window window{};
    struct Case {
        i64 height;
        i32 line_height;
        i64 scroll_before;
        i32 wheel;
        i64 scroll_after;
    };
    const Case cases[] = {
        {600, 15, 0, -1, 8},    // 600 * 0.2 / 15 = 8 rows
        {600, 15, 8, -1, 16},
        {600, 15, 20, 1, 12},
        {600, 15, 3, 1, 0},     // not -5
        {600, 15, 0, 1, 0},
        {50, 15, 0, -1, 1},     // 0 rows become 1
        {0, 15, 4, -1, 5},
        {599, 15, 0, -1, 7},    // 7.98 truncated
        {900, 23, 0, -1, 7},    // 144 DPI: 900 * 0.2 / 23 = 7.8
        {600, 0, 2, -1, 3},     // no line height: one row, no division by zero
        {600, 15, 1965, -1, 1971},  // stops with the last record on the bottom row
        {600, 15, 1971, -1, 1971},
        {600, 15, 5000, 1, 1971},   // from past the end (records shrank) back to the bound
    };
    // 2,000 records shown 30 at a time: the last one is on the bottom row at
    // scroll 1971 (the header drawn above a hit takes a row).
    SearchFile f{STR_LIT("/some/"), STR_LIT("file.txt")};
    array_push(&file_store, sizeof(SearchFile), &f);
    for (i32 i = 0; i < 2000; i++) {
        SearchHit h{i == 0, 0, i, 1, 0, 0, STR_LIT("text")};
        array_push(&hit_store, sizeof(SearchHit), &h);
    }
    ui->list_rows_shown = 30;
    i32 saved_line_height = ui->line_height_px;
    for (const Case &c : cases) {
        window.client_height = c.height;
        ui->line_height_px = c.line_height;
        *result_scroll_locked() = c.scroll_before;
        InputEvent e{};
        e.type = EVENT_WHEEL;
        e.window = &window;
        e.wheel = c.wheel;
        send(e);
        EXPECT_EQ(*result_scroll_locked(), c.scroll_after) << c.height << " " << c.line_height << " " << c.scroll_before;
    }
    ui->line_height_px = saved_line_height;
}

TEST_F(InputTest, TabFromThePathEndsItWithOneSlashAndSelectsTheQuery) {
    struct Case {
        const char *path, *after;
    };
    const Case cases[] = {
        {"/home/work//", "/home/work/"}, {"C:/work//", "C:/work/"}, {"/home", "/home/"},
        {"", "/"}, {"///", "/"}, {"/", "/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        set_field(&ui->path_field, c.path);
        set_field(&ui->query_field, "needle");
        ui->focused_field = &ui->path_field;
        set_single_cursor(1, 1);
        // No completion shown (only another folder): Tab moves the focus.
        push_str(&other_suggestion_store, "src");
        hit_store.count = 3;
        redraw_requested = search_requested = false;
        ui->saved_list_open = true;
        press(KEY_TAB);
        EXPECT_EQ(text_of(ui->path_field), c.after);
        EXPECT_EQ(ui->focused_field, &ui->query_field);
        EXPECT_EQ(cursors(), std::vector<Cursor>({{0, 6}}));
        EXPECT_EQ(other_suggestion_store.count, 0);
        EXPECT_EQ(hit_store.count, 0);
        EXPECT_TRUE(redraw_requested);
        EXPECT_TRUE(search_requested);
        EXPECT_TRUE(ui->saved_list_open) << "Tab leaves the popup as it is";
        EXPECT_EQ(text_of(ui->query_field), "needle");
        release(KEY_TAB);
    }
}

// A path naming a file is searched as that one file: leaving the field
// keeps it without a slash, whether by Tab or by a click on the query row.
TEST_F(InputTest, LeavingThePathKeepsAFileNameAsItIs) {
    TempDir d;
    d.write("case.txt", "needle");
    d.mkdir("sub");
    struct Case {
        std::string path, after;
    } cases[] = {
        {d.path() + "case.txt", d.path() + "case.txt"},
        {d.path() + "sub", d.path() + "sub/"},
        {d.path() + "missing.txt", d.path() + "missing.txt/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        set_field(&ui->path_field, c.path.c_str());
        ui->focused_field = &ui->path_field;
        press(KEY_TAB);
        release(KEY_TAB);
        EXPECT_EQ(text_of(ui->path_field), c.after);
        EXPECT_EQ(ui->focused_field, &ui->query_field);
    }
}

TEST_F(InputTest, TabFromTheFileGlobsSelectsThePathAsItIs) {
    set_field(&ui->path_field, "/srv/data");
    set_field(&ui->query_field, "x");
    set_field(&ui->globs_field, "*.c");
    // The query's Tab goes on to the file globs, whose results are the query's.
    press(KEY_TAB);
    release(KEY_TAB);
    EXPECT_EQ(ui->focused_field, &ui->globs_field);
    EXPECT_EQ(cursors(), std::vector<Cursor>({{0, 3}}));
    EXPECT_EQ(posted_order.kind, ORDER_CONTENTS);
    EXPECT_EQ(from_str(posted_order.search.file_globs), "*.c");
    hit_store.count = 2;
    press(KEY_TAB);
    EXPECT_EQ(ui->focused_field, &ui->path_field);
    EXPECT_EQ(text_of(ui->path_field), "/srv/data");
    EXPECT_EQ(cursors(), std::vector<Cursor>({{0, 9}}));
    EXPECT_EQ(hit_store.count, 0);
    EXPECT_TRUE(search_requested);
    // Repeats and releases of Tab, and the TAB character, neither move the
    // focus nor reach the text.
    search_requested = false;
    send(key_event(KEY_TAB, ACTION_REPEATED));
    release(KEY_TAB);
    send(char_event('\t'));
    EXPECT_EQ(ui->focused_field, &ui->path_field);
    EXPECT_EQ(text_of(ui->path_field), "/srv/data");
    EXPECT_FALSE(search_requested);
    // And back.
    press(KEY_TAB);
    EXPECT_EQ(ui->focused_field, &ui->query_field);
    EXPECT_EQ(text_of(ui->path_field), "/srv/data/");
    EXPECT_EQ(cursors(), std::vector<Cursor>({{0, 1}}));
}

TEST_F(InputTest, EnterDoesNothingWithoutASuggestionOrInTheQuery) {
    // Query focused, suggestions present: nothing.
    set_field(&ui->path_field, "/home/us");
    set_field(&ui->query_field, "abc");
    push_str(&matching_suggestion_store, "user");
    set_single_cursor(3, 3);
    press(KEY_ENTER);
    send(char_event('\n'));
    release(KEY_ENTER);
    EXPECT_EQ(text_of(ui->path_field), "/home/us");
    EXPECT_EQ(text_of(ui->query_field), "abc");
    EXPECT_EQ(matching_suggestion_store.count, 1);
    EXPECT_FALSE(search_requested);
    // Path focused, no matching suggestion (only other ones): the text and
    // the cursor stay; the listing asked for says the folder is not there.
    matching_suggestion_store.count = 0;
    push_str(&other_suggestion_store, "srv");
    ui->focused_field = &ui->path_field;
    set_single_cursor(8, 8);
    press(KEY_ENTER);
    send(char_event('\n'));
    EXPECT_EQ(text_of(ui->path_field), "/home/us");
    EXPECT_EQ(other_suggestion_store.count, 1);
    EXPECT_TRUE(search_requested);
    EXPECT_EQ(posted_order.kind, ORDER_SUGGESTIONS);
    EXPECT_TRUE(posted_order.say_missing);
    EXPECT_EQ(cursors(), std::vector<Cursor>({{8, 8}}));
    EXPECT_TRUE(recorded.accepted.empty());
}

TEST_F(InputTest, EnterInThePathHandsTheFirstMatchingSuggestionOn) {
    ui->focused_field = &ui->path_field;
    set_field(&ui->path_field, "/home/us");
    set_single_cursor(8, 8);
    push_str(&other_suggestion_store, "srv");
    push_str(&matching_suggestion_store, "user");
    push_str(&matching_suggestion_store, "usr");
    ui->saved_list_open = true;
    press(KEY_ENTER);
    EXPECT_EQ(recorded.accepted, std::vector<std::string>({"user"}));
    // Repeats, the release and the LF character do not take another one,
    // and nothing reaches the text.
    send(key_event(KEY_ENTER, ACTION_REPEATED));
    send(char_event('\n'));
    release(KEY_ENTER);
    EXPECT_EQ(recorded.accepted.size(), 1u);
    EXPECT_EQ(text_of(ui->path_field), "/home/us");
    EXPECT_FALSE(search_requested);
}

TEST_F(InputTest, EscapeOpensTheExecutablesFolderFromEitherField) {
    std::string folder = from_str(os_exe_folder());
    for (TextField *field : {&ui->query_field, &ui->path_field}) {
        ui->focused_field = field;
        set_field(field, "ab");
        set_single_cursor(2, 2);
        recorded.opened.clear();
        press(KEY_ESCAPE);
        send(char_event(27));  // the platform's character for the key
        ASSERT_EQ(recorded.opened.size(), 1u);
        EXPECT_EQ(recorded.opened[0], folder);
        // Repeats and the release open nothing more.
        send(key_event(KEY_ESCAPE, ACTION_REPEATED));
        release(KEY_ESCAPE);
        EXPECT_EQ(recorded.opened.size(), 1u);
        EXPECT_EQ(text_of(*field), "ab");
    }
}

TEST_F(InputTest, MovesResizesAndDpiChangesSaveTheStateUnlessPortable) {
    Window window{};
    window.dpi = 144;
    i32 saved_px[3] = {ui->font_size_px, ui->line_height_px, ui->text_y_offset_px};
    ui->settings.font_size = 14;
    ui->settings.line_height = 15;
    ui->settings.text_y_offset = 12;
    for (bool is_portable : {false, true}) {
        SCOPED_TRACE(is_portable ? "portable" : "installed");
        portable = is_portable;
        recorded = Recorded{};
        InputEvent moved{};
        moved.type = EVENT_MOVED;
        moved.window = &window;
        moved.x = 10;
        moved.y = 20;
        send(moved);
        EXPECT_EQ(recorded.saves, is_portable ? 0 : 1);
        EXPECT_EQ(recorded.draws, 0);

        InputEvent resized{};
        resized.type = EVENT_RESIZED;
        resized.window = &window;
        resized.width = 801;
        resized.height = 600;
        send(resized);
        EXPECT_EQ(recorded.saves, is_portable ? 0 : 2);
        EXPECT_EQ(recorded.draws, 1) << "a resize draws at once";
        EXPECT_EQ(ui->font_size_px, 21);       // (14 * 144 + 48) / 96
        EXPECT_EQ(ui->line_height_px, 23);     // (15 * 144 + 48) / 96
        EXPECT_EQ(ui->text_y_offset_px, 18);

        window.dpi = 120;
        InputEvent dpi{};
        dpi.type = EVENT_DPI_CHANGED;
        dpi.window = &window;
        dpi.old_dpi = 144;
        dpi.new_dpi = 120;
        dpi.x = -1900;
        dpi.y = 40;
        dpi.width = 1000;
        dpi.height = 700;
        send(dpi);
        EXPECT_EQ(recorded.saves, is_portable ? 0 : 3);
        ASSERT_EQ(recorded.moves.size(), 1u);
        EXPECT_EQ(recorded.moves[0].window, &window);
        EXPECT_EQ(recorded.moves[0].x, -1900);
        EXPECT_EQ(recorded.moves[0].y, 40);
        EXPECT_EQ(recorded.moves[0].width, 1000);
        EXPECT_EQ(recorded.moves[0].height, 700);
        EXPECT_FALSE(recorded.moves[0].client_area) << "the suggested rectangle is the whole window's";
        EXPECT_EQ(ui->font_size_px, 18);   // (14 * 120 + 48) / 96
        EXPECT_EQ(ui->line_height_px, 19);
        EXPECT_EQ(ui->text_y_offset_px, 15);
        EXPECT_EQ(recorded.draws, 1);
        window.dpi = 144;
    }
    ui->font_size_px = saved_px[0];
    ui->line_height_px = saved_px[1];
    ui->text_y_offset_px = saved_px[2];
}

TEST_F(InputTest, ADpiChangeKeepsTheSuggestedRectangleInsideTheWorkArea) {
    Window window{};
    Monitor screen{};
    screen.work_x = 0;
    screen.work_y = 0;
    screen.work_width = 1920;
    screen.work_height = 1000;
    Monitor right{};  // a second screen right of the first, with a bar on top
    right.work_x = 1920;
    right.work_y = 40;
    right.work_width = 1280;
    right.work_height = 984;
    struct Case {
        const char *what;
        Monitor *monitor;
        i64 x, y, width, height;          // suggested
        i64 fx, fy, fwidth, fheight;      // moved to
    } cases[] = {
        // 96 to 192 dpi doubles a 427 x 600 window past the screen's height.
        {"taller than the screen", &screen, 100, 50, 854, 1200, 100, 0, 854, 1000},
        {"inside: as suggested", &screen, 100, 50, 854, 900, 100, 50, 854, 900},
        {"past the right edge", &screen, 1500, 50, 854, 900, 1066, 50, 854, 900},
        {"left of and above the area", &screen, -30, -20, 800, 600, 0, 0, 800, 600},
        {"wider and taller than the area", &screen, -500, -500, 4000, 3000, 0, 0, 1920, 1000},
        {"on the second screen, under its bar", &right, 2000, 0, 900, 1100, 2000, 40, 900, 984},
        {"no monitor known: as suggested", nullptr, 100, 50, 854, 1200, 100, 50, 854, 1200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        recorded = Recorded{};
        test_monitor = c.monitor;
        window.dpi = 192;
        InputEvent dpi{};
        dpi.type = EVENT_DPI_CHANGED;
        dpi.window = &window;
        dpi.old_dpi = 96;
        dpi.new_dpi = 192;
        dpi.x = c.x;
        dpi.y = c.y;
        dpi.width = c.width;
        dpi.height = c.height;
        send(dpi);
        ASSERT_EQ(recorded.moves.size(), 1u);
        EXPECT_EQ(recorded.moves[0].x, c.fx);
        EXPECT_EQ(recorded.moves[0].y, c.fy);
        EXPECT_EQ(recorded.moves[0].width, c.fwidth);
        EXPECT_EQ(recorded.moves[0].height, c.fheight);
        EXPECT_FALSE(recorded.moves[0].client_area);
    }
    test_monitor = nullptr;
}

// A DPI change whose offer had to be cut, then the change back: the window
// gets the size it had before, not the cut one scaled down; so also after
// changes in between that keep it cut. A resize by the user in between, or
// a change that fits without a cut, leaves the offers as the system makes them.
TEST_F(InputTest, ADpiChangeAndBackRestoresTheWindowsSize) {
    Window window{};
    Monitor screen{};
    screen.work_width = 1920;
    screen.work_height = 1000;
    test_monitor = &screen;
    struct Change {
        i32 from, to;
        i64 x, y, width, height;      // the system's offer
        i64 fx, fy, fwidth, fheight;  // the window's rectangle after it
        bool user_resize_after;       // the user sizes the window afterwards (to 700 x 500)
    };
    struct Case {
        const char *what;
        std::vector<Change> changes;
    } cases[] = {
        {"96 -> 192 -> 96",
         {{96, 192, 100, 50, 854, 1200, 100, 0, 854, 1000, false},
          {192, 96, 100, 0, 427, 500, 100, 0, 427, 600, false}}},
        {"96 -> 192 -> 144 -> 96",
         {{96, 192, 100, 50, 854, 1200, 100, 0, 854, 1000, false},
          {192, 144, 100, 0, 641, 750, 100, 0, 641, 750, false},
          {144, 96, 100, 0, 427, 500, 100, 0, 427, 600, false}}},
        {"resized by the user in between",
         {{96, 192, 100, 50, 854, 1200, 100, 0, 854, 1000, true},
          {192, 96, 100, 0, 350, 250, 100, 0, 350, 250, false}}},
        {"no cut: the offers stand",
         {{96, 192, 100, 50, 800, 900, 100, 50, 800, 900, false},
          {192, 96, 100, 50, 400, 450, 100, 50, 400, 450, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ui->dpi_size = DpiSizeMemory{};
        window.x = 100;
        window.y = 50;
        window.width = 427;
        window.height = 600;
        for (const Change &ch : c.changes) {
            recorded = Recorded{};
            window.dpi = ch.to;
            InputEvent dpi{};
            dpi.type = EVENT_DPI_CHANGED;
            dpi.window = &window;
            dpi.old_dpi = (u32)ch.from;
            dpi.new_dpi = (u32)ch.to;
            dpi.x = ch.x;
            dpi.y = ch.y;
            dpi.width = ch.width;
            dpi.height = ch.height;
            send(dpi);
            ASSERT_EQ(recorded.moves.size(), 1u);
            const auto &m = recorded.moves[0];
            EXPECT_EQ(m.x, ch.fx) << ch.from << " -> " << ch.to;
            EXPECT_EQ(m.y, ch.fy) << ch.from << " -> " << ch.to;
            EXPECT_EQ(m.width, ch.fwidth) << ch.from << " -> " << ch.to;
            EXPECT_EQ(m.height, ch.fheight) << ch.from << " -> " << ch.to;
            // The system moves the window as asked.
            window.x = m.x;
            window.y = m.y;
            window.width = m.width;
            window.height = m.height;
            if (ch.user_resize_after) window.width = 700, window.height = 500;
        }
    }
    test_monitor = nullptr;
    ui->dpi_size = DpiSizeMemory{};
}

TEST_F(InputTest, OtherEventsChangeNothing) {
    set_field(&ui->query_field, "keep");
    set_single_cursor(0, 4);
    Window window{};
    const u8 types[] = {EVENT_FOCUS, EVENT_CLOSED, EVENT_PAINT, 8, 0, 200};
    for (u8 type : types) {
        InputEvent e{};
        e.type = type;
        e.window = &window;
        e.focused = 1;
        e.paths = "/tmp/a\0\0";
        e.path_count = 1;
        send(e);
    }
    EXPECT_EQ(text_of(ui->query_field), "keep");
    EXPECT_EQ(cursors(), std::vector<Cursor>({{0, 4}}));
    EXPECT_FALSE(search_requested);
    EXPECT_FALSE(redraw_requested);
    EXPECT_EQ(recorded.saves + recorded.draws + (int)recorded.moves.size() + (int)recorded.opened.size(), 0);
}

TEST_F(InputTest, LosingTheFocusReleasesTheHeldKeys) {
    // Ctrl+Alt+Del or a shortcut that switches windows: the releases go to
    // another window.
    press(KEY_CONTROL);
    press(KEY_SHIFT);
    send(button_event(KEY_MOUSE_LEFT, ACTION_PRESSED, 3, 4));
    InputEvent gained{};
    gained.type = EVENT_FOCUS;
    gained.focused = 1;
    send(gained);
    EXPECT_TRUE(flags(KEY_CONTROL) & KEY_DOWN) << "gaining the focus keeps them";
    InputEvent lost = gained;
    lost.focused = 0;
    send(lost);
    EXPECT_EQ(flags(KEY_CONTROL), KEY_PRESSED | KEY_RELEASED);
    EXPECT_EQ(flags(KEY_SHIFT), KEY_PRESSED | KEY_RELEASED);
    EXPECT_EQ(flags(KEY_MOUSE_LEFT), KEY_PRESSED | KEY_DOWN) << "the mouse reports its own release";
    end_input_frame();
    EXPECT_EQ(flags(KEY_CONTROL), 0);
    // Back in the window, typing types.
    send(gained);
    type_text("ok");
    EXPECT_EQ(text_of(ui->query_field), "ok");
}

TEST_F(InputTest, NoFocusedFieldTakesNoText) {
    ui->focused_field = nullptr;
    set_field(&ui->query_field, "q");
    set_field(&ui->path_field, "p");
    type_text("xy");
    tap(KEY_BACKSPACE);
    EXPECT_EQ(text_of(ui->query_field), "q");
    EXPECT_EQ(text_of(ui->path_field), "p");
}

}  // namespace
