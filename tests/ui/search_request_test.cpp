// A request's every field, from what the interface shows to what the engine
// is asked: the toggles, the settings, the fields and the focus, through the
// posted order and the search thread's copy of it.
#include "ui/search_request.h"

#include <gtest/gtest.h>

#include <string>

#include "app/search_thread.h"
#include "ui/result_rows.h"
#include "test_support.h"
#include "ui/ui_fixture.h"

using SearchRequestMade = UiTest;

TEST_F(SearchRequestMade, EveryFieldReachesTheEngineThroughTheSearchThread) {
    TempDir d;
    std::string root = d.path().substr(0, d.path().size() - 1);  // the thread adds the slash
    enum Field { PATH, QUERY, GLOBS, NONE };
    struct Case {
        const char *what;
        Field focus;
        SearchToggles modes;
        i64 max_file_size, max_hits;
        i32 threads;
        BinaryFiles binary;
        const char *query, *globs;
        OrderKind kind;
        u64 want_size, want_hits;
        u32 want_threads;
    };
    const Case cases[] = {
        {"as the program starts", QUERY, SearchToggles{}, SEARCH_DEFAULT_MAX_FILE_SIZE, DEFAULT_MAX_HITS, 0,
         BINARY_SUMMARY, "needle", "", ORDER_CONTENTS, SEARCH_DEFAULT_MAX_FILE_SIZE, DEFAULT_MAX_HITS, 0},
        {"every toggle and setting changed", GLOBS, SearchToggles{false, true, true, true}, 1234, 56, 3, BINARY_SKIP,
         "ne+dle", "*.c !b/", ORDER_CONTENTS, 1234, 56, 3},
        {"no limits", QUERY, SearchToggles{true, false, true, false}, 0, 0, 0, BINARY_TEXT, "a(b", "*.h",
         ORDER_CONTENTS, 0, 0, 0},
        {"limits below zero read as none", QUERY, SearchToggles{}, -5, -1, -2, BINARY_SUMMARY, "x", "",
         ORDER_CONTENTS, 0, 0, 0},
        {"the path focused: suggestions", PATH, SearchToggles{false, true, false, true}, 99, 7, 1, BINARY_TEXT, "q",
         "*.c", ORDER_SUGGESTIONS, 99, 7, 1},
        {"no field focused", NONE, SearchToggles{}, 10, 20, 2, BINARY_SKIP, "q", "", ORDER_NOTHING, 10, 20, 2},
    };
    SearchToggles saved_modes = ui->search_modes;
    TextField *fields[] = {&ui->path_field, &ui->query_field, &ui->globs_field, nullptr};
    for (const Case &c : cases) {
        ui->focused_field = fields[c.focus];
        ui->search_modes = c.modes;
        ui->settings.max_file_size = c.max_file_size;
        ui->settings.max_hits = c.max_hits;
        ui->settings.search_threads = c.threads;
        ui->settings.binary_files = c.binary;
        set_field(&ui->path_field, root);
        set_field(&ui->query_field, c.query);
        set_field(&ui->globs_field, c.globs);
        restart_search();
        u64 taken = search_requests_taken.load();
        // The fields change after the request: the thread serves what was posted.
        set_field(&ui->query_field, "changed");
        ui->search_modes = SearchToggles{};
        ASSERT_TRUE(search_requested.load()) << c.what;
        SearchOrder o = take_order();
        EXPECT_FALSE(search_requested.load()) << c.what;
        EXPECT_EQ(o.kind, c.kind) << c.what;
        EXPECT_EQ(o.number, taken + 1) << c.what;
        SearchRequest r = order_request(&o);
        EXPECT_EQ(from_str(r.root), root + "/") << c.what;
        EXPECT_EQ(from_str(r.query), c.query) << c.what;
        EXPECT_EQ(from_str(r.file_globs), c.globs) << c.what;
        EXPECT_EQ(r.case_sensitive, c.modes.case_sensitive) << c.what;
        EXPECT_EQ(r.respect_ignore, c.modes.respect_ignore) << c.what;
        EXPECT_EQ(r.query_kind, c.modes.query_is_pattern ? QUERY_PATTERN : QUERY_LITERAL) << c.what;
        EXPECT_EQ(r.whole_word, c.modes.whole_word) << c.what;
        EXPECT_EQ(r.max_file_size, c.want_size) << c.what;
        EXPECT_EQ(r.max_hits, c.want_hits) << c.what;
        EXPECT_EQ(r.threads, c.want_threads) << c.what;
        EXPECT_EQ(r.binary_files, (u8)c.binary) << c.what;
        EXPECT_EQ(r.cancel, &search_requested) << c.what;
        // What the interface alone never asks for.
        EXPECT_FALSE(r.files_only) << c.what;
        EXPECT_FALSE(r.profile) << c.what;
        EXPECT_EQ(r.part_bytes, 0u) << c.what;
        EXPECT_EQ(r.nodes_max, 0u) << c.what;
    }
    ui->search_modes = saved_modes;
}

// The highlight follows the rule of the request the interface posts: its
// query and its modes, made again when one of them changes.
TEST_F(SearchRequestMade, TheHighlightFollowsTheRequestsRule) {
    if (!pattern_check(STR_LIT("a"), true, nullptr)) GTEST_SKIP() << "built without PCRE2";
    SearchToggles saved_modes = ui->search_modes;
    struct Case {
        SearchToggles modes;
        const char *query, *text;
        i64 matches;
    };
    const Case cases[] = {
        {SearchToggles{true, false, false, false}, "ne+dle", "needle ne+dle", 1},
        {SearchToggles{true, false, true, false}, "ne+dle", "needle neeedle", 2},
        {SearchToggles{false, false, false, false}, "needle", "NEEDLE needle", 2},
        {SearchToggles{true, false, false, true}, "needle", "needles needle", 1},
    };
    for (const Case &c : cases) {
        ui->search_modes = c.modes;
        set_field(&ui->query_field, c.query);
        MatchSpan spans[8];
        EXPECT_EQ(hit_text_matches(str_cstr(c.text), spans, 8), c.matches) << c.query << " in " << c.text;
    }
    ui->search_modes = saved_modes;
}
