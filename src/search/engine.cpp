// The parallel walk. Every folder and every file is a node of one list kept
// in the one-thread walk's order (a folder, then its files in listing order,
// then its subfolders, each whole). Listing a folder puts its children right
// after it, so the list stays in that order however the work is spread.
// Workers take the first node nobody works on; the thread that runs the
// search commits every finished node at the list's head to the sink, so
// results leave in order, each as soon as everything before it has.
//
// Where each part lives:
//   engine.cpp         a search's start and end; a node's own work (reading
//                      a file, listing a folder, the sink's rendering)
//   engine_order.cpp   the node list: new nodes, claims, a folder's children
//                      put in place, the ordered commit
//   engine_deliver.cpp what a committed file hands the sink, counted against
//                      the hit limit in one place
//   engine_pool.cpp    the helper threads and each participant's loop
//   engine_parts.cpp   a large file searched in parts by several workers
//   engine_walk.h      the records these share (job, node, folder, worker)
//   file_scan.cpp      one file's reading and scanning (search_one_file)
//   core/hash_set.h    the set of folders searched, by identity
#include "search/engine.h"

#include "core/path_text.h"
#include "core/text.h"
#include "search/engine_walk.h"
#include "search/file_filter.h"
#include "search/ignore_rules.h"
#include "search/within_paths.h"

WalkFolder root_parent_info = {0, nullptr, 0, nullptr, Str{0, ""}, FolderIdentity{}, nullptr, 0, false};

WalkDecision walk_entry_decision(const SearchRequest *request, const FileFilter *filter, const IgnoreFolder *rules,
                                 Str folder, Str name, bool is_folder) {
    if (request->cancel && request->cancel->load(std::memory_order_relaxed)) return WALK_STOP;
    if (request->within && !within_covers(request->within, request->within_count, folder, name) &&
        !(is_folder && within_leads_to(request->within, request->within_count, folder, name)))
        return WALK_SKIP;
    if (request->respect_ignore && ignore_skip_entry(rules, folder, name, is_folder)) return WALK_SKIP;
    if (filter && file_filter_skips(filter, folder, name, is_folder)) return WALK_SKIP;
    return WALK_ENTER;
}

bool rendered_reserve(RenderedBytes *b, u64 more) {
    return heap_grow((void **)&b->data, &b->cap, b->len + more, 1, 4096);
}

u32 search_worker_count(u32 threads) {
    u32 n = threads ? threads : os_cpu_count();
    if (n < 1) n = 1;
    if (n > SEARCH_THREADS_MAX) n = SEARCH_THREADS_MAX;
    return n;
}

// The path of a node's file or folder in the worker's scratch.
static Str node_path(WalkWorker *w, const WalkNode *n, bool folder) {
    u64 len = n->parent->path.len + n->name.len + (folder ? 1 : 0);
    if (!heap_grow((void **)&w->path, &w->path_cap, len + 1, 1, 64)) return Str{0, nullptr};
    if (n->parent->path.len) memcpy(w->path, n->parent->path.data, n->parent->path.len);
    if (n->name.len) memcpy(w->path + n->parent->path.len, n->name.data, n->name.len);
    if (folder) w->path[len - 1] = '/';
    w->path[len] = 0;
    return Str{len, w->path};
}

namespace {
struct ListingContext {
    WalkWorker *worker;
    WalkJob *job;
    WalkNode *node;  // the folder's; counts the entries lost for want of memory
    const IgnoreFolder *rules;
    bool stopped;  // the walk's decision ended the search
};
}  // namespace

// An entry the walk lost for want of memory: never searched, so counted as
// unreadable (a folder as one that could not be opened).
static void lose_entry(WalkNode *n, bool is_folder) {
    if (is_folder) n->lost_folders++;
    else n->lost_files++;
}

