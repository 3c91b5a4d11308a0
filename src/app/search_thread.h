// The search thread: takes requests raised through search_requested and
// serves them as a content search (the engine, search/engine.h, with the
// stores as its sink) or a suggestion listing. It owns search_arena, and is
// the one place that turns the fields and the posted order into a search request.
#pragma once

#include <atomic>

#include "platform/os.h"
#include "search/engine.h"
#include "search/shared.h"
#include "search/suggestions.h"

// The thread routine; never returns. Creates search_arena unless it exists.
void search_thread_main(OsThread *thread);

// What one request asks for, copied when the request is taken: the thread
// serves it from this order alone, not from the interface's fields, modes
// and settings (which reach it through posted_order). Texts are in search_arena, NUL-terminated; root has one
// spare byte after its NUL, for the slash a folder gets.
struct SearchOrder {
    OrderKind kind;
    u64 number;  // the request's number (search_requests_taken)
    Str root;    // the path as typed
    Str query;   // as typed
    Str globs;   // the file globs, as typed
    bool case_sensitive;
    bool respect_ignore;
    bool pattern;       // the query is a regular expression
    bool whole_word;    // matches count only as whole words
    u64 max_file_size;  // bytes; 0: no limit
    u64 max_hits;       // 0: no limit
    u32 threads;        // 0: one per processor
    u8 binary_files;    // BinaryFiles
    bool say_missing;   // suggestions: a root that names nothing is reported
};

// Serves a taken order into the stores and the status, then marks its
// number done and wakes the interface.
void serve_order(const SearchOrder *order);

// Takes and serves one request (steps of the thread's loop, without the
// waiting); the thread calls it whenever search_requested is set.
void serve_one_request(void);

// The interface's sink: each committed file goes into file_store, its hits
// (texts copied into search_arena) into hit_store, and search_status counts
// them. Calls come one at a time, from the search thread (the engine's
// committer); state remembers the file stored last, for the hits of a large
// file's later parts, and request the number its hits carry.
struct StoreSinkState {
    i32 file;
    bool with_hits;
    u32 request;
};
SearchSink store_sink(StoreSinkState *state);

// The interface's sink for suggestions: each one copied into search_arena
// and appended to the matching or the other store, both sorted at the end.
SuggestSink suggestion_store_sink(void);

// Runs a content search into the stores (as a request does once it is
// taken), then hands back arena pages beyond what the stores use.
SearchSummary search_into_stores(const SearchRequest *request);
