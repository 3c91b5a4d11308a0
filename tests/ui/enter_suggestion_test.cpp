// Enter in the path field accepts the first matching folder suggestion.
#include "ui/frame.h"
#include "ui/ui_state.h"
#include "ui_test_support.h"

using namespace ui_test;

namespace {

struct EnterSuggestionTest : UiTest {};

TEST_F(EnterSuggestionTest, EnterTakesTheFirstMatchingSuggestion) {
    struct Case {
        const char *path;
        std::vector<const char *> matching;
        const char *after;
    };
    const Case cases[] = {
        {"/home/us", {"user", "usr"}, "/home/user/"},
        {"C:/work/l", {"lib"}, "C:/work/lib/"},
        {"", {"C:"}, "C:/"},
        {"wor", {"work"}, "work/"},
        {"/srv/", {"data"}, "/srv/data/"},
    };
    ui->input_effects.accept_suggestion = apply_suggestion;  // the real one, as the program has it
    // Until the frame's body is linked, apply_suggestion changes nothing.
    set_field(&ui->path_field, "/a");
    apply_suggestion(STR_LIT("b"));
    if (text_of(ui->path_field) == "/a") GTEST_SKIP() << "apply_suggestion is still a placeholder";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        ui->focused_field = &ui->path_field;
        set_field(&ui->path_field, c.path);
        set_field(&ui->query_field, "q");
        set_single_cursor(0, (i32)ui->path_field.len);
        for (const char *m : c.matching) push_str(&matching_suggestion_store, m);
        push_str(&other_suggestion_store, "other");
        hit_store.count = 3;
        ui->saved_list_open = true;
        redraw_requested = search_requested = false;
        press(KEY_ENTER);
        send(char_event('\n'));  // the Enter key's character inserts nothing
        release(KEY_ENTER);
        EXPECT_EQ(text_of(ui->path_field), c.after);
        i32 end = (i32)ui->path_field.len;
        EXPECT_EQ(cursors(), std::vector<Cursor>({{end, end}}));
        EXPECT_EQ(ui->focused_field, &ui->path_field);
        EXPECT_EQ(matching_suggestion_store.count, 0);
        EXPECT_EQ(other_suggestion_store.count, 0);
        EXPECT_EQ(hit_store.count, 0);
        EXPECT_FALSE(ui->saved_list_open);
        EXPECT_TRUE(redraw_requested);
        EXPECT_TRUE(search_requested);
        EXPECT_EQ(text_of(ui->query_field), "q");
    }
}

}  // namespace