static bool listing_entry(void *context, Str folder, Str name, u64 size, bool is_folder) {
    ListingContext *c = (ListingContext *)context;
    WalkWorker *w = c->worker;
    switch (walk_entry_decision(c->job->request, c->job->file_filter, c->rules, folder, name, is_folder)) {
    case WALK_ENTER: break;
    case WALK_SKIP: return true;
    case WALK_STOP:
        c->stopped = true;
        return false;
    }
    if (!heap_grow((void **)&w->entries, &w->entry_cap, w->entry_count + 1, sizeof(WalkWorker::Entry), 64) ||
        !heap_grow((void **)&w->names, &w->names_cap, w->names_len + name.len + 1, 1, 64)) {
        lose_entry(c->node, is_folder);
        return true;
    }
    memcpy(w->names + w->names_len, name.data, name.len);
    w->names[w->names_len + name.len] = 0;
    w->entries[w->entry_count++] = WalkWorker::Entry{w->names_len, name.len, is_folder ? 0 : size, is_folder};
    w->names_len += name.len + 1;
    return true;
}

// Lists a folder node into a new WalkFolder (null when it cannot be listed
// or memory ran out, what it lost then counted on the node); its entries
// stay in the worker's scratch. *stopped: an entry's decision ended the
// search.
static WalkFolder *list_folder_node(WalkJob *j, WalkWorker *w, WalkNode *n, bool *stopped) {
    w->entry_count = 0;
    w->names_len = 0;
    bool is_root = n->parent == &root_parent_info;
    Str path = node_path(w, n, true);
    if (!path.data) {
        if (!is_root) lose_entry(n, true);
        return nullptr;
    }
    FolderIdentity identity{};
    // The search's root is listed whatever it lies on; below it, pseudo file
    // systems are left out.
    const IgnoreFolder *rules = n->parent->rules;
    u32 rule_files_cut = 0;
    if (j->request->respect_ignore) {
        // An arena of address space only; pages come as rule files need them.
        if (!w->rules.base) arena_init(&w->rules, (u64)256 << 20, 64 << 10);
        rules = is_root ? ignore_walk_root(&w->rules, path, &rule_files_cut)
                        : ignore_enter_folder(&w->rules, rules, path, &rule_files_cut);
    }
    ListingContext c{w, j, n, rules, false};
    os_list_folder_identified(path, !is_root, is_root ? nullptr : &n->parent->identity, &identity,
                              FolderEntryCallback{listing_entry, &c});
    *stopped = c.stopped;
    u32 depth = n->parent->depth + 1;
    u64 bytes = sizeof(WalkFolder) + depth * sizeof(u32) + path.len + 1 + w->names_len;
    WalkFolder *info = (WalkFolder *)os_alloc(bytes);
    if (!info) {
        for (u64 i = 0; i < w->entry_count; i++) lose_entry(n, w->entries[i].is_folder);
        // The folder itself is lost too: counted unopened, as one whose
        // path could not be made.
        if (!is_root) lose_entry(n, true);
        return nullptr;
    }
    info->refs = 1;  // the folder's node
    info->up = nullptr;  // set, with its reference, under the job's lock
    info->depth = depth;
    info->key = (u32 *)(info + 1);
    for (u32 i = 0; i + 1 < depth; i++) info->key[i] = n->parent->key[i];
    info->key[depth - 1] = n->index;
    char *p = (char *)(info->key + depth);
    memcpy(p, path.data, path.len + 1);
    info->path = Str{path.len, p};
    if (w->names_len) memcpy(p + path.len + 1, w->names, w->names_len);
    info->identity = identity;
    info->rules = rules;
    info->rule_files_cut = rule_files_cut;
    // The listing fills the identity once the folder is open.
    info->unopened = !is_root && !identity.known;
    return info;
}

// A free node from the worker's spare ones, or from a chunk it allocates;
// null when memory ran out.
static WalkNode *spare_node(WalkWorker *w) {
    bool refill = !w->spare;
    WalkNode *n = node_take(&w->spare, &w->new_chunks);
    if (!n) return nullptr;
    // A new chunk's first node is the end of its list.
    if (refill) {
        w->spare_count = NODE_CHUNK;
        w->spare_last = &w->new_chunks->nodes[0];
    }
    if (!--w->spare_count) w->spare = w->spare_last = nullptr;
    return n;
}

// Spare nodes for a listing's entries, from the committed files' ones as
// far as the job has them: a worker that took all of them, or only when it
// had none left, kept whole batches of commits unused while the others
// allocated new chunks for their listings, and the walk's memory grew with
// the files done (a tree of a thousand folders of a thousand files took
// 300 MB).
static void spare_nodes_for(WalkJob *j, WalkWorker *w, u64 entries) {
    if (w->spare_count >= entries) return;
    job_lock(j, w);
    worker_take_nodes_locked(j, w, entries);
    os_lock_leave(&j->lock);
}

