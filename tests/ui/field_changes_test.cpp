// What a change of a field sets off against the real saved lists: the path's
// clean-up while typing and pasting (with the cursors kept on their
// characters), the saved-list files rewritten beside the executable, and the
// saved marks after Tab.
#include <filesystem>
#include <fstream>
#include <optional>

#include "ui_test_support.h"

using namespace ui_test;

namespace {

struct FieldChangesTest : UiTest {};

TEST_F(FieldChangesTest, ThePathIsCleanedAsItIsTypedAndTheCursorsFollow) {
    struct Case {
        const char *before;
        std::vector<Cursor> cursors;
        const char *typed;  // pasted in one piece
        const char *after;
        std::vector<Cursor> after_cursors;
    };
    const Case cases[] = {
        {"", {{0, 0}}, " ", "", {{0, 0}}},                        // a space into an empty path goes at once
        {"C:", {{2, 2}}, "\\", "C:/", {{3, 3}}},                  // backslash becomes a slash
        {"/home", {{5, 5}}, "\"", "/home ", {{6, 6}}},           // a quote becomes a space, kept at the end
        {"abc", {{0, 0}}, "  x", "xabc", {{1, 1}}},               // the cursor stays after the x
        {"abc", {{0, 3}}, "\t\r\n/p", "/p", {{2, 2}}},          // the first line that holds something
        {"/a", {{2, 2}}, "\\b\"c", "/a/b c", {{6, 6}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        ui->focused_field = &ui->path_field;
        set_field(&ui->path_field, c.before);
        set_cursors(c.cursors);
        recorded.has_clipboard = true;
        recorded.clipboard = c.typed;
        chord({KEY_CONTROL}, 'V');
        EXPECT_EQ(text_of(ui->path_field), c.after);
        EXPECT_EQ(cursors(), c.after_cursors);
        // Typed one character at a time gives the same text.
        set_field(&ui->path_field, c.before);
        set_cursors(c.cursors);
        type_text(c.typed);
        EXPECT_EQ(text_of(ui->path_field), c.after);
        EXPECT_EQ(cursors(), c.after_cursors);
    }
    // A path in quotes: typed, the opening quote vanishes and the closing one
    // is a space kept at the end; pasted (Explorer's "Copy as path"), both
    // go with the blanks inside them.
    ui->focused_field = &ui->path_field;
    set_field(&ui->path_field, "");
    set_cursors({{0, 0}});
    type_text("\"/srv/data\"");
    EXPECT_EQ(text_of(ui->path_field), "/srv/data ");
    EXPECT_EQ(cursors(), (std::vector<Cursor>{{10, 10}}));
    set_field(&ui->path_field, "");
    set_cursors({{0, 0}});
    recorded.has_clipboard = true;
    recorded.clipboard = "\"/srv/data \"";
    chord({KEY_CONTROL}, 'V');
    EXPECT_EQ(text_of(ui->path_field), "/srv/data");
    EXPECT_EQ(cursors(), (std::vector<Cursor>{{9, 9}}));
}

TEST_F(FieldChangesTest, EveryChangeRewritesTheFieldsSavedListUnlessPortable) {
    std::string folder = from_str(os_exe_folder());
    std::string queries = folder + "saved_queries.txt", paths = folder + "saved_paths.txt";
    namespace fs = std::filesystem;
    // Keep whatever the build folder held and put it back afterwards.
    auto keep = [](const std::string &p) { return fs::exists(p) ? std::optional<std::string>(read_file_text(p)) : std::nullopt; };
    std::optional<std::string> old_queries = keep(queries), old_paths = keep(paths);
    std::error_code ec;
    fs::remove(queries, ec);
    fs::remove(paths, ec);

    portable = false;
    set_field(&ui->query_field, "ne");
    set_single_cursor(2, 2);
    type_text("ed");
    EXPECT_EQ(read_file_text(queries), "need");
    tap(KEY_BACKSPACE);
    EXPECT_EQ(read_file_text(queries), "nee");
    EXPECT_FALSE(fs::exists(paths)) << "only the focused field's list is written";
    // Moves change nothing and write nothing.
    fs::remove(queries, ec);
    tap(KEY_ARROW_LEFT);
    EXPECT_FALSE(fs::exists(queries));

    ui->focused_field = &ui->path_field;
    set_field(&ui->path_field, "/srv");
    set_single_cursor(4, 4);
    type_text("/");
    EXPECT_EQ(read_file_text(paths), "/srv");  // the file holds the path without its slash

    portable = true;
    type_text("x");
    EXPECT_EQ(read_file_text(paths), "/srv");
    EXPECT_EQ(text_of(ui->path_field), "/srv/x");

    // Under the main loop the write waits for the flush after the key's
    // frame. (In this test: the file is shared by every test process.)
    portable = false;
    ui->focused_field = &ui->query_field;
    fs::remove(queries, ec);
    ui->saved_lists.writes_deferred = true;
    set_field(&ui->query_field, "ne");
    set_single_cursor(2, 2);
    type_text("ed");
    EXPECT_FALSE(fs::exists(queries)) << "the key's frame comes first";
    EXPECT_TRUE(search_requested.load()) << "the search is asked for before the write";
    flush_saved_lists();
    EXPECT_EQ(read_file_text(queries), "need") << "two keys, one write of the last text";
    fs::remove(queries, ec);
    flush_saved_lists();
    EXPECT_FALSE(fs::exists(queries)) << "nothing pending, nothing written";
    // Taking a folder suggestion writes the saved paths after the frame
    // too, never while holding results_lock.
    ui->input_effects.accept_suggestion = apply_suggestion;
    ui->focused_field = &ui->path_field;
    set_field(&ui->path_field, "/srv/da");
    set_single_cursor(7, 7);
    push_str(&matching_suggestion_store, "data");
    search_requested = false;
    fs::remove(paths, ec);
    tap(KEY_ENTER);
    EXPECT_EQ(text_of(ui->path_field), "/srv/data/");
    EXPECT_FALSE(fs::exists(paths)) << "the key's frame comes first";
    EXPECT_TRUE(search_requested.load()) << "the search is asked for before the write";
    flush_saved_lists();
    EXPECT_EQ(read_file_text(paths), "/srv/data");
    ui->saved_lists.writes_deferred = false;

    fs::remove(queries, ec);
    fs::remove(paths, ec);
    if (old_queries) { std::ofstream(queries, std::ios::binary) << *old_queries; }
    if (old_paths) { std::ofstream(paths, std::ios::binary) << *old_paths; }
}

TEST_F(FieldChangesTest, MarksFollowTheTextAfterEditsAndTab) {
    clear_saved_list(&ui->saved_lists.paths);
    clear_saved_list(&ui->saved_lists.queries);
    SavedItem item{1, strbuf_from_str(STR_LIT("/home/"))};
    array_push(&ui->saved_lists.paths, sizeof(SavedItem), &item);
    SavedItem query{1, strbuf_from_str(STR_LIT("todo"))};
    array_push(&ui->saved_lists.queries, sizeof(SavedItem), &query);

    set_field(&ui->query_field, "tod");
    set_single_cursor(3, 3);
    ui->saved_lists.query_is_saved = false;
    type_text("o");
    EXPECT_TRUE(ui->saved_lists.query_is_saved);
    tap(KEY_BACKSPACE);
    EXPECT_FALSE(ui->saved_lists.query_is_saved);

    ui->focused_field = &ui->path_field;
    set_field(&ui->path_field, "/home//");
    ui->saved_lists.path_is_saved = false;
    press(KEY_TAB);
    EXPECT_EQ(text_of(ui->path_field), "/home/");
    EXPECT_TRUE(ui->saved_lists.path_is_saved);
    clear_saved_list(&ui->saved_lists.paths);
    clear_saved_list(&ui->saved_lists.queries);
}

}  // namespace
