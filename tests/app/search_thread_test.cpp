#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/search_thread.h"
#include "search/search_test_support.h"
#include "ui/status_line.h"
#include "ui/text_field.h"
#include "ui/ui_state.h"

// The request protocol, one request at a time on the test's own thread.
using RequestProtocolThreads = EngineTest;

namespace {
// Raises a request as raise_request does and serves it here.
Results serve(const RequestFields &req) {
    raise_request(req);
    serve_one_request();
    EXPECT_FALSE(search_requested.load());
    return snapshot_results();
}
}  // namespace

TEST_F(RequestProtocolThreads, QueryFocusSearchesThePathWithASlashAdded) {
    TempDir d;
    d.write("a.txt", "Needle\nneedle\n");
    std::string root = d.path().substr(0, d.path().size() - 1);  // no slash
    *result_scroll_locked() = 7;
    Results r = serve({Focus::query, root, "needle"});
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].folder, root + "/");
    EXPECT_EQ(r.line_hits().size(), 1u);
    EXPECT_EQ(*result_scroll_locked(), 0);
    EXPECT_FALSE(search_running.load());
    EXPECT_TRUE(r.matching.empty() && r.other.empty());

    // Case ignored: the query is folded by the thread, the posted text is not.
    r = serve(caseless({Focus::query, root, "NEEDLE"}));
    EXPECT_EQ(r.line_hits().size(), 2u);
    EXPECT_EQ(from_str(posted_order.search.query), "NEEDLE");
}

TEST_F(RequestProtocolThreads, EveryRequestEmptiesTheStoresFirst) {
    TempDir d;
    d.write("a.txt", "needle");
    d.mkdir("sub");
    struct Case {
        const char *what;
        RequestFields req;
        size_t files, hits, suggestions;
    };
    const Case cases[] = {
        {"content search", {Focus::query, d.path(), "needle"}, 1, 2, 0},
        {"empty query", {Focus::query, d.path(), ""}, 0, 0, 0},
        {"empty path", {Focus::query, "", "needle"}, 0, 0, 0},
        {"missing path", {Focus::query, d.path() + "nope", "needle"}, 0, 0, 0},
        {"path names a file: that file is searched", {Focus::query, d.path() + "a.txt", "needle"}, 1, 2, 0},
        {"no field focused", {Focus::none, d.path(), "needle"}, 0, 0, 0},
        {"path focused", {Focus::path, d.path(), "needle"}, 0, 0, 1},
    };
    for (const Case &c : cases) {
        raise_request(c.req);
        // Records an older search appended after the interface emptied the
        // stores for this request.
        SearchFile stale_file{STR_LIT("/old/"), STR_LIT("f")};
        i32 index = append_file(stale_file);
        append_line_hit(SearchHit{0, index, 1, 1, 0, (u32)search_requests_taken.load(), STR_LIT("old")});
        append_suggestion(true, STR_LIT("old"));
        append_suggestion(false, STR_LIT("old"));
        serve_one_request();
        Results r = snapshot_results();
        EXPECT_EQ(r.files.size(), c.files) << c.what;
        EXPECT_EQ(r.hits.size(), c.hits) << c.what;
        EXPECT_EQ(r.matching.size() + r.other.size(), c.suggestions) << c.what;
    }
}

