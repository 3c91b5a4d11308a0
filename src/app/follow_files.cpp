#include "app/follow_files.h"

#include "app/search_thread.h"
#include "core/arena.h"
#include "core/text.h"
#include "search/narrowing.h"
#include "search/walk_order.h"
#include "search/within_paths.h"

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
    f->quiet_ms = FOLLOW_QUIET_MS;
    f->arena_slack = FOLLOW_ARENA_SLACK;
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

void follow_stop(FollowState *f) {
    give_up(f);
    f->root.len = 0;
    f->shown = false;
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

// Watches a folder the walks listed: a new path always, a known one again
// when again (it may be a new folder of the same path).
static void watch_folder(FollowState *f, Str path, bool again) {
    if (!f || !f->watch) return;
    PairAdd added = pair_set_add(&f->folders, path_hash(path, Str{0, ""}), path.len);
    if (added == PAIR_NO_MEMORY || (added == PAIR_PRESENT && !again)) return;
    if ((added == PAIR_ADDED && ++f->folder_count > f->folders_max) || os_watch_folder(f->watch, path) == WATCH_LIMIT) {
        give_up(f);
        f->at_limit = true;
    }
}

void follow_folder(void *context, Str path) {
    FollowState *f = (FollowState *)context;
    watch_folder(f, path, f->rewatch_walk);
}

void follow_folder_again(void *context, Str path) { watch_folder((FollowState *)context, path, true); }

void follow_walk_begins(FollowState *f) {
    f->rewatch_walk = f->rewatch;
    f->rewatch = false;
}

void follow_walk_ends(FollowState *f, bool whole) {
    // A walk stopped short left folders unlisted: the next one watches them.
    if (!whole && f->rewatch_walk) f->rewatch = true;
    f->rewatch_walk = false;
}

void follow_shown(FollowState *f, const SearchOrder *order, const SearchSummary *summary, bool complete) {
    f->order = *order;
    f->summary = *summary;
    f->shown = complete && f->watch;
    // Said in the status: the list will not follow the files.
    search_status.follow_given_up.store(f->at_limit);
}

bool follow_current(const FollowState *f, Str root) {
    return f->watch && !f->given_up && str_equal(strbuf_str(&f->root), root) && !f->rewalk;
}

// Names whose change changes which files of their folder's tree the walk
// reads (the ignore files, a repository's start): their folder changed.
static bool is_rule_name(Str name) {
    return str_equal(name, STR_LIT(".gitignore")) || str_equal(name, STR_LIT(".ignore")) ||
           str_equal(name, STR_LIT(".git"));
}

static void on_change(void *context, Str folder, Str name, bool is_folder, OsWatchChange change) {
    FollowState *f = (FollowState *)context;
    u64 now = os_now_ticks();
    if (change == WATCH_LOST) {
        f->rewalk = true;
    } else if (!pair_set_has(&f->folders, path_hash(folder, Str{0, ""}), folder.len)) {
        return;  // a folder the walks did not list: nothing shown can change
    } else {
        // A file or a folder, made, written or removed: everything at the
        // path is walked again (a removed one is not told apart on every
        // system). A folder made, removed or moved may come again under a
        // path watched before: the next whole walk watches its folders
        // again.
        if (is_folder) f->rewatch = true;
        Str path = folder, rest = name;
        if (is_rule_name(name)) {
            path.len = folder.len - 1;
            rest = Str{0, ""};
        }
        u64 h = path_hash(path, rest), len = path.len + rest.len;
        if (pair_set_has(&f->changed_set, h, len)) {
            // gathered already
        } else if (f->changed_count >= FOLLOW_CHANGES_MAX) {
            f->rewalk = true;
        } else if (pair_set_add(&f->changed_set, h, len) == PAIR_ADDED) {
            u64 at = f->changed.len;
            strbuf_append(&f->changed, path.len, path.data);
            strbuf_append(&f->changed, rest.len, rest.data);
            strbuf_append(&f->changed, 1, "");
            f->changed_count++;
            answer_cache_changed(&f->answers, str_cstr(f->changed.data + at));
        }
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
    i32 file;        // the file the hits go to
    u32 request;
    FollowState *follow;  // the walk's folders are watched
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
    SearchFile file{arena_copy(&search_arena, folder), arena_copy(&search_arena, name)};
    c->file = array_push(&c->files, sizeof(SearchFile), &file) ? (i32)(c->files.count - 1) : -1;
    collect_hits(c, hits, count);
    return true;
}

static bool collect_more(void *context, Str folder, Str name, const FoundHit *hits, u64 count) {
    (void)folder;
    (void)name;
    collect_hits((Collected *)context, hits, count);
    return true;
}

static void collect_folder(void *context, Str path) { follow_folder_again(((Collected *)context)->follow, path); }

// Searches request into c (its rows numbered as the order's).
static SearchSummary collect(FollowState *f, const SearchRequest *request, Collected *c) {
    *c = Collected{array_make(sizeof(SearchFile), 64), array_make(sizeof(SearchHit), 256), -1, (u32)f->order.number,
                   f};
    SearchSink sink{c, collect_file, nullptr};
    sink.more = collect_more;
    sink.folder = collect_folder;
    return search_run(request, sink);
}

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

// The answer rows (and their files) show, kept for the queries typed on
// from it: its search began at mark.
static void keep_rows(FollowState *f, const DynArray *files, const DynArray *rows, u64 mark) {
    SearchRequest r = order_request(&f->order);
    r.cancel = nullptr;
    Answer *a = answer_new(&r, true, ANSWER_CACHE_BYTES);
    if (!a) return;
    u64 hits = 0, with_hits = 0;
    for (i64 i = 0; i < rows->count && !a->over; i++) {
        const SearchHit *h = (const SearchHit *)array_at(rows, sizeof(SearchHit), i);
        if (h->is_file_header) {
            const SearchFile *file = (const SearchFile *)array_at(files, sizeof(SearchFile), h->file);
            answer_add_file(a, file->folder, file->name);
            with_hits++;
            continue;
        }
        FoundHit found{(u64)h->line, (u64)h->column, (u64)h->byte_offset, h->text};
        answer_add_hits(a, &found, 1);
        hits++;
    }
    a->summary = f->summary;
    a->summary.hits = hits;
    a->summary.files_with_hits = with_hits;
    f->summary = a->summary;
    answer_cache_put(&f->answers, a, mark);
}

// The whole tree searched again, its answer put in the stores at once.
static bool apply_rewalk(FollowState *f, u64 changed, u64 mark) {
    SearchRequest r = order_request(&f->order);
    // The root itself went: the answer stands as the last one seen, and
    // nothing is followed until a request is served again.
    if (!os_path_exists(r.root)) {
        f->shown = false;
        return false;
    }
    Collected c;
    SearchSummary s = collect(f, &r, &c);
    bool applied = false;
    if (!s.cancelled) {
        // Kept before the rows go in (their blocks are this thread's until
        // then): a complete walk answers the order whether shown or not.
        if (search_complete(&s) && f->watch) {
            f->summary = s;
            keep_rows(f, &c.files, &c.hits, mark);
        }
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
    if (applied) {
        f->shown = search_complete(&s) && f->watch;
        f->served = SERVED_WALK;
    }
    os_free(c.files.items);
    os_free(c.hits.items);
    if (applied) note_update(changed);
    return applied;
}

namespace {
// The new stores of an update: the rows of the files the changed paths do
// not cover, merged in the walk's order with the rows of the files found
// at and under them, and how the rows that stayed moved.
struct Merged {
    DynArray files, rows;
    RowMoves moves;
    bool changed;  // a row went or came
    u64 files_gone, files_come;  // stored files the paths cover, files found at them
};
}  // namespace

static const SearchFile *file_at(const DynArray *files, i64 i) {
    return (const SearchFile *)array_at(files, sizeof(SearchFile), i);
}
static const SearchHit *row_at(const DynArray *rows, i64 i) {
    return (const SearchHit *)array_at(rows, sizeof(SearchHit), i);
}

// A run of rows that stayed, for the interface's selection.
static void note_stayed(RowMoves *m, i64 from, i64 to) {
    u32 r = m->runs;
    if (r && m->old_from[r - 1] + m->length[r - 1] == from && m->new_from[r - 1] + m->length[r - 1] == to) {
        m->length[r - 1]++;
    } else if (r < ROW_RUNS_MAX) {
        m->old_from[r] = from;
        m->new_from[r] = to;
        m->length[r] = 1;
        m->runs++;
    } else {
        m->mapped = false;
    }
}

// Under results_lock (the stores are read): false when memory ran out.
static bool merge_locked(const WithinPaths *w, const Collected *c, Merged *out) {
    i64 old_count = file_store.count, new_count = c->files.count;
    out->files = array_make(sizeof(SearchFile), (u64)(old_count + new_count + 1));
    out->rows = array_make(sizeof(SearchHit), (u64)(hit_store.count + c->hits.count + 1));
    i32 *old_to = (i32 *)os_alloc((u64)(old_count + 1) * sizeof(i32));
    i32 *new_to = (i32 *)os_alloc((u64)(new_count + 1) * sizeof(i32));
    bool ok = out->files.items && out->rows.items && old_to && new_to;
    // Whether a stored file's folder lies at or under a changed path, for
    // the run of files of one folder (they come together).
    Str folder{0, nullptr};
    bool folder_covered = false;
    auto covered = [&](const SearchFile *a) {
        if (!folder.data || !str_equal(folder, a->folder)) {
            folder = a->folder;
            folder_covered = within_covers(w->paths, w->count, Str{a->folder.len - 1, a->folder.data}, Str{0, ""});
        }
        return folder_covered || within_names(w->paths, w->count, a->folder, a->name);
    };
    // The files in the walk's order, each with its place in the new store.
    for (i64 i = 0, j = 0; ok && (i < old_count || j < new_count);) {
        const SearchFile *a = i < old_count ? file_at(&file_store, i) : nullptr;
        if (a && covered(a)) {
            old_to[i++] = -1;  // found again below it, or gone
            out->files_gone++;
            continue;
        }
        const SearchFile *b = j < new_count ? file_at(&c->files, j) : nullptr;
        bool old_first = a && (!b || walk_order_compare(a->folder, a->name, b->folder, b->name) < 0);
        i32 at = (i32)out->files.count;
        ok = array_push(&out->files, sizeof(SearchFile), old_first ? a : b) != nullptr;
        if (old_first) old_to[i++] = at;
        else new_to[j++] = at;
    }
    // The rows in the same order: each side's rows are in its files' order.
    out->files_come = (u64)new_count;
    RowMoves &m = out->moves;
    m = RowMoves{};
    m.edit = row_moves.edit + 1;
    m.mapped = true;
    out->changed = c->hits.count > 0;
    for (i64 k = 0, n = 0; ok && (k < hit_store.count || n < c->hits.count);) {
        const SearchHit *h = k < hit_store.count ? row_at(&hit_store, k) : nullptr;
        if (h && old_to[h->file] < 0) {
            k++;
            out->changed = true;
            continue;
        }
        const SearchHit *g = n < c->hits.count ? row_at(&c->hits, n) : nullptr;
        bool old_first = h && (!g || old_to[h->file] < new_to[g->file]);
        SearchHit row = old_first ? *h : *g;
        row.file = old_first ? old_to[h->file] : new_to[g->file];
        if (old_first) note_stayed(&m, k, out->rows.count);
        ok = array_push(&out->rows, sizeof(SearchHit), &row) != nullptr;
        if (old_first) k++;
        else n++;
    }
    os_free(old_to);
    os_free(new_to);
    if (!ok) {
        os_free(out->files.items);
        os_free(out->rows.items);
        *out = Merged{};
    }
    return ok;
}

// The changed paths walked again (with the request's globs, ignore files
// and limits) and their rows put in place. False when nothing shown
// changed; *need_rewalk when the update cannot be made so (memory, the
// hit limit).
static bool apply_changes(FollowState *f, u64 mark, u64 changed, bool *need_rewalk) {
    WithinPaths w{};
    for (u64 at = 0; at < f->changed.len;) {
        Str p = str_cstr(f->changed.data + at);
        at += p.len + 1;
        within_add(&w, p);
    }
    bool applied = false;
    if (!within_finish(&w)) {
        *need_rewalk = true;
        within_free(&w);
        return false;
    }
    SearchRequest r = order_request(&f->order);
    r.within = w.paths;
    r.within_count = w.count;
    // A few paths are walked fastest by the thread alone (no worker to
    // wake); a burst of them by the request's workers.
    if (w.count <= FOLLOW_ONE_THREAD_PATHS) r.threads = 1;
    Collected c;
    SearchSummary s = collect(f, &r, &c);
    if (s.stopped_at_limit) *need_rewalk = true;
    if (!s.cancelled && !*need_rewalk && f->watch) {
        Merged m{};
        bool shown = false, merged = false;
        os_lock_enter(&results_lock);
        shown = still_shown_locked(f);
        if (shown) merged = merge_locked(&w, &c, &m);
        os_lock_leave(&results_lock);
        if (shown && !merged) *need_rewalk = true;
        // Past the hit limit a fresh search would stop: so does this one.
        u64 hits = 0;
        for (i64 i = 0; merged && i < m.rows.count; i++) hits += !row_at(&m.rows, i)->is_file_header;
        if (merged && r.max_hits && hits > r.max_hits) {
            *need_rewalk = true;
            m.changed = false;
        }
        if (merged && m.changed) {
            // A walk's stores hold every file it searched: the count follows
            // them (a narrowed or kept answer's stand for a walk they did
            // not make, whose count stays).
            if (f->served == SERVED_WALK && f->summary.files_searched + m.files_come >= m.files_gone)
                f->summary.files_searched = f->summary.files_searched + m.files_come - m.files_gone;
            // Made before the rows go in (the new blocks are this thread's
            // until then), so the lock is held only for the exchange.
            keep_rows(f, &m.files, &m.rows, mark);
            os_lock_enter(&results_lock);
            if (still_shown_locked(f)) {
                DynArray old_files = file_store, old_rows = hit_store;
                file_store = m.files;
                hit_store = m.rows;
                row_moves = m.moves;
                m.files = old_files;
                m.rows = old_rows;
                count_rows_locked();
                search_status.files_searched.store(f->summary.files_searched);
                applied = true;
            }
            os_lock_leave(&results_lock);
        }
        os_free(m.files.items);
        os_free(m.rows.items);
    }
    os_free(c.files.items);
    os_free(c.hits.items);
    within_free(&w);
    if (applied) note_update(changed);
    return applied;
}

// The texts of rows gone stay in search_arena until the next request
// empties it: once they take more than the slack and more than the live
// ones, the live texts (the stores' and the order's) are moved together
// at the arena's start, under the lock, as the interface reads them.
static void bound_arena(FollowState *f) {
    os_lock_enter(&results_lock);
    u64 live = 0, texts = 0;
    for (i64 i = 0; i < file_store.count; i++) {
        const SearchFile *file = file_at(&file_store, i);
        live += file->folder.len + file->name.len + 2 * 16;
    }
    for (i64 i = 0; i < hit_store.count; i++) live += row_at(&hit_store, i)->text.len + 16;
    texts = 3 + 2 * (u64)file_store.count + (u64)hit_store.count;
    bool compact = still_shown_locked(f) && search_arena.used > live + f->arena_slack && search_arena.used > 2 * live;
    ArenaText *refs = compact ? (ArenaText *)os_alloc(texts * sizeof(ArenaText)) : nullptr;
    if (refs) {
        u64 n = 0;
        SearchRequest &r = f->order.search;
        // The root has a spare byte after its NUL, for a folder's slash.
        refs[n++] = ArenaText{&r.root, 2};
        refs[n++] = ArenaText{&r.query, 1};
        refs[n++] = ArenaText{&r.file_globs, 1};
        for (i64 i = 0; i < file_store.count; i++) {
            SearchFile *file = (SearchFile *)array_at(&file_store, sizeof(SearchFile), i);
            refs[n++] = ArenaText{&file->folder, 1};
            refs[n++] = ArenaText{&file->name, 1};
        }
        for (i64 i = 0; i < hit_store.count; i++)
            refs[n++] = ArenaText{&((SearchHit *)array_at(&hit_store, sizeof(SearchHit), i))->text, 1};
        arena_compact_texts(&search_arena, refs, n);
    }
    os_lock_leave(&results_lock);
    os_free(refs);
    if (refs) arena_decommit_beyond(&search_arena, SEARCH_ARENA_FIRST_COMMIT);
}

void follow_read(FollowState *f) {
    if (!f->watch) return;
    os_watch_read(f->watch, on_change, f);
    // What changed is not known: whatever is kept may be wrong anywhere.
    if (f->rewalk) answer_cache_clear(&f->answers);
}

void follow_forget_changes(FollowState *f) { drop_changes(f); }

bool follow_poll(FollowState *f) {
    follow_read(f);
    if (!f->changed_count && !f->rewalk) return false;
    if (!f->shown) {
        drop_changes(f);
        return false;
    }
    u64 now = os_now_ticks();
    if (os_ticks_to_us(now - f->last_ticks) < f->quiet_ms * 1000ull &&
        os_ticks_to_us(now - f->first_ticks) < FOLLOW_BURST_MS * 1000ull)
        return false;
    // Every change read so far is taken in by what is searched now.
    u64 mark = answer_cache_mark(&f->answers);
    // An answer the hit limit cut has no rows of the files past it: a
    // change can only be taken in by the walk.
    bool rewalk = f->rewalk || f->summary.stopped_at_limit;
    u64 changed = f->changed_count;
    bool applied = false;
    if (!rewalk) applied = apply_changes(f, mark, changed, &rewalk);
    if (rewalk && f->watch) applied = apply_rewalk(f, changed ? changed : 1, mark);
    drop_changes(f);
    if (applied) bound_arena(f);
    return applied;
}

u32 follow_wait_ms(const FollowState *f, u32 idle_ms) {
    if (!f->watch) return idle_ms;
    // Changes are read often enough to apply them soon after they rest.
    return f->changed_count || f->rewalk ? 25 : (idle_ms < 100 ? idle_ms : 100);
}
