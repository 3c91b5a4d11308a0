// The fields edited as a user edits them, through the input events: undo and
// redo, Tab taking the grey completion, pasting several lines, Escape with
// the popup open, Alt-free typing, and which field takes the first keys.
#include <cctype>

#include "ui/field_rows.h"
#include "ui/ui_state.h"
#include "ui_test_support.h"

using namespace ui_test;

namespace {

struct FieldEditingTest : UiTest {};

// Key sequences: a character types it; the other entries are key presses,
// "^" in front meaning with Ctrl, "^+" with Ctrl+Shift.
void run(const std::vector<std::string> &sequence) {
    for (const std::string &s : sequence) {
        if (s == "^Z") chord({KEY_CONTROL}, KEY_Z);
        else if (s == "^+Z") chord({KEY_CONTROL, KEY_SHIFT}, KEY_Z);
        else if (s == "^Y") chord({KEY_CONTROL}, KEY_Y);
        else if (s == "^V") chord({KEY_CONTROL}, KEY_V);
        else if (s == "^X") chord({KEY_CONTROL}, KEY_X);
        else if (s == "^A") chord({KEY_CONTROL}, KEY_A);
        else if (s == "BS") tap(KEY_BACKSPACE);
        else if (s == "DEL") tap(KEY_DELETE);
        else if (s == "LEFT") tap(KEY_ARROW_LEFT);
        else if (s == "HOME") tap(KEY_HOME);
        else type_text(s);
    }
}

TEST_F(FieldEditingTest, UndoAndRedoTakeBackAndRedoEachEdit) {
    struct Case {
        std::vector<std::string> keys;
        const char *text;
        Cursor cursor;
    } cases[] = {
        {{"abc"}, "abc", {3, 3}},
        {{"abc", "^Z"}, "", {0, 0}},                      // a run of typing is one step
        {{"abc", "^Z", "^+Z"}, "abc", {3, 3}},
        {{"abc", "^Z", "^Y"}, "abc", {3, 3}},
        {{"abc", "BS", "BS"}, "a", {1, 1}},
        {{"abc", "BS", "BS", "^Z"}, "ab", {2, 2}},         // each deletion a step
        {{"abc", "BS", "BS", "^Z", "^Z"}, "abc", {3, 3}},
        {{"abc", "LEFT", "x"}, "abxc", {3, 3}},
        {{"abc", "LEFT", "x", "^Z"}, "abc", {2, 2}},      // a move ends the run
        {{"abc", "^Z", "x", "^Y"}, "x", {1, 1}},          // a new edit forgets the redo
        {{"abc", "^A", "^X", "^Z"}, "abc", {0, 3}},       // cut, selection back
        {{"ab", "^A", "^V", "^Z"}, "ab", {0, 2}},
        {{"^Z", "^Y"}, "", {0, 0}},                       // nothing to undo or redo
    };
    for (const Case &c : cases) {
        SetUp();
        recorded.has_clipboard = true;
        recorded.clipboard = "pasted";
        run(c.keys);
        std::string seq;
        for (const std::string &k : c.keys) seq += k + " ";
        EXPECT_EQ(text_of(ui->query_field), c.text) << seq;
        EXPECT_EQ(cursors(), std::vector<Cursor>{c.cursor}) << seq;
    }
}

// When a typed character starts a new undo step, on a clock of its own:
// a run goes on while the caret stays where it left it, within the pause,
// and up to the first character after a space.
TEST(TypingRunTest, ARunEndsAtASpaceAPauseACaretMoveOrAnotherEdit) {
    const u64 t = 5000000;
    struct Case {
        const char *what;
        TypingRun run;
        u64 now_us;
        Cursor at;
        bool is_space, goes_on;
    } cases[] = {
        {"next letter", {true, false, t, 4}, t + 100000, {4, 4}, false, true},
        {"a space ends no word yet", {true, false, t, 4}, t + 100000, {4, 4}, true, true},
        {"two spaces", {true, true, t, 4}, t + 100000, {4, 4}, true, true},
        {"the word after a space", {true, true, t, 4}, t + 100000, {4, 4}, false, false},
        {"just under the pause", {true, false, t, 4}, t + TYPING_PAUSE_US - 1, {4, 4}, false, true},
        {"a pause", {true, false, t, 4}, t + TYPING_PAUSE_US, {4, 4}, false, false},
        {"the caret moved", {true, false, t, 4}, t + 100000, {2, 2}, false, false},
        {"typed over a selection", {true, false, t, 4}, t + 100000, {0, 4}, false, false},
        {"after another edit", {false, false, t, 4}, t + 100000, {4, 4}, false, false},
        {"several cursors", {true, false, t, 4}, t + 100000, {-1, -2}, false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(typing_run_goes_on(&c.run, c.now_us, c.at, c.is_space), c.goes_on) << c.what;
}

// As the window delivers typing: each letter's key press comes before its
// character, and Shift for the underscore. "size_t" typed over a selection
// is one step; words are steps of their own; redo gives them back in turn.
TEST_F(FieldEditingTest, TypedWordsAreUndoneAWordAtATime) {
    auto type_keys = [](const std::string &text) {
        for (char ch : text) {
            bool shifted = ch == '_';
            if (shifted) press(KEY_SHIFT);
            u16 key = ch == ' ' ? (u16)KEY_SPACE : ch == '_' ? (u16)0xBD : (u16)toupper((unsigned char)ch);
            press(key);
            send(char_event((unsigned char)ch));
            release(key);
            if (shifted) release(KEY_SHIFT);
        }
    };
    set_field(&ui->query_field, "int");
    set_single_cursor(0, 3);
    type_keys("size_t");
    EXPECT_EQ(text_of(ui->query_field), "size_t");
    chord({KEY_CONTROL}, KEY_Z);
    EXPECT_EQ(text_of(ui->query_field), "int");
    EXPECT_EQ(cursors(), std::vector<Cursor>({{0, 3}}));  // the selection it typed over
    chord({KEY_CONTROL}, KEY_Y);
    EXPECT_EQ(text_of(ui->query_field), "size_t");

    SetUp();
    type_keys("foo bar baz");
    const char *undone[] = {"foo bar ", "foo ", ""};
    for (const char *want : undone) {
        chord({KEY_CONTROL}, KEY_Z);
        EXPECT_EQ(text_of(ui->query_field), want);
    }
    const char *redone[] = {"foo ", "foo bar ", "foo bar baz"};
    for (const char *want : redone) {
        chord({KEY_CONTROL, KEY_SHIFT}, KEY_Z);
        EXPECT_EQ(text_of(ui->query_field), want);
    }
    // A deletion ends the run: what is typed after it is a step of its own.
    SetUp();
    type_keys("abc");
    tap(KEY_BACKSPACE);
    type_keys("de");
    chord({KEY_CONTROL}, KEY_Z);
    EXPECT_EQ(text_of(ui->query_field), "ab");
}

TEST_F(FieldEditingTest, UndoStartsANewSearch) {
    type_text("ab");
    search_requested = false;
    chord({KEY_CONTROL}, KEY_Z);
    EXPECT_TRUE(search_requested);
    search_requested = false;
    chord({KEY_CONTROL}, KEY_Z);  // nothing left
    EXPECT_FALSE(search_requested);
}

TEST_F(FieldEditingTest, PastedLinesBecomeOneLine) {
    struct Case {
        bool path;
        const char *clipboard, *after;
    } cases[] = {
        {true, "/home/u/src\n", "/home/u/src"},             // pwd's output
        {true, "  /srv/data  \r\nsecond\n", "/srv/data"},
        {true, "\n\n  /x\n", "/x"},                          // the first line that holds something
        {true, "\"C:/my src\" \r\n", "C:/my src"},              // Explorer's "Copy as path"
        {true, "\"/a b/\"", "/a b/"},
        {true, "'/a b/' \n", "/a b/"},                         // a shell's quotes
        {true, "file:///home/u/my%20src\r\nfile:///x\r\n", "/home/u/my src"},  // a file manager's copy
        {true, "file:///a%zz", "file:///a%zz"},                 // no such URI: pasted as it is
        {false, "\"quoted\"", "\"quoted\""},                    // a query keeps its quotes
        {false, "two\nlines", "two lines"},
        {false, "a\r\nb\r\n", "a b"},
        {false, "\nfoo\n", "foo"},
        {false, "x\n\ny", "x y"},
        {false, "plain", "plain"},
    };
    for (const Case &c : cases) {
        SetUp();
        ui->focused_field = c.path ? &ui->path_field : &ui->query_field;
        recorded.has_clipboard = true;
        recorded.clipboard = c.clipboard;
        chord({KEY_CONTROL}, KEY_V);
        EXPECT_EQ(text_of(c.path ? ui->path_field : ui->query_field), c.after) << c.clipboard;
        EXPECT_EQ(text_of(c.path ? ui->query_field : ui->path_field), "");
    }
    // Only line breaks: nothing to paste, no search.
    SetUp();
    recorded.has_clipboard = true;
    recorded.clipboard = "\r\n\n";
    chord({KEY_CONTROL}, KEY_V);
    EXPECT_EQ(text_of(ui->query_field), "");
    EXPECT_FALSE(search_requested);
}

// At start the query has the focus, its text selected to be typed over,
// unless there is no folder yet: then what is typed goes into the path.
TEST_F(FieldEditingTest, TheFocusAtStartIsTheQueryUnlessThePathIsEmpty) {
    struct Case {
        const char *path, *query;
        TextField *focused;
        Cursor cursor;
        const char *path_after, *query_after;  // after typing "x"
    } cases[] = {
        {"/src/", "needle", &ui->query_field, {0, 6}, "/src/", "x"},
        {"/src/", "", &ui->query_field, {0, 0}, "/src/", "x"},
        {"", "needle", &ui->path_field, {0, 0}, "x", "needle"},
        {"", "", &ui->path_field, {0, 0}, "x", ""},
    };
    for (const Case &c : cases) {
        SetUp();
        SCOPED_TRACE(std::string(c.path) + " | " + c.query);
        ui->focused_field = &ui->query_field;
        set_field(&ui->path_field, c.path);
        set_field(&ui->query_field, c.query);
        focus_at_start();
        EXPECT_EQ(ui->focused_field, c.focused);
        EXPECT_EQ(cursors(), std::vector<Cursor>{c.cursor});
        type_text("x");
        EXPECT_EQ(text_of(ui->path_field), c.path_after);
        EXPECT_EQ(text_of(ui->query_field), c.query_after);
    }
}

TEST_F(FieldEditingTest, TabTakesTheGreyCompletionOfABegunName) {
    struct Case {
        const char *path;
        const char *suggestion;  // the first matching one, or null
        const char *after;
        bool focus_moves;
    } cases[] = {
        {"/usr/in", "include", "/usr/include/", false},
        {"/usr/INC", "include", "/usr/include/", false},
        {"/usr/include", "include", "/usr/include/", true},  // nothing grey left: Tab moves on
        {"/usr/", "include", "/usr/", true},                  // no name begun
        {"/usr/in", nullptr, "/usr/in/", true},               // no completion
    };
    for (const Case &c : cases) {
        SetUp();
        ui->focused_field = &ui->path_field;
        set_field(&ui->path_field, c.path);
        set_single_cursor((i32)ui->path_field.len, (i32)ui->path_field.len);
        if (c.suggestion) push_str(&matching_suggestion_store, c.suggestion);
        press(KEY_TAB);
        if (!c.focus_moves) {
            // The accepting itself is the suggestion rule of the frame.
            ASSERT_EQ(recorded.accepted, std::vector<std::string>{c.suggestion}) << c.path;
            EXPECT_EQ(ui->focused_field, &ui->path_field) << c.path;
        } else {
            EXPECT_TRUE(recorded.accepted.empty()) << c.path;
            EXPECT_EQ(text_of(ui->path_field), c.after) << c.path;
            EXPECT_EQ(ui->focused_field, &ui->query_field) << c.path;
        }
    }
}

TEST_F(FieldEditingTest, TabWithTheRealSuggestionRuleCompletesThePath) {
    ui->input_effects.accept_suggestion = apply_suggestion;
    ui->focused_field = &ui->path_field;
    set_field(&ui->path_field, "/usr/in");
    set_single_cursor(7, 7);
    push_str(&matching_suggestion_store, "include");
    push_str(&other_suggestion_store, "lib");
    press(KEY_TAB);
    EXPECT_EQ(text_of(ui->path_field), "/usr/include/");
    EXPECT_EQ(ui->focused_field, &ui->path_field);
    EXPECT_EQ(cursors(), std::vector<Cursor>({{13, 13}}));
    EXPECT_TRUE(search_requested);
    // Ctrl+Z gives the typed part back.
    chord({KEY_CONTROL}, KEY_Z);
    EXPECT_EQ(text_of(ui->path_field), "/usr/in");
    EXPECT_EQ(cursors(), std::vector<Cursor>({{7, 7}}));
}

TEST_F(FieldEditingTest, EscapeWithThePopupOpenOnlyClosesIt) {
    set_field(&ui->query_field, "q");
    ui->saved_list_open = true;
    press(KEY_ESCAPE);
    EXPECT_FALSE(ui->saved_list_open);
    EXPECT_TRUE(recorded.opened.empty());
    EXPECT_EQ(text_of(ui->query_field), "q");
    release(KEY_ESCAPE);
    press(KEY_ESCAPE);  // closed now: Escape opens the executable's folder as before
    EXPECT_EQ(recorded.opened.size(), 1u);
}

}  // namespace