// What the status text reads for each kind of request: a finished content
// search, or a folder that is not there.
TEST_F(RequestProtocolThreads, StatusSaysWhetherTheFolderWasFound) {
    TempDir d;
    d.write("a.txt", "needle");
    struct Case {
        const char *what;
        RequestFields req;
        bool done, missing;
    };
    const Case cases[] = {
        {"content search", {Focus::query, d.path(), "needle"}, true, false},
        {"missing folder", {Focus::query, d.path() + "nope", "needle"}, false, true},
        {"missing folder, empty query", {Focus::query, d.path() + "nope", ""}, false, true},
        {"empty path", {Focus::query, "", "needle"}, false, false},
        {"path focused", {Focus::path, d.path() + "nope", "needle"}, false, false},
        // Enter in the path field: said while the field keeps the focus.
        {"Enter on a missing folder", {Focus::path, d.path() + "nope", "needle", "", {}, {}, true}, false,
         true},
        {"Enter on a missing folder, empty query", {Focus::path, d.path() + "nope", "", "", {}, {}, true},
         false, true},
        {"Enter on a file", {Focus::path, d.path() + "a.txt", "needle", "", {}, {}, true}, false, false},
        {"Enter on a folder", {Focus::path, d.path(), "needle", "", {}, {}, true}, false, false},
    };
    for (const Case &c : cases) {
        serve(c.req);
        EXPECT_EQ(search_status.request.load(), search_requests_taken.load()) << c.what;
        EXPECT_EQ(search_status.done.load(), c.done) << c.what;
        EXPECT_EQ(search_status.folder_missing.load(), c.missing) << c.what;
        if (c.req.focus == Focus::path) {
            ui->focused_field = &ui->path_field;
            StatusInputs in = status_inputs_now();
            EXPECT_EQ(search_phase(&in) == PHASE_FOLDER_MISSING, c.missing) << c.what;
        }
    }
    posted_order.say_missing = false;
}

// The status's time counts from when the order was posted, so a request
// that waited behind a long search shows the wait in its time.
TEST_F(RequestProtocolThreads, StatusTimeCountsFromWhenTheOrderWasPosted) {
    TempDir d;
    d.write("a.txt", "needle");
    u64 posted = os_now_ticks();
    raise_request({Focus::query, d.path(), "needle"});
    posted_order.posted_ticks = posted;  // as post_search_order_locked sets it
    serve_one_request();
    EXPECT_TRUE(search_status.done.load());
    EXPECT_EQ(search_status.started_ticks.load(), posted);
    posted_order.posted_ticks = 0;
}

// A pattern PCRE2 refuses as too large only once the whole-word wrapping
// is around it is reported invalid, with PCRE2's words for it; a long query
// without pattern characters is searched as the literal it is.
TEST_F(RequestProtocolThreads, APatternTooLargeSaysSoAndALongLiteralIsFound) {
    if (!pattern_check(Str{1, "a"}, true, nullptr)) GTEST_SKIP() << "built without PCRE2";
    auto repeated = [](const std::string &unit, u64 n) {
        std::string s;
        for (u64 i = 0; i < n; i++) s += unit;
        return s;
    };
    // The most repeats of "a." that compile bare.
    u64 lo = 1, hi = 1 << 20;
    while (lo + 1 < hi) {
        u64 mid = (lo + hi) / 2;
        std::string t = repeated("a.", mid);
        (pattern_check(to_str(t), true, nullptr) ? lo : hi) = mid;
    }
    std::string largest = repeated("a.", lo), literal = repeated("abc ", 30000);
    PatternError error{};
    ASSERT_FALSE(pattern_check(to_str(largest), true, &error, true));
    EXPECT_STREQ(error.message, "regular expression is too large");
    TempDir d;
    d.write("a.txt", "x " + literal + "\n");
    struct Case {
        std::string query;
        bool whole_word, invalid;
        u64 hits;
    } cases[] = {
        {largest, false, false, 0},
        {largest, true, true, 0},
        {largest + "a.", false, true, 0},
        {literal, false, false, 1},
        {literal, true, false, 1},
    };
    for (const Case &c : cases) {
        RequestFields req{Focus::query, d.path(), c.query};
        req.modes.query_is_pattern = true;
        req.modes.whole_word = c.whole_word;
        raise_request(req);
        serve_one_request();
        EXPECT_EQ(search_status.pattern_invalid.load(), c.invalid) << c.query.size() << " " << c.whole_word;
        EXPECT_EQ(search_status.hits.load(), c.hits) << c.query.size() << " " << c.whole_word;
    }
}

