// "~", relative paths, variables and quotes in the path field: the
// absolute folder they name.
#include <gtest/gtest.h>

#include <string>

#include "core/buffers.h"
#include "test_support.h"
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
        ui->focused_field = &ui->path_field;
        set_field(&ui->path_field, c.typed);
        set_single_cursor(0, 0);
        InputEvent e{};
        e.type = EVENT_KEY;
        e.key = KEY_TAB;
        e.action = ACTION_PRESSED;
        on_input_event(&e);
        EXPECT_EQ(field_text(ui->path_field), c.after) << c.typed;
        EXPECT_EQ(ui->focused_field, &ui->query_field);
    }
}

// A folder typed in another case is accepted as it is spelled on disk
// where names do not differ by case, and as typed where they do.
TEST_F(PathAcceptFieldTest, TabShowsAFolderTypedInAnotherCaseAsItIsOnDisk) {
    TempDir d;
    d.write("Src/Proj/main.c", "x");
    StrBuf root{};
    ASSERT_TRUE(os_path_on_disk(to_str(d.path()), &root));
    std::string typed = d.path() + "SRC/proj";
#ifdef _WIN32
    std::string want = from_str(strbuf_str(&root)) + "Src/Proj/";
#else
    std::string want = typed + "/";
#endif
    os_free(root.data);
    ui->focused_field = &ui->path_field;
    set_field(&ui->path_field, typed);
    InputEvent e{};
    e.type = EVENT_KEY;
    e.key = KEY_TAB;
    e.action = ACTION_PRESSED;
    on_input_event(&e);
    EXPECT_EQ(field_text(ui->path_field), want);
}

// A right click on the query row (its saved list) leaves the path field
// too: the path it leaves is the absolute one, its slash as typed.
TEST_F(PathAcceptFieldTest, ARightClickOnTheQueryRowAcceptsThePathToo) {
    std::string start(os_current_folder().data, os_current_folder().len);
    ASSERT_FALSE(start.empty());
    ui->focused_field = &ui->path_field;
    set_field(&ui->path_field, "rel/sub");
    field_row_right_click(&ui->query_field);
    EXPECT_EQ(field_text(ui->path_field), start + "rel/sub");
    EXPECT_EQ(ui->focused_field, &ui->query_field);
    EXPECT_TRUE(ui->saved_list_open);
    ui->saved_list_open = false;
}

// Leaving the field fills in a variable of the real environment, written
// the system's way, and drops the quotes of a pasted path.
TEST_F(PathAcceptFieldTest, TabFillsInAVariableAndDropsQuotes) {
    const char *name = PATH_NATIVE == PATH_WINDOWS ? "USERPROFILE" : "HOME";
    StrBuf value{};
    if (!os_get_environment(name, &value) || value.len == 0) GTEST_SKIP() << name << " is not set";
    std::string home(value.data, value.len);
    os_free(value.data);
    std::string typed = PATH_NATIVE == PATH_WINDOWS ? "\"%USERPROFILE%\" " : "\"${HOME}\" ";
    ui->focused_field = &ui->path_field;
    set_field(&ui->path_field, typed);
    set_single_cursor(0, 0);
    InputEvent e{};
    e.type = EVENT_KEY;
    e.key = KEY_TAB;
    e.action = ACTION_PRESSED;
    on_input_event(&e);
    // Compared with slashes, whichever the field shows; it may end an
    // existing folder with its slash.
    std::string after = field_text(ui->path_field);
    for (std::string *p : {&after, &home})
        for (char &c : *p)
            if (c == '\\') c = '/';
    if (!after.empty() && after.back() == '/' && home.back() != '/') after.pop_back();
    EXPECT_EQ(after, home);
}

bool no_variables(void *, const char *, StrBuf *) { return false; }
bool one_variable(void *, const char *name, StrBuf *out) {
    if (std::string(name) != "SRC") return false;
    strbuf_set(out, STR_LIT("sub dir"));
    return true;
}

// The order of the rules: quotes first, then variables, then the folder
// the result is taken against.
TEST(PathAccept, QuotesThenVariablesThenTheStartFolder) {
    std::string start(os_current_folder().data, os_current_folder().len);
    ASSERT_FALSE(start.empty());
    bool windows = PATH_NATIVE == PATH_WINDOWS;
    struct Case {
        const char *typed;
        std::string after;
        bool set;
    } cases[] = {
        {windows ? " \"%SRC%/x\" " : " \"$SRC/x\" ", start + "sub dir/x", true},
        {windows ? "%SRC%" : "$SRC", start + (windows ? "%SRC%" : "$SRC"), false},
        {"\"\"", "", true},
        // A URI's path as it stands, no variable filled in; then tidied.
        {windows ? "file:///C:/a%20b/.//%25SRC%25" : "file:///a%20b/.//$SRC", windows ? "C:/a b/%SRC%" : "/a b/$SRC", true},
        {windows ? "'C:/x//./y/../z'" : "'/x//./y/../z'", windows ? "C:/x/y/../z" : "/x/y/../z", true},
        {windows ? "\"%SRC%\"" : "'$SRC'", start + "sub dir", true},
    };
    Arena arena{};
    ASSERT_TRUE(arena_init(&arena, 1 << 20, 1 << 16));
    for (const Case &c : cases) {
        Str r = accepted_path(&arena, str_cstr(c.typed), EnvironmentLookup{nullptr, c.set ? one_variable : no_variables});
        EXPECT_EQ(std::string(r.data ? r.data : "", r.len), c.after) << c.typed;
    }
}

}  // namespace
