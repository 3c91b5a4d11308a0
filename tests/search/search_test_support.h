// Helpers for the search engine's tests: copies of what the stores hold, a
// fixture for calling the jobs directly, and a client of the one search
// thread a test binary starts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/arena.h"
#include "core/text.h"
#include "app/search_thread.h"
#include "search/shared.h"
#include "ui/search_request.h"
#include "test_support.h"

struct FileRecord {
    std::string folder, name;
    std::string path() const { return folder + name; }
};
struct HitRecord {
    bool header;
    int file, line, column, byte_offset;
    std::string text;
};
struct Results {
    std::vector<FileRecord> files;
    std::vector<HitRecord> hits;
    std::vector<std::string> matching, other;
    std::vector<HitRecord> line_hits() const {
        std::vector<HitRecord> out;
        for (const HitRecord &h : hits)
            if (!h.header) out.push_back(h);
        return out;
    }
};

// Copies the four stores; takes results_lock.
inline Results snapshot_results(void) {
    Results r;
    os_lock_enter(&results_lock);
    for (i64 i = 0; i < file_store.count; i++) {
        SearchFile *f = (SearchFile *)array_at(&file_store, sizeof(SearchFile), i);
        r.files.push_back({from_str(f->folder), from_str(f->name)});
    }
    for (i64 i = 0; i < hit_store.count; i++) {
        SearchHit *h = (SearchHit *)array_at(&hit_store, sizeof(SearchHit), i);
        r.hits.push_back({h->is_file_header != 0, h->file, h->line, h->column, h->byte_offset, from_str(h->text)});
    }
    for (i64 i = 0; i < matching_suggestion_store.count; i++)
        r.matching.push_back(from_str(*(Str *)array_at(&matching_suggestion_store, sizeof(Str), i)));
    for (i64 i = 0; i < other_suggestion_store.count; i++)
        r.other.push_back(from_str(*(Str *)array_at(&other_suggestion_store, sizeof(Str), i)));
    os_lock_leave(&results_lock);
    return r;
}

// What a content search looks for: the query (lower-cased when case is
// ignored) and the case mode.
struct SearchQuery {
    Str text;
    bool case_sensitive;
};

// The size limit of the requests engine_request makes (EngineTest sets it).
inline u64 engine_test_max_file_size = SEARCH_DEFAULT_MAX_FILE_SIZE;

// The request a search of root makes, as the interface makes it with its
// first toggles and settings, but with the case mode, size limit and
// workers given, no hit limit, and search_requested as its cancel flag.
inline SearchRequest engine_request(Str root, const SearchQuery *q, u32 threads = 1) {
    SearchToggles modes{};
    modes.case_sensitive = q->case_sensitive;
    Settings settings{};
    settings.max_file_size = (i64)engine_test_max_file_size;
    settings.max_hits = 0;
    settings.search_threads = (i32)threads;
    SearchRequest r = search_order_make(ORDER_CONTENTS, root, q->text, Str{0, nullptr}, &modes, &settings).search;
    r.cancel = &search_requested;
    return r;
}

// Searches a folder (or one file) into the stores on the test's thread.
inline SearchSummary search_folder(Str root, const SearchQuery *q, u32 threads = 1) {
    SearchRequest r = engine_request(root, q, threads);
    return search_into_stores(&r);
}

// One listed entry as the walk meets it: a file is searched alone, a folder
// with everything under it; false when a newer request is waiting.
inline bool search_entry(const SearchQuery *q, Str folder, Str name, bool is_folder) {
    if (search_requested.load()) return false;
    std::string path = std::string(folder.data, folder.len) + std::string(name.data, name.len);
    if (is_folder) path += "/";
    search_folder(Str{path.size(), path.data()}, q);
    return true;
}
inline bool search_file_job(const SearchQuery *q, Str folder, Str name, u64 size, bool is_folder) {
    (void)size;
    if (is_folder) return !search_requested.load();
    return search_entry(q, folder, name, false);
}
inline bool search_folder_job(const SearchQuery *q, Str folder, Str name, u64 size, bool is_folder) {
    (void)size;
    if (!is_folder) return !search_requested.load();
    return search_entry(q, folder, name, true);
}

// Calls the jobs on the test's own thread. The fixture holds results_lock
// (which is recursive) for the whole test, so a search thread that another
// test of the same process started can take no request meanwhile; a request
// it takes afterwards has no focused field and does all its work under the
// lock.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        os_lock_enter(&results_lock);
        search_requested.store(false);
        posted_order.kind = ORDER_NOTHING;
        stores_empty_locked();
        arena_reset(&search_arena);
        engine_test_max_file_size = SEARCH_DEFAULT_MAX_FILE_SIZE;
    }
    void TearDown() override {
        engine_test_max_file_size = SEARCH_DEFAULT_MAX_FILE_SIZE;
        posted_order.kind = ORDER_NOTHING;
        search_requested.store(false);
        os_lock_leave(&results_lock);
    }
};

// Starts the one search thread of the test binary on first use.
inline void ensure_search_thread(void) {
    static bool started = [] {
        return os_start_thread(search_thread_main, 0) != nullptr;
    }();
    ASSERT_TRUE(started);
}

enum class Focus { none, path, query };

// A request as the interface raises one: the focused field, the three
// fields' texts, and the toggles and settings the interface reads with them
// (as the program starts, unless a test says otherwise).
struct RequestFields {
    Focus focus;
    std::string path;
    std::string query;
    std::string globs = "";  // the file globs' field
    SearchToggles modes{};
    Settings settings{};
    bool say_missing = false;  // Enter in the path field on a path naming nothing
};

// The same with the query's case ignored (the A=a toggle).
inline RequestFields caseless(RequestFields req) {
    req.modes.case_sensitive = false;
    return req;
}

// The order the interface makes of these fields (ui/search_request.h); its
// texts are views of req's.
inline SearchOrder request_order(const RequestFields &req) {
    OrderKind kind = req.focus == Focus::path    ? ORDER_SUGGESTIONS
                     : req.focus == Focus::query ? ORDER_CONTENTS
                                                 : ORDER_NOTHING;
    SearchOrder o =
        search_order_make(kind, to_str(req.path), to_str(req.query), to_str(req.globs), &req.modes, &req.settings);
    o.say_missing = req.say_missing;
    return o;
}

// Raises a request as the interface does (its order posted under the lock,
// then the flag) and returns the count of requests taken before it.
inline u64 raise_request(const RequestFields &req) {
    os_lock_enter(&results_lock);
    SearchOrder order = request_order(req);
    post_order_locked(&order);
    stores_empty_locked();
    request_search();
    redraw_requested.store(true);
    u64 taken = search_requests_taken.load();
    os_lock_leave(&results_lock);
    return taken;
}

// Waits until a request taken after `taken` is finished; false on timeout.
inline bool wait_served(u64 taken, u32 timeout_ms = 60000) {
    for (u32 waited = 0; search_requests_done.load() <= taken; waited++) {
        if (waited >= timeout_ms) return false;
        os_sleep_ms(1);
    }
    return true;
}

// One request served by the search thread, and what it left in the stores.
inline Results run_request(const RequestFields &req) {
    ensure_search_thread();
    u64 taken = raise_request(req);
    EXPECT_TRUE(wait_served(taken)) << "the search thread did not serve the request";
    return snapshot_results();
}