// The one search thread of the test binary, driven through the flags.
TEST(SearchThread, ServesContentSearchesAndSuggestions) {
    TempDir d;
    d.write("a.txt", "one hit\nTwo HIT\n");
    d.mkdir("hits");
    d.mkdir("other");
    Results r = run_request({Focus::query, d.path(), "hit"});
    ASSERT_EQ(r.line_hits().size(), 1u);
    EXPECT_EQ(r.line_hits()[0].text, "one hit");
    r = run_request(caseless({Focus::query, d.path(), "hit"}));
    EXPECT_EQ(r.line_hits().size(), 2u);
    r = run_request({Focus::path, d.path() + "HI", "hit"});
    EXPECT_EQ(r.matching, (std::vector<std::string>{"hits"}));
    EXPECT_EQ(r.other, (std::vector<std::string>{"other"}));
    EXPECT_TRUE(r.files.empty() && r.hits.empty());
    r = run_request({Focus::none, d.path(), "hit"});
    EXPECT_TRUE(r.files.empty() && r.hits.empty() && r.matching.empty() && r.other.empty());
}

// Each mode and limit of a request raised as the interface raises it takes
// effect in the search the thread runs: the pattern, whole words, case,
// ignore files, binary files, the hit limit, the file globs and the size
// limit; an invalid pattern searches nothing and says so.
TEST(SearchThread, EveryModeAndLimitTakesEffect) {
    if (!pattern_check(STR_LIT("a"), true, nullptr)) GTEST_SKIP() << "built without PCRE2";
    TempDir d;
    d.mkdir(".git");
    d.write(".gitignore", "*.log\n");
    d.write("a.c", "one needle\nneedles two\nNEEDLE three\nne+dle four\nneeedle five\n");
    d.write("b.log", "needle in a log\n");
    d.write("big.txt", "needle\n" + std::string(2000, 'x') + "\n");
    d.write("bin.dat", std::string("\0needle\n", 8));
    struct Case {
        const char *what;
        RequestFields req;
        std::vector<std::string> hits;  // name:line, sorted
        bool invalid = false;
    };
    auto with = [&](const char *query, void (*change)(RequestFields *)) {
        RequestFields req{Focus::query, d.path(), query};
        change(&req);
        return req;
    };
    const std::vector<std::string> plain = {"a.c:1", "a.c:2", "b.log:1", "big.txt:1", "bin.dat:1"};
    const Case cases[] = {
        {"as the program starts", with("needle", [](RequestFields *) {}), plain},
        {"a literal with pattern characters", with("ne+dle", [](RequestFields *) {}), {"a.c:4"}},
        {"a pattern", with("ne+dle", [](RequestFields *r) { r->modes.query_is_pattern = true; }),
         {"a.c:1", "a.c:2", "a.c:5", "b.log:1", "big.txt:1", "bin.dat:1"}},
        {"an invalid pattern", with("ne(dle", [](RequestFields *r) { r->modes.query_is_pattern = true; }), {}, true},
        {"case ignored", with("needle", [](RequestFields *r) { r->modes.case_sensitive = false; }),
         {"a.c:1", "a.c:2", "a.c:3", "b.log:1", "big.txt:1", "bin.dat:1"}},
        {"whole words", with("needle", [](RequestFields *r) { r->modes.whole_word = true; }),
         {"a.c:1", "b.log:1", "big.txt:1", "bin.dat:1"}},
        {"ignore files", with("needle", [](RequestFields *r) { r->modes.respect_ignore = true; }),
         {"a.c:1", "a.c:2", "big.txt:1", "bin.dat:1"}},
        {"binary files skipped", with("needle", [](RequestFields *r) { r->settings.binary_files = BINARY_SKIP; }),
         {"a.c:1", "a.c:2", "b.log:1", "big.txt:1"}},
        {"file globs", with("needle", [](RequestFields *r) { r->globs = "*.c"; }), {"a.c:1", "a.c:2"}},
        {"a size limit", with("needle", [](RequestFields *r) { r->settings.max_file_size = 1000; }),
         {"a.c:1", "a.c:2", "b.log:1", "bin.dat:1"}},
        {"one worker", with("needle", [](RequestFields *r) { r->settings.search_threads = 1; }), plain},
    };
    for (const Case &c : cases) {
        Results r = run_request(c.req);
        std::vector<std::string> hits;
        for (const HitRecord &h : r.line_hits())
            hits.push_back(r.files[(size_t)h.file].name + ":" + std::to_string(h.line));
        std::sort(hits.begin(), hits.end());
        EXPECT_EQ(hits, c.hits) << c.what;
        EXPECT_EQ(search_status.pattern_invalid.load(), c.invalid) << c.what;
        EXPECT_EQ(search_status.done.load(), true) << c.what;
        if (c.invalid) {
            EXPECT_TRUE(r.files.empty()) << c.what;
        }
    }
    // The hit limit: the first hits in the walk's order, and the search says it stopped there.
    RequestFields limited{Focus::query, d.path(), "needle"};
    limited.settings.max_hits = 2;
    EXPECT_EQ(run_request(limited).line_hits().size(), 2u);
    EXPECT_TRUE(search_status.stopped_at_limit.load());
    EXPECT_EQ(search_status.hits.load(), 2u);
    EXPECT_EQ(run_request({Focus::query, d.path(), "needle"}).line_hits().size(), plain.size());
    EXPECT_FALSE(search_status.stopped_at_limit.load());
}

