#include "app/follow_files.h"

#include "app/search_thread.h"
#include "core/arena.h"
#include "core/text.h"

static u64 text_hash(u64 h, Str t) {
    for (u64 i = 0; i < t.len; i++) h = (h ^ (u8)t.data[i]) * 0x100000001b3ull;
    return h;
}
enum : u64 { HASH_START = 0xcbf29ce484222325ull };
// A path's key in the sets: its hash and its length (never ~0).
static u64 path_hash(Str folder, Str name) { return text_hash(text_hash(HASH_START, folder), name); }

void follow_init(FollowState *f, u64 folders_max) {
    *f = FollowState{};
    f->folders_max = folders_max;
}

static void drop_changes(FollowState *f) {
    f->changed.len = 0;
    pair_set_free(&f->changed_set);
    f->changed_count = 0;
    f->rewalk = false;
    f->first_ticks = f->last_ticks = 0;
}

// No change is followed any more: the watch goes, and the kept answers,
// which only a watch keeps true.
static void give_up(FollowState *f) {
    os_watch_close(f->watch);
    f->watch = nullptr;
    f->given_up = true;
    pair_set_free(&f->folders);
    f->folder_count = 0;
    drop_changes(f);
    answer_cache_clear(&f->answers);
}

void follow_free(FollowState *f) {
    give_up(f);
    os_free(f->root.data);
    os_free(f->changed.data);
    *f = FollowState{};
}

void follow_begin(FollowState *f, Str root) {
    f->shown = false;
    if (f->root.data && str_equal(strbuf_str(&f->root), root) && (f->watch || f->given_up)) {
        follow_read(f);
        return;
    }
    give_up(f);
    f->at_limit = false;
    strbuf_set(&f->root, root);
    f->watch = os_watch_open(root);
    f->given_up = !f->watch;
}

void follow_folder(void *context, Str path) {
    FollowState *f = (FollowState *)context;
    if (!f->watch) return;
    if (pair_set_add(&f->folders, path_hash(path, Str{0, ""}), path.len) != PAIR_ADDED) return;
    if (++f->folder_count > f->folders_max || os_watch_folder(f->watch, path) == WATCH_LIMIT) {
        give_up(f);
        f->at_limit = true;
    }
}

void follow_shown(FollowState *f, const SearchOrder *order, bool complete) {
    f->order = *order;
    f->shown = complete && f->watch;
    // Said in the status: the list will not follow the files.
    search_status.follow_given_up.store(f->at_limit);
}

bool follow_current(const FollowState *f, Str root) {
    return f->watch && !f->given_up && str_equal(strbuf_str(&f->root), root) && !f->changed_count && !f->rewalk;
}

static void on_change(void *context, Str folder, Str name, bool is_folder, OsWatchChange change) {
    FollowState *f = (FollowState *)context;
    u64 now = os_now_ticks();
    if (change == WATCH_LOST) {
        f->rewalk = true;
    } else if (!pair_set_has(&f->folders, path_hash(folder, Str{0, ""}), folder.len)) {
        return;  // a folder the walks did not list: nothing shown can change
    } else if (is_folder || f->changed_count >= FOLLOW_CHANGES_MAX) {
        // A folder made or gone changes what the walk lists: the rows
        // cannot take that in place.
        f->rewalk = true;
    } else if (pair_set_add(&f->changed_set, path_hash(folder, name), folder.len + name.len) == PAIR_ADDED) {
        strbuf_append(&f->changed, folder.len, folder.data);
        strbuf_append(&f->changed, name.len, name.data);
        strbuf_append(&f->changed, 1, "");
        f->changed_count++;
    }
    if (!f->first_ticks) f->first_ticks = now;
    f->last_ticks = now;
}

// ---- Searching again ----------------------------------------------------

namespace {
// Files and hits of a search made beside the stores, texts in search_arena.
struct Collected {
    DynArray files;  // SearchFile
    DynArray hits;   // SearchHit, headers included
    const i32 *indexes;  // a list search: the store index of each listed file, in order
    u64 listed;          // the list's files given to the sink so far
    i32 file;            // the file the hits go to
    u32 request;
    FollowState *follow = nullptr;  // a walk's folders are watched
};
}  // namespace

static i32 saturate(u64 v) { return v > (u64)INT32_MAX ? INT32_MAX : (i32)v; }

static void collect_hits(Collected *c, const FoundHit *hits, u64 count) {
    for (u64 i = 0; i < count; i++) {
        if (c->file < 0) return;
        const SearchHit *last = c->hits.count ? (SearchHit *)array_at(&c->hits, sizeof(SearchHit), c->hits.count - 1) : nullptr;
        if (!last || last->file != c->file) {
            SearchHit header{};
            header.is_file_header = 1;
            header.file = c->file;
            header.request = c->request;
            array_push(&c->hits, sizeof(SearchHit), &header);
        }
        SearchHit h{};
        h.file = c->file;
        h.request = c->request;
        h.line = saturate(hits[i].line);
        h.column = saturate(hits[i].column);
        h.byte_offset = saturate(hits[i].byte_offset);
        h.text = hits[i].text.len ? arena_copy(&search_arena, hits[i].text) : Str{0, nullptr};
        array_push(&c->hits, sizeof(SearchHit), &h);
    }
}

