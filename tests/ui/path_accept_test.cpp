// "~" and relative paths in the path field: the absolute folder they name.
#include <gtest/gtest.h>

#include <string>

#include "ui/field_rows.h"
#include "ui/path_accept.h"
#include "ui/ui_fixture.h"
#include "ui/ui_state.h"

namespace {

struct PathAcceptFieldTest : UiTest {};

// Leaving the field (Tab) shows the absolute path.
TEST_F(PathAcceptFieldTest, TabShowsTheAcceptedPathAbsolute) {
    std::string home(os_home_folder().data, os_home_folder().len);
    std::string start(os_current_folder().data, os_current_folder().len);
    ASSERT_FALSE(start.empty());
    struct Case {
        std::string typed, after;
    } cases[] = {{"~", home}, {"~/docs", home + "docs/"}, {"rel", start + "rel/"}};
    for (const Case &c : cases) {
        if (home.empty() && c.typed[0] == '~') continue;  // no home folder here
        SetUp();
        focused_field = &path_field;
        set_field(&path_field, c.typed);
        set_single_cursor(0, 0);
        InputEvent e{};
        e.type = EVENT_KEY;
        e.key = KEY_TAB;
        e.action = ACTION_PRESSED;
        on_input_event(&e);
        EXPECT_EQ(field_text(path_field), c.after) << c.typed;
        EXPECT_EQ(focused_field.load(), &query_field);
    }
}

// A right click on the query row (its saved list) leaves the path field
// too: the path it leaves is the absolute one, its slash as typed.
TEST_F(PathAcceptFieldTest, ARightClickOnTheQueryRowAcceptsThePathToo) {
    std::string start(os_current_folder().data, os_current_folder().len);
    ASSERT_FALSE(start.empty());
    focused_field = &path_field;
    set_field(&path_field, "rel/sub");
    field_row_right_click(&query_field);
    EXPECT_EQ(field_text(path_field), start + "rel/sub");
    EXPECT_EQ(focused_field.load(), &query_field);
    EXPECT_TRUE(ui->saved_list_open);
    ui->saved_list_open = false;
}

}  // namespace