// Makes a listed folder's children (files first, then subfolders, each in
// listing order) outside the lock, linked in order through next and the
// pending links; the hand-on puts them after the folder's node.
static void make_children(WalkWorker *w, WalkNode *n, WalkFolder *info) {
    const char *names = info->path.data + info->path.len + 1;
    WalkNode *first = nullptr, *last = nullptr;
    u32 index = 0;
    for (int pass = 0; pass < 2; pass++) {
        for (u64 i = 0; i < w->entry_count; i++) {
            const WalkWorker::Entry &e = w->entries[i];
            if (e.is_folder != (pass == 1)) continue;
            WalkNode *c = spare_node(w);
            if (!c) {
                lose_entry(n, e.is_folder);
                continue;
            }
            c->parent = info;
            c->name = Str{e.name_len, names + e.name_at};
            c->listed_size = e.size;
            c->index = index++;
            c->kind = e.is_folder ? NODE_FOLDER : NODE_FILE;
            c->state = NODE_PENDING;
            c->pend_prev = last;
            if (last) last->next = last->pend_next = c;
            else first = c;
            last = c;
        }
    }
    n->kids = first;
    n->kids_last = last;
    n->kids_count = index;
}

// The sink's bytes for a file's (or a piece's) hits, made on the worker;
// none when the sink does not render or rendering failed.
void render_hits(WalkJob *j, WalkNode *n) {
    if (n->outcome != FILE_SEARCHED || !n->hits.count || !j->sink.render || !j->sink.rendered) return;
    if (!j->sink.render(j->sink.context, n->parent->path, n->name, n->hits.items, n->hits.count, &n->rendered)) {
        os_free(n->rendered.data);
        n->rendered = RenderedBytes{};
        return;
    }
    // The bytes grow from 4 KiB; what waits for its turn is their length.
    heap_fit((void **)&n->rendered.data, &n->rendered.cap, n->rendered.len);
}

// The sink's bytes for a chunk of hits whose line numbers are final; none
// when the sink does not render or rendering failed. The caller counts the
// chunk's bytes again.
void render_chunk(WalkJob *j, const WalkNode *n, HitChunk *c) {
    if (!c->hits.count || !j->sink.render || !j->sink.rendered) return;
    if (!j->sink.render(j->sink.context, n->parent->path, n->name, c->hits.items, c->hits.count, &c->rendered)) {
        os_free(c->rendered.data);
        c->rendered = RenderedBytes{};
        return;
    }
    // Without a hit limit the bytes always go in place of the hits, which
    // are freed: twice as many hits then wait within the same bound.
    if (!j->request->max_hits) hit_list_free(&c->hits);
}

// True when the node was a file whose first read looked like one from the disk.
bool do_node(WalkJob *j, WalkWorker *w, WalkNode *n) {
    bool slow = false;
    // Held folders pay with one or two workers (a tree of 78,000 files
    // searched in 7-28 % less time); with four or more the searches took
    // 5-10 % longer, the folders opened again by every worker that claims
    // their files costing more than the lookups they spare.
    w->read.hold_folders = j->workers <= 2;
    if (n->kind == NODE_FILE && j->request->files_only) {
        n->outcome = FILE_SEARCHED;
    } else if (n->kind == NODE_PART) {
        Str path = node_path(w, n, false);
        SplitContext split{j, n, w, false};
        FilePart part{n->part_start, n->part_stop, 0, nullptr, nullptr};
        part.hand_on = hand_on_hits;
        part.hand_on_context = &split;
        part.hand_on_bytes = j->piece_bytes;
        n->outcome = path.data
                         ? search_one_file(&w->read, path, FILE_SIZE_UNKNOWN, j->request, j->pattern, &n->hits, &part)
                         : FILE_UNREADABLE;
        n->lines = part.lines;
        hit_list_fit(&n->hits);
        hit_list_finish(&n->hits);
    } else if (n->kind == NODE_FILE) {
        Str path = node_path(w, n, false);
        SplitContext split{j, n, w, false};
        FilePart part{0, FILE_PART_END, 0, split_file, &split};
        // Hits handed on while the file is read reach the sink in pieces,
        // which only a sink that takes more of a file's hits can have.
        part.hand_on = j->sink.more ? hand_on_hits : nullptr;
        part.hand_on_context = &split;
        part.hand_on_bytes = j->piece_bytes;
        n->outcome = path.data
                         ? search_one_file(&w->read, path, n->listed_size, j->request, j->pattern, &n->hits, &part)
                         : FILE_UNREADABLE;
        n->lines = part.lines;
        slow = part.first_read_us >= DISK_FILE_US + part.first_read_bytes / DISK_BYTES_PER_US;
        hit_list_fit(&n->hits);
        hit_list_finish(&n->hits);
        // A file in parts is rendered piece by piece once its lines are numbered.
        if (!n->parts) render_hits(j, n);
    } else {
        n->self = list_folder_node(j, w, n, &n->walk_stopped);
        if (n->self) {
            spare_nodes_for(j, w, w->entry_count);
            make_children(w, n, n->self);
        }
    }
    return slow;
}