// A request raised while a search runs stops it; nothing of it survives.
TEST(SearchThreadConcurrent, ANewRequestCancelsTheRunningSearch) {
    TempDir d;
    // Enough files that the first search is still running when the second
    // request comes: one folder level per file keeps the walk checking.
    const int files = 3000;
    std::string text = "old old\nnew\n";
    for (int i = 0; i < files; i++) d.write("f" + std::to_string(i % 30) + "/" + std::to_string(i), text);
    ensure_search_thread();
    u64 first = raise_request({Focus::query, d.path(), "old"});
    // Once the first search has produced a hit, hold the lock: its next
    // append waits, so it is surely still running when the new request comes.
    bool saw_old = false;
    for (int i = 0; i < 20000 && !saw_old; i++) {
        os_lock_enter(&results_lock);
        saw_old = search_requests_taken.load() > first && hit_store.count > 0;
        if (!saw_old) {
            os_lock_leave(&results_lock);
            os_sleep_ms(1);
        }
    }
    ASSERT_TRUE(saw_old);
    EXPECT_TRUE(search_running.load());
    EXPECT_LT(file_store.count, files);
    u64 second = raise_request({Focus::query, d.path(), "new"});
    os_lock_leave(&results_lock);
    ASSERT_TRUE(wait_served(second));
    Results r = snapshot_results();
    EXPECT_EQ(search_requests_done.load(), second + 1) << "one request served after the cancel";
    EXPECT_EQ((int)r.files.size(), files);
    EXPECT_EQ((int)r.line_hits().size(), files);
    for (const HitRecord &h : r.hits) {
        if (h.header) continue;
        EXPECT_EQ(h.text, "new");
        EXPECT_EQ(h.line, 2);
    }
    // Every header is followed by its file's hit.
    for (size_t i = 0; i < r.hits.size(); i += 2) {
        ASSERT_TRUE(r.hits[i].header);
        ASSERT_EQ(r.hits[i + 1].file, r.hits[i].file);
    }
}

// The interface reads the stores under the lock while the thread appends.
TEST(SearchThreadConcurrent, ReadersUnderTheLockSeeWholeRecords) {
    TempDir d;
    for (int i = 0; i < 200; i++) d.write("d" + std::to_string(i % 10) + "/" + std::to_string(i), "x\ny x\n");
    ensure_search_thread();
    u64 taken = raise_request({Focus::query, d.path(), "x"});
    while (search_requests_done.load() <= taken) {
        os_lock_enter(&results_lock);
        for (i64 i = 0; i < hit_store.count; i++) {
            SearchHit *h = (SearchHit *)array_at(&hit_store, sizeof(SearchHit), i);
            ASSERT_LT(h->file, file_store.count);
            if (h->is_file_header) ASSERT_LT(i + 1, hit_store.count) << "a header without its hit";
            else ASSERT_TRUE(h->text.data && (h->text.data[0] == 'x' || h->text.data[0] == 'y'));
        }
        os_lock_leave(&results_lock);
        os_sleep_ms(1);
    }
    EXPECT_EQ(snapshot_results().line_hits().size(), 400u);
}

