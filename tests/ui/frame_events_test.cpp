// The frame driven by input events as the window delivers them: pointer and
// button events through on_input_event, then a frame that acts on them.
#include <gtest/gtest.h>

#include "ui/ui_fixture.h"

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
    SearchFile f{STR_LIT("/a/"), STR_LIT("f.txt")};
    array_push(&file_store, sizeof(SearchFile), &f);
    SearchHit header{1, 0, 0, 0, 0, Str{0, nullptr}}, hit{0, 0, 7, 2, 30, STR_LIT("text")};
    array_push(&hit_store, sizeof(SearchHit), &header);
    array_push(&hit_store, sizeof(SearchHit), &hit);
    strbuf_set(&command_buffer, STR_LIT(""));
    frame(w, [&] {
        pointer_to(w, 300, 58 + 20 + 5);
        button(w, KEY_MOUSE_LEFT, ACTION_PRESSED, 300, 58 + 20 + 5);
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
    set_field(&query_field, "needle");
    frame(w, [&] {
        pointer_to(w, 100, 40);
        button(w, KEY_MOUSE_RIGHT, ACTION_PRESSED, 100, 40);
        button(w, KEY_MOUSE_RIGHT, ACTION_RELEASED, 100, 40);
    });
    EXPECT_TRUE(saved_list_open);
    // The next frame has no edge left: the list stays open.
    frame(w, [] {});
    EXPECT_TRUE(saved_list_open);
}

TEST_F(FrameEventsTest, LeavingThePathFieldByClickGivesItItsSlash) {
    struct Case {
        const char *path, *after;
    } cases[] = {{"C:/src", "C:/src/"}, {"", "/"}, {"/a//", "/a/"}, {"/usr/", "/usr/"}};
    for (const Case &c : cases) {
        SetUp();
        focused_field = &path_field;
        set_field(&path_field, c.path);
        set_field(&query_field, "q");
        MemoryWindow w(500, 300, 96);
        frame(w, [&] {
            pointer_to(w, 10, 40);  // the label: the whole text
            button(w, KEY_MOUSE_LEFT, ACTION_PRESSED, 10, 40);
        });
        EXPECT_EQ(field_text(path_field), c.after) << c.path;
        EXPECT_EQ(focused_field.load(), &query_field);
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
    set_field(&query_field, "needle");
    frame(w, [&] {
        pointer_to(w, 485, 39);
        button(w, KEY_MOUSE_RIGHT, ACTION_PRESSED, 485, 39);
        button(w, KEY_MOUSE_LEFT, ACTION_PRESSED, 485, 39);
    });
    EXPECT_EQ(saved_queries.count, 1);
    EXPECT_FALSE(saved_list_open);
}

}  // namespace