// Starts the disk reads of claimed files, for the worker (or the others it
// gives them back to) to find them in memory.
void prefetch_files(WalkWorker *w, WalkNode **nodes, u32 count) {
    for (u32 i = 0; i < count; i++) {
        if (nodes[i]->kind != NODE_FILE) continue;
        Str path = node_path(w, nodes[i], false);
        if (path.data) os_file_prefetch(path);
    }
}

// ---- A search -----------------------------------------------------------

static thread_local WalkWorker *caller_worker;
// The calling thread's file filter of its current search, reset at the next.
static thread_local Arena filter_arena;

void search_release_memory(void) {
    if (caller_worker) worker_release_memory(caller_worker);
    if (!pool_release_memory()) os_heap_trim();
}

static bool has_non_ascii(Str t) {
    for (u64 i = 0; i < t.len; i++)
        if ((u8)t.data[i] >= 0x80) return true;
    return false;
}

// The request with its query's letters folded when case is ignored (the
// scanners compare against a folded query), in a heap copy at *folded for
// the caller to free. A caseless literal with letters beyond ASCII becomes
// a pattern that finds exactly its text, so that PCRE2 folds those letters
// by Unicode simple case folding; an all-ASCII one stays on the byte
// scanner. False when memory ran out.
static bool fold_request(const SearchRequest *request, SearchRequest *out, char **folded) {
    *out = *request;
    *folded = nullptr;
    if (out->query_kind == QUERY_PATTERN && !text_has_pattern_chars(request->query)) out->query_kind = QUERY_LITERAL;
    if (request->case_sensitive || !request->query.len || out->query_kind == QUERY_PATTERN) return true;
    Str t = request->query;
    if (!request->files_only && has_non_ascii(t)) {
        char *e = (char *)os_alloc(2 * t.len + 1);
        if (!e) return false;
        u64 n = literal_as_pattern(t, e);
        e[n] = 0;
        out->query = Str{n, e};
        out->query_kind = QUERY_PATTERN;
        *folded = e;
        return true;
    }
    char *q = (char *)os_alloc(t.len + 1);
    if (!q) return false;
    for (u64 i = 0; i < t.len; i++) q[i] = (char)ascii_fold((u8)t.data[i]);
    q[t.len] = 0;
    out->query = Str{t.len, q};
    *folded = q;
    return true;
}

