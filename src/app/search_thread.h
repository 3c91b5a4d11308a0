// The search thread: takes requests raised through search_requested and
// serves them as a content search (the engine, search/engine.h, with the
// stores as its sink) or a suggestion listing. It owns search_arena, and
// serves each request from its copy of the posted order.
#pragma once

#include <atomic>

#include "platform/os.h"
#include "search/answer_cache.h"
#include "search/engine.h"
#include "search/shared.h"
#include "search/suggestions.h"

// What search_arena commits at once; a commit beyond it holds (or held) a
// large result.
enum : u64 { SEARCH_ARENA_FIRST_COMMIT = 16 << 20 };

// The thread routine; never returns. Creates search_arena unless it exists.
void search_thread_main(OsThread *thread);

// Takes the waiting request: empties the stores and the arena (their memory
// is reused, and what the request's answer does not need goes back after
// it is served: give_back_memory), and copies
// the posted order (search/shared.h), the only place where the thread reads
// it, with its number. The thread serves it from this copy alone, not from
// the interface's fields, modes and settings. Its texts are in search_arena,
// NUL-terminated; root has one spare byte after its NUL, for the slash a
// folder gets.
SearchOrder take_order(void);

// The engine's request for a taken content order: the order's own, with a
// folder root's slash (in its copy's spare byte) and search_requested as its
// cancel flag. serve_order runs exactly this.
SearchRequest order_request(const SearchOrder *order);

// Serves a taken order into the stores and the status, then marks its
// number done and wakes the interface.
// With follow (the thread's own), the answer's files are watched and
// complete answers kept: a request whose answer is kept is shown at once,
// one that narrows a kept answer searches only its files. Without it, every
// request walks.
struct FollowState;
void serve_order(const SearchOrder *order, FollowState *follow = nullptr);

// After a request is served: what the stores and search_arena grew to
// beyond what its answer holds goes back (for an answer larger than the
// one before, nothing), and after a large one the engine's buffers and the
// heap's free pages (search_release_memory). Not done before the request's
// search: freeing a large result's pages takes tens of milliseconds, which
// a key's first hits would wait for. Stops between its steps once stop is
// raised (false): a newer request waits, and whatever is left is reused by
// it and given back after it.
bool give_back_memory(const std::atomic<bool> *stop);

// Takes and serves one request, then gives back memory (steps of the
// thread's loop, without the waiting); the thread calls it whenever
// search_requested is set.
void serve_one_request(FollowState *follow = nullptr);

// The interface's sink: each committed file goes into file_store, its hits
// (texts copied into search_arena) into hit_store, and search_status counts
// them. Calls come one at a time, from the search thread (the engine's
// committer); state remembers the file stored last, for the hits of a large
// file's later parts, and request the number its hits carry.
struct StoreSinkState {
    i32 file;
    bool with_hits;
    u32 request;
    Answer *answer = nullptr;       // kept of the files with hits and their hits
    FollowState *follow = nullptr;  // each folder listed is watched
    u64 unreadable = 0;  // files it was told could not be read
};
SearchSink store_sink(StoreSinkState *state);

// The interface's sink for suggestions: each one copied into search_arena
// and appended to the matching or the other store, both sorted at the end.
SuggestSink suggestion_store_sink(void);

// Runs a content search into the stores (as a request does once it is
// taken).
SearchSummary search_into_stores(const SearchRequest *request, Answer *answer = nullptr,
                                 FollowState *follow = nullptr);