// A file large enough to be searched in parts by several workers comes into
// the stores as one file with every hit, numbered as in the whole file, and
// the status counts it once.
TEST_F(RequestProtocolThreads, AFileSearchedInPartsIsStoredAsOneFile) {
    TempDir d;
    std::string big;
    std::vector<int> lines;
    for (int line = 1; big.size() < (9u << 20); line++) {
        if (line % 997 == 0) {
            big += "a needle on line " + std::to_string(line) + "\n";
            lines.push_back(line);
        } else {
            big += "line " + std::to_string(line) + " of plain words\n";
        }
    }
    d.write("big.txt", big);
    Results r = serve({Focus::query, d.path() + "big.txt", "needle"});
    ASSERT_EQ(r.files.size(), 1u);
    std::vector<HitRecord> hits = r.line_hits();
    ASSERT_EQ(hits.size(), lines.size());
    for (size_t i = 0; i < hits.size(); i++) {
        EXPECT_EQ(hits[i].file, 0);
        ASSERT_EQ(hits[i].line, lines[i]) << i;
        EXPECT_EQ(hits[i].text, "a needle on line " + std::to_string(lines[i]));
    }
    EXPECT_EQ(search_status.files_searched.load(), 1u);
    EXPECT_EQ(search_status.files_with_hits.load(), 1u);
    EXPECT_EQ(search_status.hits.load(), (u64)lines.size());
}

// An order is served from what it says alone: the fields, focus, case mode
// and size limit of the interface at the time play no part.
TEST_F(RequestProtocolThreads, AnOrderIsServedFromItsOwnCopy) {
    TempDir d;
    d.write("a.txt", "Needle\n");
    d.write("big.txt", std::string(200, 'x') + "\nneedle\n");
    d.mkdir("sub");
    std::string root = d.path();
    std::vector<char> root_copy(root.begin(), root.end());
    root_copy.resize(root.size() + 2, 0);  // the NUL and the spare byte
    RequestFields other{Focus::none, "/nowhere", "other"};
    other.settings.max_file_size = 10;
    raise_request(other);
    search_requested.store(false);
    SearchOrder o{};
    o.kind = ORDER_CONTENTS;
    o.number = search_requests_done.load();  // marks nothing new as done
    o.search.root = Str{root.size(), root_copy.data()};
    o.search.query = STR_LIT("NEEDLE");
    o.search.case_sensitive = false;
    serve_order(&o);
    Results r = snapshot_results();
    ASSERT_EQ(r.files.size(), 2u);
    EXPECT_EQ(r.line_hits().size(), 2u);

    stores_empty_locked();
    std::string typed = root + "s";
    o.kind = ORDER_SUGGESTIONS;
    o.search.root = to_str(typed);
    serve_order(&o);
    r = snapshot_results();
    EXPECT_EQ(r.matching, (std::vector<std::string>{"sub"}));
    EXPECT_TRUE(r.files.empty());
}

namespace {
// The interface's sink, slowed down at one file: there the query changes,
// as the interface changes it (the list emptied and the request raised in
// one hold of results_lock), and every later call of the sink is followed
// by a look at the list, as the next frame would take.
struct SlowSink {
    SearchSink real;
    u32 change_at;     // the file at which the query changes
    bool inside_file;  // in the middle of that file's hits, not after them
    u32 files = 0;
    bool changed = false;
    u64 records_after_change = 0;  // the most records a look found afterwards
};

void look_at_list(SlowSink *s) {
    if (!s->changed) return;
    u64 n = snapshot_results().hits.size();
    if (n > s->records_after_change) s->records_after_change = n;
}

void change_query(SlowSink *s) {
    restart_search();
    s->changed = true;
    os_sleep_ms(2);  // the slow part: the committer's batch waits here
}

bool slow_file(void *context, Str folder, Str name, const FoundHit *hits, u64 count) {
    SlowSink *s = (SlowSink *)context;
    look_at_list(s);
    bool go_on;
    if (s->files++ == s->change_at && s->inside_file && count > 1) {
        go_on = s->real.file(s->real.context, folder, name, hits, 1);
        change_query(s);
        go_on = go_on && s->real.more(s->real.context, folder, name, hits + 1, count - 1);
    } else {
        go_on = s->real.file(s->real.context, folder, name, hits, count);
        if (s->files - 1 == s->change_at) change_query(s);
    }
    look_at_list(s);
    return go_on;
}

bool slow_more(void *context, Str folder, Str name, const FoundHit *hits, u64 count) {
    SlowSink *s = (SlowSink *)context;
    look_at_list(s);
    bool go_on = s->real.more(s->real.context, folder, name, hits, count);
    look_at_list(s);
    return go_on;
}
}  // namespace