// A job whose list holds the root node: a folder named by the root without
// its trailing slashes ("" for "/"), or a file beside its folder, searched
// with the pattern and the file filter search_run made of the request (null
// for a literal, and when no globs are named). Null when memory ran out.
static WalkJob *job_new(const SearchRequest *request, const Pattern *pattern, const FileFilter *filter,
                        SearchSink sink) {
    WalkJob *j = (WalkJob *)os_alloc_zeroed(sizeof(WalkJob));
    if (!j) return nullptr;
    os_lock_init(&j->lock);
    os_cond_init(&j->work_cond);
    os_cond_init(&j->commit_cond);
    os_cond_init(&j->extra_cond);
    j->request = request;
    j->pattern = pattern;
    j->file_filter = filter;
    j->sink = sink;
    if (request->files) {
        // Its nodes are made as claims need them (list_refill_locked).
        list_refill_locked(j);
        return j;
    }
    WalkNode *root = node_new_locked(j);
    if (!root) {
        os_free(j);
        return nullptr;
    }
    root->parent = &root_parent_info;
    root->state = NODE_PENDING;
    root->listed_size = FILE_SIZE_UNKNOWN;
    Str text = request->root;
    if (os_path_is_folder(text)) {
        text = path_trim_slashes(text);
        root->kind = NODE_FOLDER;
        root->name = text;
    } else {
        u64 cut = text.len;
        while (cut && text.data[cut - 1] != '/') cut--;
        // Freed with the root node, its one reference.
        WalkFolder *folder = (WalkFolder *)os_alloc(sizeof(WalkFolder) + cut + 1);
        if (!folder) {
            os_free(j->chunks);
            os_free(j);
            return nullptr;
        }
        *folder = WalkFolder{};
        folder->refs = 1;
        char *p = (char *)(folder + 1);
        memcpy(p, text.data, cut);
        p[cut] = 0;
        folder->path = Str{cut, p};
        root->parent = folder;
        root->kind = NODE_FILE;
        root->name = Str{text.len - cut, text.data + cut};
    }
    j->head = root;
    j->pend_head = j->pend_tail = root;
    j->pending_count = 1;
    return j;
}

// Frees a job no worker is in any more (a stopped search leaves nodes
// behind); returns its summary.
static SearchSummary job_free(WalkJob *j) {
    os_lock_enter(&j->lock);
    while (j->head) {
        WalkNode *n = j->head;
        j->head = n->next;
        node_free_locked(j, n);
    }
    list_end_locked(j);
    os_lock_leave(&j->lock);
    SearchSummary summary = j->summary;
    summary.cancelled = j->cancel_seen;
    summary.folders_listed = j->folders_listed;
    summary.waiting_bytes_peak = j->waiting_bytes_peak;
    summary.waiting_nodes_peak = j->waiting_nodes_peak;
    for (const WalkNodeChunk *c = j->chunks; c; c = c->next) summary.nodes_made += NODE_CHUNK;
    if (profiling(j)) {
        SearchProfile *p = &summary.profile;
        p->workers = j->profiled_workers;
        p->idle_us = os_ticks_to_us(j->spent.idle);
        p->room_us = os_ticks_to_us(j->spent.room);
        p->parked_us = os_ticks_to_us(j->spent.parked);
        p->claim_limit_low = j->claim_limit_low;
        p->limit_lowered = j->limit_lowered;
        p->limit_raised = j->limit_raised;
        p->lock_us = os_ticks_to_us(j->spent.lock);
        p->lock_rounds = j->spent.lock_rounds;
        p->list_us = os_ticks_to_us(j->spent.list);
        p->read_us = os_ticks_to_us(j->spent.read);
        p->sink_us = os_ticks_to_us(j->sink_ticks);
        p->commit_wait_us = os_ticks_to_us(j->commit_wait_ticks);
        p->commit_waits = j->commit_waits;
        p->hold_claim_us = os_ticks_to_us(j->spent.hold_claim);
        p->hold_hand_on_us = os_ticks_to_us(j->spent.hold_hand_on);
        p->hold_insert_us = os_ticks_to_us(j->spent.hold_insert);
        p->hold_commit_us = os_ticks_to_us(j->commit_hold_ticks);
        p->claims = j->spent.claims;
        p->claims_empty = j->spent.claims_empty;
        p->claimed = j->spent.claimed;
        p->inserted = j->spent.inserted;
        for (u32 k = 0; k < 5; k++) p->batch_sizes[k] = j->spent.batch_sizes[k];
        p->commit_rounds = j->commit_rounds;
        p->committed = j->committed;
        p->commit_waits_timed_out = j->commit_waits_timed_out;
        p->commit_waits_late = j->commit_waits_late;
        p->worker_waits_timed_out = j->worker_waits_timed_out;
        p->worker_waits_late = j->worker_waits_late;
    }
    for (WalkNodeChunk *c = j->chunks; c;) {
        WalkNodeChunk *next = c->next;
        os_free(c);
        c = next;
    }
    pair_set_free(&j->visited);
    os_free(j);
    return summary;
}

