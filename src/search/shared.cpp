#include "search/shared.h"

#include "core/text.h"

OsLock results_lock;
DynArray file_store;
DynArray hit_store;
DynArray matching_suggestion_store;
DynArray other_suggestion_store;

std::atomic<bool> search_requested{true};
std::atomic<bool> search_running{false};
std::atomic<bool> redraw_requested{false};
OsEvent search_wake;
SearchOrder posted_order;
// The posted order's texts: the interface's fields change after posting.
static StrBuf posted_root, posted_query, posted_globs;
SearchStatus search_status;
RowMoves row_moves;

std::atomic<u64> search_requests_raised{0};
std::atomic<u64> search_requests_taken{0};
std::atomic<u64> search_requests_done{0};
std::atomic<u64> interface_woken_request{0};
// When the interface was last woken; written by the search thread only.
static std::atomic<u64> interface_woken_ticks{0};

void post_order_locked(const SearchOrder *order) {
    posted_order = *order;
    strbuf_set(&posted_root, order->search.root);
    strbuf_set(&posted_query, order->search.query);
    strbuf_set(&posted_globs, order->search.file_globs);
    posted_order.search.root = strbuf_str(&posted_root);
    posted_order.search.query = strbuf_str(&posted_query);
    posted_order.search.file_globs = strbuf_str(&posted_globs);
    posted_order.search.cancel = nullptr;
    posted_order.number = 0;
}

void request_search(void) {
    // The flag first: the woken thread must find it set.
    search_requested.store(true);
    search_requests_raised.fetch_add(1);
    os_event_signal(&search_wake);
}

// Wakes the interface's loop and notes which request and when.
static void wake_interface_for(u64 request, u64 now) {
    interface_woken_ticks.store(now, std::memory_order_relaxed);
    interface_woken_request.store(request);
    os_wake_interface();
}

void notify_interface_now(void) {
    redraw_requested.store(true);
    wake_interface_for(search_status.request.load(std::memory_order_relaxed), os_now_ticks());
}

void notify_interface(void) {
    redraw_requested.store(true);
    u64 request = search_status.request.load(std::memory_order_relaxed);
    u64 now = os_now_ticks();
    // Called for every hit: past the first results of a request, the wake is
    // skipped while the last one is recent; the flag alone then waits for
    // the next wake or the loop's period.
    if (request == interface_woken_request.load(std::memory_order_relaxed) &&
        os_ticks_to_us(now - interface_woken_ticks.load(std::memory_order_relaxed)) < INTERFACE_WAKE_GAP_US)
        return;
    wake_interface_for(request, now);
}

void search_status_reset(u64 request) {
    SearchStatus *s = &search_status;
    s->files_searched.store(0);
    s->files_with_hits.store(0);
    s->hits.store(0);
    s->files_skipped_size.store(0);
    s->files_unreadable.store(0);
    s->folders_unopened.store(0);
    s->rule_files_cut.store(0);
    s->stopped_at_limit.store(false);
    s->done.store(false);
    s->folder_missing.store(false);
    s->pattern_invalid.store(false);
    s->glob_invalid.store(false);
    s->lines_too_complex.store(0);
    s->files_given_up.store(0);
    s->started_ticks.store(os_now_ticks());
    s->ended_ticks.store(0);
    s->files_changed.store(0);
    s->updated_ticks.store(0);
    s->follow_given_up.store(false);
    s->request.store(request);
}

void stores_init(void) {
    os_lock_init(&results_lock);
    os_event_init(&search_wake);
    file_store = array_make(sizeof(SearchFile), FILE_STORE_CAP);
    hit_store = array_make(sizeof(SearchHit), HIT_STORE_CAP);
    matching_suggestion_store = array_make(sizeof(Str), SUGGESTION_STORE_CAP);
    other_suggestion_store = array_make(sizeof(Str), SUGGESTION_STORE_CAP);
}

void stores_empty_locked(void) {
    file_store.count = 0;
    hit_store.count = 0;
    matching_suggestion_store.count = 0;
    other_suggestion_store.count = 0;
}

// Under results_lock: a record of request may go in now.
static bool request_current_locked(u32 request) {
    return !search_requested.load() && request == (u32)search_requests_taken.load();
}

ReleasedStores stores_release_locked(void) {
    struct Store {
        DynArray *array;
        u64 item_size, first_cap;
    };
    const Store stores[4] = {
        {&file_store, sizeof(SearchFile), FILE_STORE_CAP},
        {&hit_store, sizeof(SearchHit), HIT_STORE_CAP},
        {&matching_suggestion_store, sizeof(Str), SUGGESTION_STORE_CAP},
        {&other_suggestion_store, sizeof(Str), SUGGESTION_STORE_CAP},
    };
    ReleasedStores released{};
    for (int i = 0; i < 4; i++) {
        DynArray *a = stores[i].array;
        if (a->cap <= stores[i].first_cap || (u64)a->count > stores[i].first_cap) continue;
        DynArray fresh = array_make(stores[i].item_size, stores[i].first_cap);
        // Without a fresh block the store keeps its records in the old one.
        if (!fresh.items) continue;
        if (a->count) memcpy(fresh.items, a->items, (u64)a->count * stores[i].item_size);
        fresh.count = a->count;
        released.items[i] = a->items;
        *a = fresh;
    }
    return released;
}

void stores_free_released(ReleasedStores *released) {
    for (void *&items : released->items) {
        os_free(items);
        items = nullptr;
    }
}

i32 append_file(SearchFile file) {
    os_lock_enter(&results_lock);
    i32 index = -1;
    if (!search_requested.load() && array_push(&file_store, sizeof(SearchFile), &file))
        index = (i32)(file_store.count - 1);
    os_lock_leave(&results_lock);
    return index;
}

void append_line_hit(SearchHit hit) {
    os_lock_enter(&results_lock);
    // The interface may have emptied the list for a newer request while
    // this file was being scanned or handed on: its hits are the old query's
    // (or would name a file the store no longer holds), so they are dropped.
    if (!request_current_locked(hit.request) || hit.file < 0 || hit.file >= file_store.count) {
        os_lock_leave(&results_lock);
        return;
    }
    bool header_needed = hit_store.count == 0 ||
                         ((SearchHit *)array_at(&hit_store, sizeof(SearchHit), hit_store.count - 1))->file != hit.file;
    SearchHit header{};
    header.is_file_header = 1;
    header.file = hit.file;
    header.request = hit.request;
    // A failed push empties the store, so neither a headless hit nor a
    // header without its hit can remain.
    if (!header_needed || array_push(&hit_store, sizeof(SearchHit), &header))
        array_push(&hit_store, sizeof(SearchHit), &hit);
    os_lock_leave(&results_lock);
}

void append_suggestion(bool matching, Str text) {
    os_lock_enter(&results_lock);
    array_push(matching ? &matching_suggestion_store : &other_suggestion_store, sizeof(Str), &text);
    os_lock_leave(&results_lock);
}

i64 row_moves_map_locked(i64 row) {
    const RowMoves &m = row_moves;
    if (!m.mapped || row < 0) return row;
    for (u32 k = 0; k < m.runs; k++) {
        if (row < m.old_from[k]) return m.new_from[k];  // a row that went
        if (row < m.old_from[k] + m.length[k]) return m.new_from[k] + (row - m.old_from[k]);
    }
    // Past the last run that stayed: the rows' end.
    return m.runs ? m.new_from[m.runs - 1] + m.length[m.runs - 1] : 0;
}
