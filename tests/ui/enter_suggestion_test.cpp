// Enter in the path field: the suggestion the user moved to, a typed folder
// searched, the grey completion of a begun name, or nothing.
#include "ui/frame.h"
#include "ui/path_accept.h"
#include "ui/ui_state.h"
#include "ui_test_support.h"

using namespace ui_test;

namespace {

struct EnterSuggestionTest : UiTest {};

// While the grey completion of a begun name shows, Enter takes it (the
// paths name nothing here, so nothing else competes).
TEST_F(EnterSuggestionTest, EnterTakesTheGreyCompletionOfABegunName) {
    struct Case {
        const char *path;
        std::vector<const char *> matching;
        const char *after;
    };
    const Case cases[] = {
        {"/home/us", {"user", "usr"}, "/home/user/"},
        {"C:/work/l", {"lib"}, "C:/work/lib/"},
        {"wor", {"work"}, "work/"},
    };
    ui->input_effects.accept_suggestion = apply_suggestion;  // the real one, as the program has it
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

TEST(EnterChoiceTest, TheUsersChoiceThenAFolderThenTheGreyCompletion) {
    struct Case {
        bool chosen, completion_shown, path_exists;
        EnterChoice want;
    } cases[] = {
        {true, false, true, ENTER_TAKE_CHOSEN},  // moved into the list: even over a folder
        {true, true, false, ENTER_TAKE_CHOSEN},
        {false, false, true, ENTER_SEARCH},      // "/usr/include" as typed
        {false, true, true, ENTER_SEARCH},       // "lib" with "lib32" in grey is the folder lib
        {false, true, false, ENTER_TAKE_FIRST},  // a begun name
        {false, false, false, ENTER_REWRITE},    // names nothing, nothing shown
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.chosen << c.completion_shown << c.path_exists);
        EXPECT_EQ(enter_choice(EnterFacts{c.chosen, c.completion_shown, c.path_exists}), c.want);
    }
}

TEST(EnterChoiceTest, AGreyCompletionCountsOnlyAfterABegunName) {
    struct Case {
        const char *path, *first;
        bool shown;
    } cases[] = {
        {"/usr/inc", "include", true},
        {"/usr/include", "include", false},  // nothing left to complete
        {"/usr/include/", "arpa", false},    // nothing begun after the slash
        {"/", "usr", false},
        {"", "C:", false},
        {"C", "C:", true},
        {"/usr/includes", "include", false},  // typed past the name
    };
    for (const Case &c : cases) EXPECT_EQ(completion_of_begun_name(str_cstr(c.path), str_cstr(c.first)), c.shown) << c.path;
}

// Through the keys, on real folders: which path Enter leaves and where the
// focus goes.
TEST_F(EnterSuggestionTest, EnterOnATypedFolderSearchesItAndMovesToTheQuery) {
    TempDir dir;
    dir.mkdir("include/arpa");
    dir.mkdir("include/net");
    const std::string inc = dir.path() + "include";
    struct Case {
        std::string path;
        std::vector<const char *> matching, other;
        int downs, ups;         // Up and Down pressed before Enter
        std::string after;      // the path after Enter
        bool to_query;          // the focus went to the query
        std::string accepted;   // the suggestion taken, "" none
    } cases[] = {
        {inc, {"include"}, {"lib"}, 0, 0, inc + "/", true, ""},
        {inc + "/", {"arpa", "net"}, {}, 0, 0, inc + "/", true, ""},  // no second Enter takes arpa
        {inc + "/", {"arpa", "net"}, {}, 2, 0, inc + "/", false, "net"},
        {inc + "/", {"arpa"}, {"zzz"}, 5, 0, inc + "/", false, "zzz"},  // Down stops at the last
        {inc + "/", {"arpa", "net"}, {}, 1, 1, inc + "/", true, ""},    // Up from the first leaves the list
        {dir.path() + "inc", {"include"}, {}, 0, 0, dir.path() + "inc", false, "include"},
        {dir.path() + "nothing", {}, {"include"}, 0, 0, dir.path() + "nothing", false, ""},
        {"", {"C:"}, {}, 0, 0, "", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path + " down " + std::to_string(c.downs));
        SetUp();
        ui->focused_field = &ui->path_field;
        set_field(&ui->path_field, c.path);
        set_field(&ui->query_field, "q");
        set_single_cursor((i32)ui->path_field.len, (i32)ui->path_field.len);
        for (const char *m : c.matching) push_str(&matching_suggestion_store, m);
        for (const char *o : c.other) push_str(&other_suggestion_store, o);
        for (int i = 0; i < c.downs; i++) tap(KEY_ARROW_DOWN);
        for (int i = 0; i < c.ups; i++) tap(KEY_ARROW_UP);
        EXPECT_EQ(text_of(ui->path_field), c.path);  // Up and Down leave the text alone
        press(KEY_ENTER);
        send(char_event('\n'));
        release(KEY_ENTER);
        EXPECT_EQ(text_of(ui->path_field), c.after);
        EXPECT_EQ(ui->focused_field == &ui->query_field, c.to_query);
        EXPECT_EQ(recorded.accepted, c.accepted.empty() ? std::vector<std::string>{}
                                                        : std::vector<std::string>{c.accepted});
        if (c.to_query) {
            EXPECT_EQ(cursors(), std::vector<Cursor>({{0, 1}}));  // the query's text selected
            EXPECT_TRUE(search_requested);
            EXPECT_EQ(matching_suggestion_store.count, 0);
        }
        // Only a path that names nothing asks the listing to say so (the
        // search thread's side is in the request tests).
        bool names_nothing = !c.to_query && c.accepted.empty() && !c.path.empty();
        EXPECT_EQ(posted_order.say_missing, names_nothing);
        if (names_nothing) {
            EXPECT_TRUE(search_requested);
            EXPECT_EQ(posted_order.kind, ORDER_SUGGESTIONS);
            send(char_event('x'));  // typing on posts an ordinary listing
            EXPECT_FALSE(posted_order.say_missing);
        }
    }
}

// Tab takes the suggestion Up and Down moved to, as Enter does, though no
// name was begun; without a choice it moves on to the query.
TEST_F(EnterSuggestionTest, TabTakesTheChosenSuggestionToo) {
    for (bool choose : {true, false}) {
        SetUp();
        ui->focused_field = &ui->path_field;
        set_field(&ui->path_field, "/srv/");
        push_str(&matching_suggestion_store, "data");
        push_str(&other_suggestion_store, "zzz");
        if (choose) {
            tap(KEY_ARROW_DOWN);
            tap(KEY_ARROW_DOWN);
        }
        tap(KEY_TAB);
        EXPECT_EQ(recorded.accepted, choose ? std::vector<std::string>{"zzz"} : std::vector<std::string>{});
        EXPECT_EQ(ui->focused_field, choose ? &ui->path_field : &ui->query_field);
    }
}

// A new request's suggestions start unchosen: the choice made among the
// old ones is not taken by Enter.
TEST_F(EnterSuggestionTest, AChoiceDoesNotOutliveItsSuggestions) {
    TempDir dir;
    ui->focused_field = &ui->path_field;
    set_field(&ui->path_field, dir.path());
    push_str(&matching_suggestion_store, "old");
    tap(KEY_ARROW_DOWN);
    search_requests_taken++;  // the search thread took a request meanwhile
    tap(KEY_ENTER);
    EXPECT_TRUE(recorded.accepted.empty());
    EXPECT_EQ(ui->focused_field, &ui->query_field);
    // Typing leaves the list at once, before the search thread has taken
    // the new request: Enter goes by the text.
    for (u16 key : {(u16)0, (u16)KEY_ARROW_LEFT}) {
        SetUp();
        ui->focused_field = &ui->path_field;
        set_field(&ui->path_field, dir.path());
        set_single_cursor((i32)ui->path_field.len, (i32)ui->path_field.len);
        push_str(&matching_suggestion_store, "old");
        tap(KEY_ARROW_DOWN);
        if (key) tap(key);
        else send(char_event('/'));
        tap(KEY_ENTER);
        EXPECT_TRUE(recorded.accepted.empty()) << key;
        EXPECT_EQ(ui->focused_field, &ui->query_field) << key;
    }
}

}  // namespace
