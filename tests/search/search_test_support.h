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

// The request a search of root makes, with the size limit the interface
// posted and search_requested as its cancel flag.
inline SearchRequest engine_request(Str root, const SearchQuery *q, u32 threads = 1) {
    SearchRequest r{};
    r.root = root;
    r.query = q->text;
    r.case_sensitive = q->case_sensitive;
    r.max_file_size = posted_order.max_file_size;
    r.threads = threads;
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
        saved_max_file_size = posted_order.max_file_size;
        posted_order.max_file_size = 10000000;
    }
    void TearDown() override {
        posted_order.max_file_size = saved_max_file_size;
        posted_order.kind = ORDER_NOTHING;
        search_requested.store(false);
        os_lock_leave(&results_lock);
    }
    u64 saved_max_file_size = 0;
};

// Starts the one search thread of the test binary on first use.
inline void ensure_search_thread(void) {
    static bool started = [] {
        return os_start_thread(search_thread_main, 0) != nullptr;
    }();
    ASSERT_TRUE(started);
}

enum class Focus { none, path, query };

struct RequestFields {
    Focus focus;
    std::string path;
    std::string query;
    bool case_sensitive = true;
    i64 max_size = 10000000;
    std::string globs = "";  // the file globs' field
    bool say_missing = false;  // Enter in the path field on a path naming nothing
};

// Raises a request as the interface does (its order posted under the lock,
// then the flag) and returns the count of requests taken before it.
inline u64 raise_request(const RequestFields &req) {
    os_lock_enter(&results_lock);
    strbuf_set(&posted_order.root, to_str(req.path));
    strbuf_set(&posted_order.query, to_str(req.query));
    strbuf_set(&posted_order.globs, to_str(req.globs));
    posted_order.kind = req.focus == Focus::path    ? ORDER_SUGGESTIONS
                        : req.focus == Focus::query ? ORDER_CONTENTS
                                                    : ORDER_NOTHING;
    posted_order.case_sensitive = req.case_sensitive;
    posted_order.max_file_size = req.max_size > 0 ? (u64)req.max_size : 0;
    posted_order.say_missing = req.say_missing;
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