static bool collect_file(void *context, Str folder, Str name, const FoundHit *hits, u64 count) {
    Collected *c = (Collected *)context;
    if (c->indexes) {
        c->file = c->indexes[c->listed++];
    } else {
        SearchFile file{arena_copy(&search_arena, folder), arena_copy(&search_arena, name)};
        c->file = array_push(&c->files, sizeof(SearchFile), &file) ? (i32)(c->files.count - 1) : -1;
    }
    collect_hits(c, hits, count);
    return true;
}

static bool collect_more(void *context, Str folder, Str name, const FoundHit *hits, u64 count) {
    (void)folder;
    (void)name;
    collect_hits((Collected *)context, hits, count);
    return true;
}

static void collect_skipped(void *context, Str folder, Str name, SearchSkip why) {
    (void)folder;
    (void)name;
    (void)why;
    Collected *c = (Collected *)context;
    if (c->indexes) c->listed++;  // a file gone: its rows go
}

static void collect_folder(void *context, Str path) { follow_folder(((Collected *)context)->follow, path); }

// Under results_lock: the stores still belong to the order followed.
static bool still_shown_locked(const FollowState *f) {
    return !search_requested.load() && search_requests_taken.load() == f->order.number;
}

static void count_rows_locked(void) {
    u64 hits = 0, files = 0;
    for (i64 i = 0; i < hit_store.count; i++) {
        const SearchHit *h = (const SearchHit *)array_at(&hit_store, sizeof(SearchHit), i);
        if (h->is_file_header) files++;
        else hits++;
    }
    search_status.hits.store(hits);
    search_status.files_with_hits.store(files);
}

static void note_update(u64 files_changed) {
    search_status.files_changed.store(files_changed);
    search_status.updated_ticks.store(os_now_ticks());
    notify_interface_now();
}

// The whole tree searched again, its answer put in the stores at once.
static bool apply_rewalk(FollowState *f, u64 changed) {
    SearchRequest r = order_request(&f->order);
    // The root itself went: the answer stands as the last one seen, and
    // nothing is followed until a request is served again.
    if (!os_path_exists(r.root)) {
        f->shown = false;
        return false;
    }
    Collected c{array_make(sizeof(SearchFile), 1024), array_make(sizeof(SearchHit), 1024), nullptr, 0, -1,
                (u32)f->order.number};
    c.follow = f;
    SearchSink sink{&c, collect_file, nullptr};
    sink.more = collect_more;
    sink.folder = collect_folder;
    SearchSummary s = search_run(&r, sink);
    bool applied = false;
    if (!s.cancelled) {
        os_lock_enter(&results_lock);
        if (still_shown_locked(f)) {
            DynArray old_files = file_store, old_hits = hit_store;
            file_store = c.files;
            hit_store = c.hits;
            // Every row may stand elsewhere: the selection keeps its index.
            row_moves.edit++;
            row_moves.mapped = false;
            row_moves.runs = 0;
            c.files = old_files;
            c.hits = old_hits;
            count_rows_locked();
            search_status.files_searched.store(s.files_searched);
            applied = true;
        }
        os_lock_leave(&results_lock);
    }
    os_free(c.files.items);
    os_free(c.hits.items);
    if (applied) note_update(changed);
    return applied;
}