// The old search's committer goes on with the batch it holds while the
// interface changes the query: whether the change comes between two files
// of a batch or inside a file's hits, with one worker or several, no record
// of the old search reaches the list after the change.
TEST_F(RequestProtocolThreads, NoRecordOfTheOldSearchReachesTheListAfterAChange) {
    TempDir d;
    for (int i = 0; i < 40; i++) d.write("f" + std::to_string(100 + i), "needle 1\nneedle 2\nneedle 3\n");
    std::string root = d.path();
    // A request taken, so the stores take this search's records.
    serve({Focus::query, root, "zz-nothing"});
    struct Case {
        const char *what;
        u32 threads;
        bool inside_file;
    };
    const Case cases[] = {
        {"between two files of a batch, one worker", 1, false},
        {"between two files of a batch, four workers", 4, false},
        {"inside a file's hits, one worker", 1, true},
        {"inside a file's hits, four workers", 4, true},
    };
    for (const Case &c : cases) {
        search_requested.store(false);
        stores_empty_locked();
        SearchQuery q{STR_LIT("needle"), true};
        SearchRequest r = engine_request(to_str(root), &q, c.threads);
        StoreSinkState state{-1, false, (u32)search_requests_taken.load()};
        SlowSink slow{store_sink(&state), 5, c.inside_file};
        SearchSink sink{&slow, slow_file, nullptr};
        sink.more = slow_more;
        SearchSummary summary = search_run(&r, sink);
        ASSERT_TRUE(slow.changed) << c.what;
        EXPECT_EQ(slow.records_after_change, 0u) << c.what;
        EXPECT_EQ(snapshot_results().hits.size(), 0u) << c.what;
        EXPECT_TRUE(summary.cancelled) << c.what;
        EXPECT_LT(slow.files, 40u) << c.what << ": the search went on after the change";
    }
    search_requested.store(false);
}

// A request that empties the list gives back what a large result made the
// stores and the arena grow to: the stores return to their first capacities
// and the arena to a small commit, and the next search grows them again.
TEST_F(RequestProtocolThreads, EmptyingTheListGivesBackTheStoresAndTheArena) {
    TempDir d;
    std::string lines;
    for (int i = 0; i < 150000; i++) lines += "x" + std::to_string(i) + "\n";
    d.write("many.txt", lines);
    for (const char *next : {"", "x1", "zz-nothing"}) {
        Results r = serve({Focus::query, d.path(), "x"});
        ASSERT_EQ(r.line_hits().size(), 150000u);
        EXPECT_GT(hit_store.cap, (u64)HIT_STORE_CAP);
        EXPECT_GT(search_arena.committed, (u64)1 << 20);
        serve({Focus::query, d.path(), next});
        EXPECT_LE(hit_store.cap, (u64)HIT_STORE_CAP) << next;
        EXPECT_LE(file_store.cap, (u64)FILE_STORE_CAP) << next;
        if (!*next) {
            EXPECT_LE(search_arena.committed, (u64)1 << 20);
        }
    }
}