SearchSummary search_run(const SearchRequest *request, SearchSink sink) {
    pool_prepare();
    SearchSummary none{};
    if (!request->root.len || (!request->query.len && !request->files_only) || !os_path_exists(request->root))
        return none;
    if (request->file_globs.len && file_globs_invalid(request->file_globs, request->glob_style).len) {
        none.glob_invalid = true;
        return none;
    }
    if (!caller_worker) caller_worker = (WalkWorker *)os_alloc_zeroed(sizeof(WalkWorker));
    if (!caller_worker) return none;
    SearchRequest folded_request;
    char *folded;
    if (!fold_request(request, &folded_request, &folded)) return none;
    Pattern *pattern = nullptr;
    if (folded && folded_request.query_kind == QUERY_PATTERN) {
        // A literal made a pattern for its letters' folding; one PCRE2
        // refuses (bytes that are not UTF-8) is searched by its bytes.
        pattern = pattern_compile(folded_request.query, false, nullptr, request->whole_word);
        if (!pattern) {
            for (u64 i = 0; i < request->query.len; i++) folded[i] = (char)ascii_fold((u8)request->query.data[i]);
            folded_request.query = Str{request->query.len, folded};
            folded_request.query_kind = QUERY_LITERAL;
        }
    } else if (folded_request.query_kind == QUERY_PATTERN && !request->files_only) {
        pattern = pattern_compile(folded_request.query, request->case_sensitive, nullptr, request->whole_word);
        if (!pattern) {
            none.pattern_invalid = true;
            return none;
        }
    }
    FileFilter filter;
    const FileFilter *file_filter = nullptr;
    if (request->file_globs.len && !request->files) {
        if (!filter_arena.base) arena_init(&filter_arena, (u64)64 << 20, 64 << 10);
        arena_reset(&filter_arena);
        // Every folder text of the walk starts with the root's path and one slash.
        u64 root_len = path_trim_slashes(request->root).len + 1;
        if (file_filter_make(&filter_arena, request->file_globs, root_len, &filter, request->glob_style))
            file_filter = &filter;
    }
    WalkJob *j = job_new(&folded_request, pattern, file_filter, sink);
    if (!j) {
        os_free(folded);
        pattern_free(pattern);
        return none;
    }
    u32 workers = search_worker_count(folded_request.threads);
    j->workers = workers;
    j->claim_limit = j->claim_limit_low = workers;
    // Files in the cache are opened and closed faster than one process's
    // file table takes it past about eight threads (over the include files
    // 8 claimers read in 14 ms, 13 in 20 ms): the others join once files
    // come from the disk, where more reads on their way pay.
    j->processors = os_cpu_count();
    if (j->processors > WARM_CLAIMERS_MAX) j->processors = WARM_CLAIMERS_MAX;
    if (j->processors < 1) j->processors = 1;
    // The pieces in flight share a fixed budget, however many workers.
    u64 piece = IN_FLIGHT_MAX / workers;
    j->piece_bytes = piece > HIT_PIECE_BYTES ? (u64)HIT_PIECE_BYTES : piece < HIT_PIECE_MIN ? (u64)HIT_PIECE_MIN : piece;
    j->nodes_max = folded_request.nodes_max ? folded_request.nodes_max : (u64)NODES_LIVE_MAX;
    if (workers > 1) pool_offer_job(j, workers);
    // Alone, the calling thread does everything; with helpers it commits
    // what they finish, so the sink is always called on this thread.
    work(j, caller_worker, workers == 1, true);
    if (workers > 1) pool_withdraw_job(j);
    worker_after_search(caller_worker);
    SearchSummary summary = job_free(j);
    os_free(folded);
    summary.lines_too_complex = pattern_lines_too_complex(pattern);
    summary.files_given_up = pattern_files_given_up(pattern);
    pattern_free(pattern);
    // What the workers' heaps grew to for this search is not kept for the
    // next one; a cancelled search has a new one waiting, which would only
    // wait longer for the trim and take the pages again.
    if (!summary.cancelled) os_heap_trim();
    return summary;
}