// The changed files that are in the stores searched again, their rows put
// where they were; false (nothing applied) when a changed path is a file
// the stores do not hold (a new one: the tree is searched again).
static bool apply_in_place(FollowState *f, bool *need_rewalk) {
    // The stored files the changes name, in the stores' order.
    DynArray indexes = array_make(sizeof(i32), 64);
    DynArray names = array_make(sizeof(SearchFileName), 64);
    PairSet found{};
    os_lock_enter(&results_lock);
    bool shown = still_shown_locked(f);
    for (i64 i = 0; shown && i < file_store.count; i++) {
        const SearchFile *file = (const SearchFile *)array_at(&file_store, sizeof(SearchFile), i);
        u64 h = path_hash(file->folder, file->name), len = file->folder.len + file->name.len;
        if (!pair_set_has(&f->changed_set, h, len)) continue;
        pair_set_add(&found, h, len);
        i32 index = (i32)i;
        array_push(&indexes, sizeof(i32), &index);
        SearchFileName n{file->folder, file->name};
        array_push(&names, sizeof(SearchFileName), &n);
    }
    os_lock_leave(&results_lock);
    bool applied = false;
    // A changed path the stores do not hold that is there now: a new file.
    for (u64 at = 0; shown && at < f->changed.len;) {
        Str p = str_cstr(f->changed.data + at);
        at += p.len + 1;
        u64 cut = p.len;
        while (cut && p.data[cut - 1] != '/') cut--;
        if (!pair_set_has(&found, path_hash(Str{cut, p.data}, Str{p.len - cut, p.data + cut}), p.len) &&
            os_path_exists(p))
            *need_rewalk = true;
    }
    if (shown && !*need_rewalk && names.count) {
        SearchRequest r = order_request(&f->order);
        r.files = (const SearchFileName *)names.items;
        r.file_count = (u64)names.count;
        Collected c{DynArray{}, array_make(sizeof(SearchHit), 256), (const i32 *)indexes.items, 0, -1,
                    (u32)f->order.number};
        SearchSink sink{&c, collect_file, collect_skipped};
        sink.more = collect_more;
        SearchSummary s = search_run(&r, sink);
        if (!s.cancelled) {
            // The rows of the files searched again leave, their new rows go
            // in by file order (the stores' rows are in it).
            DynArray rows = array_make(sizeof(SearchHit), 1024);
            os_lock_enter(&results_lock);
            if (still_shown_locked(f)) {
                const i32 *changed_files = (const i32 *)indexes.items;
                i64 next_new = 0, k = 0;
                auto is_changed = [&](i32 file) {
                    i64 lo = 0, hi = indexes.count;
                    while (lo < hi) {
                        i64 mid = (lo + hi) / 2;
                        if (changed_files[mid] < file) lo = mid + 1;
                        else hi = mid;
                    }
                    return lo < indexes.count && changed_files[lo] == file;
                };
                auto flush_before = [&](i64 file) {
                    for (; next_new < c.hits.count; next_new++) {
                        const SearchHit *h = (const SearchHit *)array_at(&c.hits, sizeof(SearchHit), next_new);
                        if (h->file >= file) break;
                        array_push(&rows, sizeof(SearchHit), h);
                    }
                };
                // The runs of rows that stay, for the interface's selection.
                RowMoves &m = row_moves;
                m.edit++;
                m.mapped = true;
                m.runs = 0;
                for (k = 0; k < hit_store.count; k++) {
                    const SearchHit *h = (const SearchHit *)array_at(&hit_store, sizeof(SearchHit), k);
                    if (is_changed(h->file)) continue;
                    if (h->is_file_header) flush_before(h->file);
                    i64 at = rows.count;
                    u32 r = m.runs;
                    if (r && m.old_from[r - 1] + m.length[r - 1] == k && m.new_from[r - 1] + m.length[r - 1] == at) {
                        m.length[r - 1]++;
                    } else if (r < ROW_RUNS_MAX) {
                        m.old_from[r] = k;
                        m.new_from[r] = at;
                        m.length[r] = 1;
                        m.runs++;
                    } else {
                        m.mapped = false;
                    }
                    array_push(&rows, sizeof(SearchHit), h);
                }
                flush_before(INT64_MAX);
                DynArray old = hit_store;
                hit_store = rows;
                rows = old;
                count_rows_locked();
                applied = true;
            }
            os_lock_leave(&results_lock);
            os_free(rows.items);
        }
        os_free(c.hits.items);
    }
    os_free(indexes.items);
    os_free(names.items);
    pair_set_free(&found);
    if (applied) note_update(f->changed_count);
    return applied;
}

void follow_read(FollowState *f) {
    if (!f->watch) return;
    os_watch_read(f->watch, on_change, f);
    // Whatever is kept was made before the change.
    if (f->changed_count || f->rewalk) answer_cache_clear(&f->answers);
}

bool follow_poll(FollowState *f) {
    follow_read(f);
    if (!f->changed_count && !f->rewalk) return false;
    if (!f->shown) {
        drop_changes(f);
        return false;
    }
    u64 now = os_now_ticks();
    if (os_ticks_to_us(now - f->last_ticks) < FOLLOW_QUIET_MS * 1000ull &&
        os_ticks_to_us(now - f->first_ticks) < FOLLOW_BURST_MS * 1000ull)
        return false;
    bool rewalk = f->rewalk;
    u64 changed = f->changed_count;
    bool applied = false;
    if (!rewalk) applied = apply_in_place(f, &rewalk);
    if (rewalk) applied = apply_rewalk(f, changed ? changed : 1);
    drop_changes(f);
    return applied;
}

u32 follow_wait_ms(const FollowState *f, u32 idle_ms) {
    if (!f->watch) return idle_ms;
    // Changes are read often enough to apply them soon after they rest.
    return f->changed_count || f->rewalk ? 25 : (idle_ms < 100 ? idle_ms : 100);
}
