#include "search/search_thread.h"

#include "core/arena.h"
#include "core/text.h"
#include "search/shared.h"
#include "search/suggestions.h"
#include "search/traversal.h"

std::atomic<u64> search_requests_taken{0};
std::atomic<u64> search_requests_done{0};

enum { SEARCH_POLL_MS = 100, SEARCH_ARENA_FIRST_COMMIT = 16 << 20 };

namespace {
struct Request {
    Str path;   // room for one more byte: a trailing slash
    Str query;
    TextField *focus;
    bool case_sensitive;
    u64 number;
};
}  // namespace

// A NUL-terminated copy with one spare byte, or an empty text.
static Str copy_field_text(const TextField *field, u64 spare) {
    if (field->len == 0) return Str{0, nullptr};
    char *p = (char *)arena_push(&search_arena, field->len + 1 + spare);
    if (!p) return Str{0, nullptr};
    memcpy(p, field->data, field->len);
    p[field->len] = 0;
    return Str{field->len, p};
}

static Request take_request(void) {
    Request r{};
    os_lock_enter(&results_lock);
    search_requested.store(false);
    stores_empty_locked();
    result_scroll.store(0);
    // Only now that no record points into the arena may it be reused.
    arena_reset(&search_arena);
    r.path = copy_field_text(&path_field, 1);
    r.query = copy_field_text(&query_field, 0);
    r.focus = focused_field.load();
    r.case_sensitive = case_sensitive.load();
    r.number = search_requests_taken.load() + 1;
    search_requests_taken.store(r.number);
    search_status_reset(r.number);
    os_lock_leave(&results_lock);
    return r;
}

static void search_contents(Request *r) {
    if (r->path.data[r->path.len - 1] != '/') {
        ((char *)r->path.data)[r->path.len] = '/';
        ((char *)r->path.data)[r->path.len + 1] = 0;
        r->path.len++;
    }
    if (r->query.len == 0) return;
    if (!r->case_sensitive) {
        char *q = (char *)r->query.data;
        for (u64 i = 0; i < r->query.len; i++) q[i] = (char)ascii_fold((u8)q[i]);
    }
    SearchQuery query{r->query, r->case_sensitive};
    search_running.store(true);
    search_folder(r->path, &query);
    file_job_trim_buffer();
    search_status.ended_ticks.store(os_now_ticks());
    search_status.done.store(true);
    notify_interface();
    search_running.store(false);
}

void serve_one_request(void) {
    Request r = take_request();
    if (r.focus == &query_field && r.path.len && os_path_exists(r.path)) search_contents(&r);
    else if (r.focus == &path_field) list_suggestions(r.path);
    else if (r.focus == &query_field && r.path.len) search_status.folder_missing.store(true);
    search_requests_done.store(r.number);
}

void search_thread_main(OsThread *thread) {
    (void)thread;
    if (!search_arena.base) {
        u64 half = os_physical_memory() / 2;
        arena_init(&search_arena, half, SEARCH_ARENA_FIRST_COMMIT);
    }
    for (;;) {
        if (search_requested.load()) serve_one_request();
        // Woken at once by request_search; the poll bounds the wait for a
        // flag raised without it.
        os_event_wait_ms(&search_wake, SEARCH_POLL_MS);
    }
}
