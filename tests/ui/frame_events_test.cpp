// The frame driven by input events as the window delivers them: pointer and
// button events through on_input_event, then a frame that acts on them.
#include <gtest/gtest.h>

#include "test_support.h"
#include "ui/ui_fixture.h"
#include "ui/ui_state.h"

namespace {

struct FrameEventsTest : UiTest {};

void pointer_to(MemoryWindow &w, i64 x, i64 y) {
    InputEvent e{};
    e.type = EVENT_POINTER;
    e.window = &w.window;
    e.x = w.window.client_x + x;
    e.y = w.window.client_y + y;
    on_input_event(&e);
}

void button(MemoryWindow &w, u16 key, u8 action, i64 x, i64 y) {
    InputEvent e{};
    e.type = EVENT_MOUSE_BUTTON;
    e.window = &w.window;
    e.key = key;
    e.action = action;
    e.x = w.window.client_x + x;
    e.y = w.window.client_y + y;
    on_input_event(&e);
}

// One frame as the main loop runs it: edges cleared, events, then drawing.
template <typename Events>
void frame(MemoryWindow &w, Events events) {
    end_input_frame();
    events();
    draw_frame(&w.window);
}

TEST_F(FrameEventsTest, AClickOnAHitStartsTheCommandOnceAndReleasesTheButton) {
    MemoryWindow w(600, 300, 96);
    // The clicked hit's file is there, its line 7 as the hit shows it.
    TempDir d;
    d.write("f.txt", std::string(6, '\n') + " text\n");
    std::string folder = d.path();
    SearchFile f{to_str(folder), STR_LIT("f.txt")};
    array_push(&file_store, sizeof(SearchFile), &f);
    SearchHit header{1, 0, 0, 0, 0, 0, Str{0, nullptr}}, hit{0, 0, 7, 2, 30, 0, STR_LIT("text")};
    array_push(&hit_store, sizeof(SearchHit), &header);
    array_push(&hit_store, sizeof(SearchHit), &hit);
    strbuf_set(&command_buffer, STR_LIT(""));
    frame(w, [&] {
        pointer_to(w, 300, list_top_for(96, 20) + 20 + 5);  // the hit's row
        button(w, KEY_MOUSE_LEFT, ACTION_PRESSED, 300, list_top_for(96, 20) + 20 + 5);
    });
    EXPECT_EQ(std::string(command_buffer.data, command_buffer.len).rfind("true left", 0), 0u);
    // The frame released the button itself: the release event that follows
    // and the next frames start nothing more.
    EXPECT_FALSE(key_states[KEY_MOUSE_LEFT].flags & KEY_DOWN);
    EXPECT_TRUE(key_states[KEY_MOUSE_LEFT].flags & KEY_RELEASED);
    strbuf_set(&command_buffer, STR_LIT(""));
    frame(w, [&] { button(w, KEY_MOUSE_LEFT, ACTION_RELEASED, 300, 83); });
    frame(w, [] {});
    EXPECT_EQ(std::string(command_buffer.data, command_buffer.len).find("true"), std::string::npos);
}

TEST_F(FrameEventsTest, PressAndReleaseWithinOneFrameStillClicks) {
    MemoryWindow w(600, 300, 96);
    set_field(&ui->query_field, "needle");
    frame(w, [&] {
        pointer_to(w, 100, 40);
        button(w, KEY_MOUSE_RIGHT, ACTION_PRESSED, 100, 40);
        button(w, KEY_MOUSE_RIGHT, ACTION_RELEASED, 100, 40);
    });
    EXPECT_TRUE(ui->saved_list_open);
    // The next frame has no edge left: the list stays open.
    frame(w, [] {});
    EXPECT_TRUE(ui->saved_list_open);
}

TEST_F(FrameEventsTest, LeavingThePathFieldByClickGivesItItsSlash) {
    struct Case {
        const char *path, *after;
    } cases[] = {{"C:/src", "C:/src/"}, {"", "/"}, {"/a//", "/a/"}, {"/usr/", "/usr/"}};
    for (const Case &c : cases) {
        SetUp();
        ui->focused_field = &ui->path_field;
        set_field(&ui->path_field, c.path);
        set_field(&ui->query_field, "q");
        MemoryWindow w(500, 300, 96);
        frame(w, [&] {
            pointer_to(w, 10, 40);  // the label: the whole text
            button(w, KEY_MOUSE_LEFT, ACTION_PRESSED, 10, 40);
        });
        EXPECT_EQ(field_text(ui->path_field), c.after) << c.path;
        EXPECT_EQ(ui->focused_field, &ui->query_field);
        EXPECT_TRUE(search_requested.load());
        Cursor cur = only_cursor();
        EXPECT_EQ(cur.anchor, 0);
        EXPECT_EQ(cur.caret, 1);
    }
}

TEST_F(FrameEventsTest, OneClickActsOnlyOnce) {
    // A press over the query row's star: the star takes it, the row under it
    // does not (no popup, no focus change).
    MemoryWindow w(500, 300, 96);
    set_field(&ui->query_field, "needle");
    frame(w, [&] {
        pointer_to(w, 485, 39);
        button(w, KEY_MOUSE_RIGHT, ACTION_PRESSED, 485, 39);
        button(w, KEY_MOUSE_LEFT, ACTION_PRESSED, 485, 39);
    });
    EXPECT_EQ(ui->saved_lists.queries.count, 1);
    EXPECT_FALSE(ui->saved_list_open);
}

// 1,000 records in a 327-pixel window: rows 87..327, 12 rows, thumb 20.
void many_records(i32 n) {
    SearchFile f{STR_LIT("/a/"), STR_LIT("f.txt")};
    array_push(&file_store, sizeof(SearchFile), &f);
    for (i32 i = 0; i < n; i++) {
        SearchHit h{i == 0, 0, i, 1, 0, 0, i == 0 ? Str{0, nullptr} : STR_LIT("x")};
        array_push(&hit_store, sizeof(SearchHit), &h);
    }
}

TEST_F(FrameEventsTest, TheThumbDragsToTheListsEndAndBack) {
    MemoryWindow w(500, 327, 96);
    many_records(1000);
    frame(w, [] {});
    // scroll_max: 1000 - 12 = 988, a hit there, so 989.
    frame(w, [&] {
        pointer_to(w, 495, 89);
        button(w, KEY_MOUSE_LEFT, ACTION_PRESSED, 495, 89);
    });
    EXPECT_EQ(*result_scroll_locked(), 0);  // a press on the thumb does not jump
    frame(w, [&] { pointer_to(w, 495, 400); });  // dragged past the window's bottom
    EXPECT_EQ(*result_scroll_locked(), 989);
    frame(w, [&] { pointer_to(w, 495, 89 + 110); });  // about the middle
    EXPECT_NEAR((double)*result_scroll_locked(), 989.0 * 110 / 220, 5.0);
    frame(w, [&] { pointer_to(w, 495, 0); });
    EXPECT_EQ(*result_scroll_locked(), 0);
    frame(w, [&] { button(w, KEY_MOUSE_LEFT, ACTION_RELEASED, 495, 0); });
    frame(w, [&] { pointer_to(w, 495, 279); });  // released: moving scrolls no more
    EXPECT_EQ(*result_scroll_locked(), 0);
    // No hit row took the press on the bar.
    EXPECT_TRUE(ui_commands_pending() == 0);
}

TEST_F(FrameEventsTest, ATrackClickPagesTowardThePointer) {
    MemoryWindow w(500, 327, 96);
    many_records(1000);
    frame(w, [] {});
    frame(w, [&] {
        pointer_to(w, 495, 279);
        button(w, KEY_MOUSE_LEFT, ACTION_PRESSED, 495, 279);
    });
    EXPECT_EQ(*result_scroll_locked(), 11);  // a page: the rows less one
    frame(w, [&] { button(w, KEY_MOUSE_LEFT, ACTION_RELEASED, 495, 279); });
    *result_scroll_locked() = 500;
    frame(w, [&] {
        pointer_to(w, 495, 91);
        button(w, KEY_MOUSE_LEFT, ACTION_PRESSED, 495, 91);
    });
    EXPECT_EQ(*result_scroll_locked(), 489);
}

TEST_F(FrameEventsTest, TheWheelMovesThroughALongPopupAndAClickBelowClosesIt) {
    for (int i = 0; i < 137; i++) {
        std::string t = "entry" + std::to_string(i);
        SavedItem item{1, strbuf_from_str(Str{t.size(), t.data()})};
        array_push(&ui->saved_lists.queries, sizeof(SavedItem), &item);
    }
    ui->saved_list_open = true;
    MemoryWindow w(500, 300, 96);
    // Entries of 22 pixels from y 58: 11 fit; 3 entries a step, more steps
    // than it takes.
    for (int i = 0; i < 60; i++) {
        frame(w, [&] {
            InputEvent e{};
            e.type = EVENT_WHEEL;
            e.window = &w.window;
            e.wheel = -1;
            on_input_event(&e);
        });
    }
    EXPECT_EQ(ui->popup_scroll, 137 - 11);
    // The top entry shown is picked by a click on it: the 127th.
    frame(w, [&] {
        pointer_to(w, 100, 58 + 5);
        button(w, KEY_MOUSE_LEFT, ACTION_PRESSED, 100, 58 + 5);
    });
    EXPECT_EQ(field_text(ui->query_field), "entry126");
    EXPECT_FALSE(ui->saved_list_open);

    // Open again; a click below the entries closes it and picks nothing.
    while (ui->saved_lists.queries.count > 2) {
        DynArray *queries = &ui->saved_lists.queries;
        os_free(((SavedItem *)array_at(queries, sizeof(SavedItem), queries->count - 1))->text.data);
        ui->saved_lists.queries.count--;
    }
    ui->saved_list_open = true;
    frame(w, [&] { button(w, KEY_MOUSE_LEFT, ACTION_RELEASED, 100, 63); });
    frame(w, [&] {
        pointer_to(w, 100, 250);
        button(w, KEY_MOUSE_LEFT, ACTION_PRESSED, 100, 250);
    });
    EXPECT_FALSE(ui->saved_list_open);
    EXPECT_EQ(field_text(ui->query_field), "entry126");
}

TEST_F(FrameEventsTest, ADroppedFolderOrFilesFolderIsSearched) {
    std::string folder = std::string(os_current_folder().data, os_current_folder().len);
    ASSERT_FALSE(folder.empty());
    // The folder itself, and a file in it (the test binary's folder holds
    // files; the program's own font is one of them).
    std::string exe(os_exe_folder().data, os_exe_folder().len);
    std::string file;
    for (const char *name : {"source_code_pro.otf", "CTestTestfile.cmake", "trawlix_tests", "trawlix_tests.exe"})
        if (os_path_exists(str_cstr((exe + name).c_str())) && !os_folder_exists(str_cstr((exe + name).c_str())))
            file = exe + name;
    ASSERT_FALSE(file.empty());
    struct Case {
        std::string dropped, path;
    } cases[] = {{exe, exe}, {exe.substr(0, exe.size() - 1), exe}, {file, exe}};
    for (const Case &c : cases) {
        SetUp();
        set_field(&ui->query_field, "needle");
        ui->focused_field = &ui->path_field;
        set_field(&ui->path_field, "/elsewhere/");
        MemoryWindow w(500, 300, 96);
        std::string block = c.dropped + std::string(1, '\0') + std::string(1, '\0');
        frame(w, [&] {
            InputEvent e{};
            e.type = EVENT_FILES_DROPPED;
            e.window = &w.window;
            e.paths = block.data();
            e.path_count = 1;
            on_input_event(&e);
        });
        EXPECT_EQ(field_text(ui->path_field), c.path) << c.dropped;
        EXPECT_EQ(ui->focused_field, &ui->query_field);
        EXPECT_EQ(field_text(ui->query_field), "needle");
        EXPECT_TRUE(search_requested.load());
    }
    // Ctrl+Z in the path field brings the old path back.
    ui->focused_field = &ui->path_field;
    set_single_cursor(0, 0);
    InputEvent ctrl{}, z{};
    ctrl.type = z.type = EVENT_KEY;
    ctrl.action = z.action = ACTION_PRESSED;
    ctrl.key = KEY_CONTROL;
    z.key = KEY_Z;
    on_input_event(&ctrl);
    on_input_event(&z);
    EXPECT_EQ(field_text(ui->path_field), "/elsewhere/");
}

TEST_F(FrameEventsTest, TheWheelScrollsTheSuggestionsThatDoNotFit) {
    static char names[30][4];
    for (int i = 0; i < 30; i++) {
        snprintf(names[i], sizeof(names[i]), "s%02d", i);
        fill_suggestion(&other_suggestion_store, str_cstr(names[i]));
    }
    ui->focused_field = &ui->path_field;
    set_field(&ui->path_field, "/p/");
    MemoryWindow w(500, 329, 96);
    // The "<-" row at 87, suggestions from 107: 11 fit, so 19 is the last start.
    for (int i = 0; i < 10; i++) {
        frame(w, [&] {
            pointer_to(w, 100, 179);
            InputEvent e{};
            e.type = EVENT_WHEEL;
            e.window = &w.window;
            e.wheel = -1;
            on_input_event(&e);
        });
    }
    EXPECT_EQ(ui->suggestion_scroll, 19);
    EXPECT_EQ(*result_scroll_locked(), 0);
    frame(w, [&] {
        pointer_to(w, 100, 107 + 5);
        button(w, KEY_MOUSE_LEFT, ACTION_PRESSED, 100, 107 + 5);
    });
    EXPECT_EQ(field_text(ui->path_field), "/p/s19/");
}

// Down moves into the suggestions: the chosen one is marked as the list's
// selection is and scrolled into view; Enter then takes it.
TEST_F(FrameEventsTest, DownMovesIntoTheSuggestionsAndShowsTheChosenOne) {
    static char names[30][4];
    for (int i = 0; i < 30; i++) {
        snprintf(names[i], sizeof(names[i]), "s%02d", i);
        fill_suggestion(&other_suggestion_store, str_cstr(names[i]));
    }
    ui->focused_field = &ui->path_field;
    set_field(&ui->path_field, "/p/");
    MemoryWindow w(500, 329, 96);
    auto key = [&](u16 code) { frame(w, [&] { tap_key_in(&w.window, code); }); };
    // The "<-" row at 87, suggestions from 107, 20 high: 11 fit.
    for (int i = 0; i < 15; i++) key(KEY_ARROW_DOWN);
    EXPECT_EQ(ui->suggestion_scroll, 14 - 11 + 1);
    i64 row_y = 107 + (14 - ui->suggestion_scroll) * 20;
    EXPECT_GT(w.count(0xFF26405C, 0, row_y, 400, row_y + 20), 0) << "the chosen row is marked";
    EXPECT_EQ(w.count(0xFF26405C, 0, 107, 400, row_y), 0) << "and no other";
    EXPECT_EQ(field_text(ui->path_field), "/p/");
    key(KEY_ENTER);
    EXPECT_EQ(field_text(ui->path_field), "/p/s14/");
}

}  // namespace
