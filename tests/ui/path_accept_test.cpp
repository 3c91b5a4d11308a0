// "~" and relative paths in the path field: the absolute folder they name.
#include <gtest/gtest.h>

#include <string>

#include "core/arena.h"
#include "ui/path_accept.h"
#include "ui/ui_fixture.h"

namespace {

TEST(PathAccept, HomeAndRelativePathsBecomeAbsolute) {
    struct Case {
        const char *typed, *home, *start, *after;
    } cases[] = {
        {"~", "/home/u/", "/work/", "/home/u/"},
        {"~/", "/home/u/", "/work/", "/home/u/"},
        {"~/src/lib", "/home/u/", "/work/", "/home/u/src/lib"},
        {"~/src/lib/", "/home/u/", "/work/", "/home/u/src/lib/"},
        {"src", "/home/u/", "/work/", "/work/src"},
        {"./src/../doc/", "/home/u/", "/work/", "/work/doc/"},
        {"..", "/home/u/", "/work/a/", "/work"},
        {"../../../..", "/home/u/", "/work/a/", "/"},           // never above the root
        {"sub\\dir", "/home/u/", "/work/", "/work/sub\\dir"},    // the field cleans backslashes itself
        {"~user", "/home/u/", "/work/", "/work/~user"},          // only "~" alone or "~/" is home
        {"lib", "C:/Users/u/", "C:/work/", "C:/work/lib"},
        {"../..", "C:/Users/u/", "C:/work/", "C:/"},
        // Absolute and empty paths stay as they are.
        {"/usr/lib", "/home/u/", "/work/", "/usr/lib"},
        {"C:/x", "/home/u/", "/work/", "C:/x"},
        {"c:", "/home/u/", "/work/", "c:"},
        {"", "/home/u/", "/work/", ""},
        // Nothing known to start from: left as typed.
        {"~/x", "", "/work/", "~/x"},
        {"x", "/home/u/", "", "x"},
    };
    Arena arena{};
    ASSERT_TRUE(arena_init(&arena, 1 << 20, 1 << 16));
    for (const Case &c : cases) {
        Str r = resolve_typed_path(&arena, str_cstr(c.typed), str_cstr(c.home), str_cstr(c.start));
        EXPECT_EQ(std::string(r.data ? r.data : "", r.len), c.after) << c.typed;
    }
}

struct PathAcceptFieldTest : UiTest {};

// Leaving the field (Tab) shows the absolute path.
TEST_F(PathAcceptFieldTest, TabShowsTheAcceptedPathAbsolute) {
    std::string home(os_home_folder().data, os_home_folder().len);
    std::string start(os_start_folder().data, os_start_folder().len);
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

}  // namespace