// The memory goes back after a request is served, not before its search,
// and a request raised meanwhile is neither lost nor kept waiting for it:
// the give-back stops, the new request is served, and its end gives back
// what is left. The records a shrunk store keeps are copied whole.
TEST_F(RequestProtocolThreads, ARequestRaisedBeforeTheGiveBackIsServedFirst) {
    TempDir d;
    std::string lines;
    for (int i = 0; i < 150000; i++) lines += "x" + std::to_string(i) + "\n";
    d.write("many.txt", lines);
    Results big = serve({Focus::query, d.path(), "x"});
    ASSERT_EQ(big.line_hits().size(), 150000u);
    ASSERT_GT(hit_store.cap, (u64)HIT_STORE_CAP);

    // A request served, and the next raised before its give-back.
    raise_request({Focus::query, d.path(), "zz-nothing"});
    SearchOrder first = take_order();
    // Taken: the stores are empty but keep their blocks for the search.
    EXPECT_EQ(hit_store.count, 0);
    EXPECT_GT(hit_store.cap, (u64)HIT_STORE_CAP);
    serve_order(&first);
    EXPECT_EQ(search_requests_done.load(), first.number);
    raise_request({Focus::query, d.path(), "x1"});
    EXPECT_FALSE(give_back_memory(&search_requested));
    EXPECT_TRUE(search_requested.load()) << "the give-back took the request";
    EXPECT_GT(hit_store.cap, (u64)HIT_STORE_CAP) << "given back while a request waits";

    serve_one_request();
    EXPECT_FALSE(search_requested.load());
    EXPECT_EQ(search_requests_done.load(), search_requests_taken.load());
    Results r = snapshot_results();
    // x1, x10-x19, x100-x199, ... x10000-x19999, x100000-x149999.
    ASSERT_EQ(r.line_hits().size(), 1u + 10 + 100 + 1000 + 10000 + 50000);
    EXPECT_EQ(r.line_hits().front().text, "x1");
    EXPECT_EQ(r.line_hits().back().text, "x149999");
    EXPECT_LE(hit_store.cap, (u64)HIT_STORE_CAP);
    // Nothing waits: the whole give-back runs, to the kept commit.
    serve({Focus::query, d.path(), ""});
    EXPECT_TRUE(give_back_memory(&search_requested));
    EXPECT_LE(search_arena.committed, (u64)1 << 20);
}

TEST_F(RequestProtocolThreads, TheFileGlobsNameTheFilesSearchedButNotTheSuggestions) {
    TempDir d;
    d.write("a.c", "needle\n");
    d.write("b.h", "needle\n");
    d.write("build/c.c", "needle\n");
    d.write("notes.txt", "needle\n");
    std::string root = d.path();
    auto names = [](const Results &r) {
        std::vector<std::string> out;
        for (const FileRecord &f : r.files) out.push_back(f.name);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(names(serve({Focus::query, root, "needle"})).size(), 4u);
    // The globs posted with the order name the files searched.
    Results r = serve({Focus::query, root, "needle", "*.c,*.h !build/"});
    EXPECT_EQ(names(r), (std::vector<std::string>{"a.c", "b.h"}));
    EXPECT_TRUE(r.matching.empty() && r.other.empty());
    r = serve({Focus::query, root, "needle", "!*.c"});
    EXPECT_EQ(names(r), (std::vector<std::string>{"b.h", "notes.txt"}));
    // The folder suggestions take no notice of them.
    d.mkdir("build2");
    r = serve({Focus::path, root + "bu", "needle", "*.c"});
    EXPECT_EQ(r.matching, (std::vector<std::string>{"build", "build2"}));
    // A glob that can match nothing reads no file and says so; the next
    // request's status is clear again.
    for (const char *globs : {"[", "*.c [[:alpha:]"}) {
        r = serve({Focus::query, root, "needle", globs});
        EXPECT_TRUE(r.files.empty()) << globs;
        EXPECT_TRUE(search_status.glob_invalid.load()) << globs;
        EXPECT_TRUE(search_status.done.load()) << globs;
        EXPECT_EQ(search_status.files_searched.load(), 0u) << globs;
    }
    serve({Focus::query, root, "needle"});
    EXPECT_FALSE(search_status.glob_invalid.load());
}
