// The node list in the walk's order: new nodes and their memory, claims
// of the first pending nodes, a listed folder's children put after it, and
// the commit of the finished head, in order, one committer at a time
// (engine_deliver.cpp hands what it commits to the sink).
#include "search/engine_walk.h"

// True when a comes before b in the walk's order: compares the child
// indices from the root (an ancestor before its descendants).
bool order_before(const WalkNode *a, const WalkNode *b) {
    u32 pa = a->parent->depth, pb = b->parent->depth;
    for (u32 i = 0; i <= pa && i <= pb; i++) {
        u32 ka = i < pa ? a->parent->key[i] : a->index;
        u32 kb = i < pb ? b->parent->key[i] : b->index;
        if (ka != kb) return ka < kb;
    }
    if (pa != pb) return pa < pb;
    return a->part < b->part;
}

// A folder's references are counted atomically: the committer drops them
// outside the lock while listings add to them under it.
static void info_release(WalkFolder *info) {
    while (info && info != &root_parent_info && folder_refs_drop(info)) {
        WalkFolder *up = info->up;
        os_free(info);
        info = up;
    }
}

// True when a folder just listed is known to be reached again: an ancestor
// has its identity (the ancestor is searched first, or lies under a folder
// that is not searched, and so does this one), or a folder committed
// already has it. Either way the one-thread walk would leave it out, so
// its entries need never be put in the list.
static bool known_repeat_locked(const WalkJob *j, const WalkNode *n) {
    const FolderIdentity &id = n->self->identity;
    if (!id.known) return false;
    for (const WalkFolder *a = n->parent; a && a != &root_parent_info; a = a->up)
        if (a->identity.known && a->identity.volume == id.volume && a->identity.index == id.index) return true;
    return pair_set_has(&j->visited, id.volume, id.index);
}

// ---- Nodes --------------------------------------------------------------

WalkNode *node_take(WalkNode **free_list, WalkNodeChunk **chunks) {
    if (!*free_list) {
        WalkNodeChunk *c = (WalkNodeChunk *)os_alloc(sizeof(WalkNodeChunk));
        if (!c) return nullptr;
        c->next = *chunks;
        *chunks = c;
        for (u32 i = 0; i < NODE_CHUNK; i++) {
            c->nodes[i].next = *free_list;
            *free_list = &c->nodes[i];
        }
    }
    WalkNode *n = *free_list;
    *free_list = n->next;
    *n = WalkNode{};
    return n;
}

// Puts the nodes first..last (count of them, linked through next) on the
// job's free ones as one run: its first node holds the run's last node and
// count (kids_last, kids_count) and the next run (pend_next).
static void free_run_push_locked(WalkJob *j, WalkNode *first, WalkNode *last, u32 count) {
    first->kids_last = last;
    first->kids_count = count;
    first->pend_next = j->free_runs;
    j->free_runs = first;
}

WalkNode *node_new_locked(WalkJob *j) {
    if (!j->free_runs) {
        WalkNode *list = nullptr;
        WalkNode *n = node_take(&list, &j->chunks);
        // The chunk's first node is the end of its list.
        if (list) free_run_push_locked(j, list, &j->chunks->nodes[0], NODE_CHUNK - 1);
        return n;
    }
    WalkNode *n = j->free_runs;
    j->free_runs = n->pend_next;
    if (n->kids_count > 1) free_run_push_locked(j, n->next, n->kids_last, n->kids_count - 1);
    *n = WalkNode{};
    return n;
}

void worker_take_nodes_locked(WalkJob *j, WalkWorker *w, u64 need) {
    while (w->spare_count < need && j->free_runs) {
        WalkNode *run = j->free_runs;
        j->free_runs = run->pend_next;
        if (!w->spare) w->spare_last = run->kids_last;
        run->kids_last->next = w->spare;
        w->spare = run;
        w->spare_count += run->kids_count;
    }
}

// Frees a list of handed-on hits, taking their bytes off the waiting ones.
static void chunks_free_locked(WalkJob *j, WalkNode *n, HitChunk *c) {
    while (c) {
        HitChunk *next = c->next;
        j->waiting_bytes -= c->counted;
        n->chunk_bytes -= c->counted;
        hit_list_free(&c->hits);
        os_free(c->rendered.data);
        os_free(c);
        c = next;
    }
}

void node_free_locked(WalkJob *j, WalkNode *n) {
    chunks_free_locked(j, n, n->chunks);
    j->waiting_bytes -= hit_list_bytes(&n->hits) + n->rendered.cap;
    hit_list_free(&n->hits);
    os_free(n->rendered.data);
    info_release(n->parent);
    info_release(n->self);
    free_run_push_locked(j, n, n, 1);
}

void wake_workers_locked(WalkJob *j) {
    if (!j->work_waiting) return;
    os_cond_broadcast(&j->work_cond);
    j->work_wakes++;
}

// Wakes as many waiting workers as there are new nodes to claim, rather than
// all of them: fifteen workers woken for a folder of three files mostly find
// nothing left and queue up on the lock. A worker not woken still looks
// again when its wait times out.
void wake_workers_for_locked(WalkJob *j, u64 nodes) {
    if (nodes >= j->work_waiting) {
        wake_workers_locked(j);
        return;
    }
    for (u64 i = 0; i < nodes; i++) os_cond_signal(&j->work_cond);
    j->work_wakes++;
}

void wake_committer_locked(WalkJob *j) {
    if (!j->commit_waiting) return;
    os_cond_broadcast(&j->commit_cond);
    j->commit_wakes++;
}

// True when the head, or one of its parts, waits for a worker: the
// committer can go no further until it is done.
static bool head_needs_work_locked(const WalkJob *j) {
    if (!j->head) return false;
    WalkNode *end = after_parts(j->head);
    for (WalkNode *n = j->head; n != end; n = n->next)
        if (n->state == NODE_PENDING) return true;
    return false;
}

void room_blocked_locked(WalkJob *j, bool by_hits) {
    if (j->room_blocked) return;
    j->room_blocked = true;
    // Folders held back for the nodes' bound say nothing of the sink.
    if (!by_hits) return;
    // The sink holds the search back when, since the room last filled, the
    // committer has hardly waited for the head and was in the sink most of
    // the time. One that waited longer (or waits now) waits for the head's
    // worker: the others only ran ahead of that one file, and parking them
    // would not help.
    // Before the first commit the sink has had nothing, and the
    // committer's waits were for the search's first files.
    if (!j->sink_started) return;
    u64 now = os_now_ticks();
    u64 span = now - j->filled_at, waited = j->commit_waited - j->filled_waited;
    u64 sunk = j->sink_spent - j->filled_sunk;
    j->filled_at = now;
    j->filled_waited = j->commit_waited;
    j->filled_sunk = j->sink_spent;
    // Parked workers pay back the refills they cost only over a long time
    // held back: a search a tenth of a second long never parks them.
    if (j->claim_limit <= CLAIMERS_KEPT || j->commit_waiting || os_ticks_to_us(now - j->sink_started_at) < PARK_AFTER_US)
        return;
    // The committer busy, but more than half of it with its own share of
    // the commits, not in the sink: more workers still help it there.
    if (waited * SINK_BOUND_WAITS > span || 2 * sunk < span) return;
    j->claim_limit -= (j->claim_limit - CLAIMERS_KEPT + 1) / 2;
    j->limit_lowered++;
    if (j->claim_limit < j->claim_limit_low) j->claim_limit_low = j->claim_limit;
}

// One more worker may claim; it is woken if parked.
static void raise_claim_limit_locked(WalkJob *j) {
    u32 let = j->claim_limit++;
    j->limit_raised++;
    if (!j->parked_at[let]) return;
    os_cond_signal(&j->park_conds[let]);
    j->park_wakes++;
}

void committer_starved_locked(WalkJob *j) {
    if (j->stop || !j->head || j->claim_limit >= j->workers) return;
    // With many results waiting behind a head in work, it is the head's own
    // worker the committer waits for: another worker would not help. A
    // head nobody works on (the workers let claim may all be held back in
    // hand_on_hits, on files after it) needs one at once.
    bool many = j->waiting_bytes > WAITING_BYTES_MAX / 4 || j->waiting_nodes > j->nodes_max / 4;
    if (many && !head_needs_work_locked(j)) return;
    raise_claim_limit_locked(j);
}

// ---- The pending list: the nodes nobody works on, in the walk's order ----
// Claims take its first node at once, where a cursor over the node list
// stepped over every node claimed or done since it last moved back (up to a
// million steps, each a cache miss, under the lock on a large tree).

static void pending_unlink_locked(WalkJob *j, WalkNode *n) {
    if (n->pend_prev) n->pend_prev->pend_next = n->pend_next;
    else j->pend_head = n->pend_next;
    if (n->pend_next) n->pend_next->pend_prev = n->pend_prev;
    else j->pend_tail = n->pend_prev;
    n->pend_prev = n->pend_next = nullptr;
    j->pending_count--;
}

// Puts count pending nodes, consecutive in the node list from first, into
// the pending list: before the first pending node that comes after them.
// Pending nodes before them are few (claims take the first ones), so the
// place is sought from the front.
void pending_add_run_locked(WalkJob *j, WalkNode *first, u32 count) {
    WalkNode *at = j->pend_head;
    while (at && order_before(at, first)) at = at->pend_next;
    WalkNode *n = first;
    j->pending_count += count;
    for (u32 i = 0; i < count; i++, n = n->next) {
        n->pend_next = at;
        n->pend_prev = at ? at->pend_prev : j->pend_tail;
        if (n->pend_prev) n->pend_prev->pend_next = n;
        else j->pend_head = n;
        if (at) at->pend_prev = n;
        else j->pend_tail = n;
    }
}

// Takes a pending node out of the pending list for good (its folder is
// voided): it is done without work.
void pending_drop_locked(WalkJob *j, WalkNode *n) { pending_unlink_locked(j, n); }

// ---- A search of a given list of files --------------------------------

// The listed files become nodes a few thousand at a time, as claims need
// them, so that a list of a million files never costs a million nodes at
// once. Each run of files of one folder shares a WalkFolder of depth 1
// whose key is the run's number, and each file's index is its place in the
// run: order_before then gives the list's order. The job holds a reference
// to the run it adds to, dropped when the run ends.
void list_refill_locked(WalkJob *j) {
    const SearchRequest *r = j->request;
    if (!r->files || j->list_at >= r->file_count || j->stop || j->pending_count >= LIST_PENDING_LOW) return;
    // The node list's tail: the last file added, or a part after it. With
    // no head, every node was committed and the list is empty.
    WalkNode *tail = j->head ? j->list_tail : nullptr;
    while (tail && tail->next) tail = tail->next;
    WalkNode *first = nullptr;
    u32 added = 0;
    while (added < LIST_ADD && j->list_at < r->file_count) {
        const SearchFileName &f = r->files[j->list_at];
        WalkFolder *folder = j->list_folder;
        if (!folder || !str_equal(folder->path, f.folder)) {
            WalkFolder *next = (WalkFolder *)os_alloc(sizeof(WalkFolder) + sizeof(u32));
            if (!next) break;
            *next = WalkFolder{};
            next->refs = 1;  // the job's, while files join it
            next->depth = 1;
            next->key = (u32 *)(next + 1);
            next->key[0] = j->list_runs++;
            next->path = f.folder;
            info_release(folder);
            j->list_folder = folder = next;
            j->list_run_index = 0;
        }
        WalkNode *n = node_new_locked(j);
        if (!n) break;
        j->list_at++;
        n->parent = folder;
        folder_refs_add(folder, 1);
        n->name = f.name;
        n->listed_size = FILE_SIZE_UNKNOWN;
        n->index = j->list_run_index++;
        n->kind = NODE_FILE;
        n->state = NODE_PENDING;
        if (tail) tail->next = n;
        else j->head = n;
        tail = n;
        n->pend_prev = j->pend_tail;
        if (j->pend_tail) j->pend_tail->pend_next = n;
        else j->pend_head = n;
        j->pend_tail = n;
        j->pending_count++;
        if (!first) first = n;
        added++;
    }
    if (tail) j->list_tail = tail;
    if (added) wake_workers_for_locked(j, added);
}

void list_end_locked(WalkJob *j) {
    info_release(j->list_folder);
    j->list_folder = nullptr;
}

// ---- Claims -------------------------------------------------------------

// The nodes in the list, and those the folders in listing are expected to
// add (mean: a listing's children so far, one for the first).
static u64 listing_mean_locked(const WalkJob *j) {
    return j->folders_listed ? j->listed_children / j->folders_listed + 1 : 1;
}
static u64 nodes_live_locked(const WalkJob *j) {
    return j->pending_count + j->in_progress + j->waiting_nodes + j->listings_now * listing_mean_locked(j);
}

// Whether a claim may take n now: the head always; another while the hits
// waiting for their turn are within their bound, and a folder only while
// what its listing would add keeps the nodes within theirs (a file adds
// none). Without it, every worker that found a folder first listed it, and
// 64 workers made 126,000 nodes (42 MB) on a tree of a thousand folders of
// a thousand files.
static bool room_for_locked(const WalkJob *j, const WalkNode *n) {
    if (on_head(j, n)) return true;
    if (j->waiting_bytes > WAITING_BYTES_MAX) return false;
    return n->kind != NODE_FOLDER || nodes_live_locked(j) + listing_mean_locked(j) <= j->nodes_max;
}

bool claimable_locked(const WalkJob *j) { return j->pend_head && room_for_locked(j, j->pend_head); }

// The first node nobody works on, or null (none, or the worker must wait
// for the results ahead to be committed).
static WalkNode *claim_locked(WalkJob *j) {
    WalkNode *n = j->pend_head;
    if (!n) return nullptr;
    if (!room_for_locked(j, n)) {
        room_blocked_locked(j, j->waiting_bytes > WAITING_BYTES_MAX);
        return nullptr;
    }
    pending_unlink_locked(j, n);
    n->state = NODE_CLAIMED;
    if (n->kind == NODE_FOLDER) j->listings_now++;
    return n;
}

// Claims up to CLAIM_BATCH nodes into batch: a part alone, a few sibling
// folders (their listings make the work that follows), or files next to
// each other in the walk's order, up to CLAIM_BYTES of them and this
// worker's share of the pending nodes (so that the last files go to
// several workers). Returns how many.
u32 claim_batch_locked(WalkJob *j, WalkNode **batch) {
    list_refill_locked(j);
    WalkNode *n = claim_locked(j);
    if (!n) return 0;
    batch[0] = n;
    u32 count = 1;
    if (n->kind == NODE_PART) return count;
    u32 sharers = j->workers <= j->processors || j->disk_seen ? j->workers : j->processors;
    u64 share = (j->pending_count + 1) / sharers;
    if (n->kind == NODE_FOLDER) {
        // Sibling folders not listed yet, while there is plenty to claim
        // meanwhile: their children join the list together.
        u32 want = share < (u64)CLAIM_FOLDERS ? (u32)share : (u32)CLAIM_FOLDERS;
        while (count < want) {
            WalkNode *next = batch[count - 1]->next;
            if (!next || next->state != NODE_PENDING || next->kind != NODE_FOLDER || next != j->pend_head) break;
            if (!claim_locked(j)) break;
            batch[count++] = next;
        }
        return count;
    }
    u32 want = share < (u64)CLAIM_BATCH ? (u32)share : (u32)CLAIM_BATCH;
    u64 most = CLAIM_BYTES;
    if (j->waiting_bytes > WAITING_BYTES_MAX / 32) {
        // Files with many hits make results several times their size:
        // while those waiting take a good part of their room, a batch is
        // at most half the run of pending files ahead, up to
        // CLAIM_BATCH_FULL, whatever their size.
        u32 run = 1;
        for (WalkNode *f = n->next; f && run < 2 * CLAIM_BATCH_FULL && f->state == NODE_PENDING && f->kind == NODE_FILE;
             f = f->next)
            run++;
        u32 half = (run + 1) / 2;
        if (half < want) want = half;
        if (want > CLAIM_BATCH_FULL) want = CLAIM_BATCH_FULL;
        most = ~(u64)0;
    }
    u64 bytes = n->listed_size == FILE_SIZE_UNKNOWN ? (u64)CLAIM_UNSIZED_BYTES : n->listed_size;
    // Pending nodes next to each other in the node list are next to each
    // other in the pending list too.
    while (count < want && bytes < most) {
        WalkNode *next = batch[count - 1]->next;
        if (!next || next->state != NODE_PENDING || next->kind != NODE_FILE || next != j->pend_head) break;
        if (!claim_locked(j)) break;
        batch[count++] = next;
        bytes += next->listed_size == FILE_SIZE_UNKNOWN ? (u64)CLAIM_UNSIZED_BYTES : next->listed_size;
    }
    return count;
}

u32 claim_head_locked(WalkJob *j, WalkNode **batch) {
    list_refill_locked(j);
    if (!j->head || j->pend_head != j->head) return 0;
    WalkNode *n = claim_locked(j);
    if (!n) return 0;
    batch[0] = n;
    return 1;
}

// Returns claimed nodes that were not started (consecutive files in the
// walk's order) to the pending ones.
void give_back_locked(WalkJob *j, WalkNode **nodes, u32 count) {
    for (u32 i = 0; i < count; i++) {
        nodes[i]->state = NODE_PENDING;
        if (nodes[i]->kind == NODE_FOLDER) j->listings_now--;
    }
    j->in_progress -= count;
    pending_add_run_locked(j, nodes[0], count);
    wake_workers_for_locked(j, count);
}

// Puts a listed folder's children (made by its worker, see make_children)
// after its node and in the pending list: only links change under the lock.
// Returns how many nodes it put there.
static u32 insert_children_locked(WalkJob *j, WalkNode *n, WalkFolder *info) {
    WalkNode *first = n->kids, *last = n->kids_last;
    u32 count = n->kids_count;
    n->kids = n->kids_last = nullptr;
    n->kids_count = 0;
    if (!first) return 0;
    folder_refs_add(info, count);
    last->next = n->next;
    n->next = first;
    // Before the first pending node that comes after them; pending nodes
    // before them are few (claims take the first ones).
    WalkNode *at = j->pend_head;
    while (at && order_before(at, first)) at = at->pend_next;
    first->pend_prev = at ? at->pend_prev : j->pend_tail;
    last->pend_next = at;
    if (first->pend_prev) first->pend_prev->pend_next = first;
    else j->pend_head = first;
    if (at) at->pend_prev = last;
    else j->pend_tail = last;
    j->pending_count += count;
    return count;
}

// Gives a listed folder's children that are not put in the list back to
// the worker's spare nodes.
static void drop_children_locked(WalkWorker *w, WalkNode *n) {
    if (!n->kids) return;
    if (!w->spare) w->spare_last = n->kids_last;
    n->kids_last->next = w->spare;
    w->spare = n->kids;
    w->spare_count += n->kids_count;
    n->kids = n->kids_last = nullptr;
    n->kids_count = 0;
}

// The worker's new node chunks join the job's (freed with it), and its
// spare nodes go back to the job's free ones: kept, a new chunk's rest
// after each listing stayed unused on every worker.
void worker_nodes_locked(WalkJob *j, WalkWorker *w) {
    while (w->new_chunks) {
        WalkNodeChunk *c = w->new_chunks;
        w->new_chunks = c->next;
        c->next = j->chunks;
        j->chunks = c;
    }
    if (w->spare) free_run_push_locked(j, w->spare, w->spare_last, (u32)w->spare_count);
    w->spare = w->spare_last = nullptr;
    w->spare_count = 0;
}

void done_locked(WalkJob *j, WalkNode *n) {
    j->waiting_bytes += hit_list_bytes(&n->hits) + n->rendered.cap + n->chunks_delta;
    n->chunk_bytes += n->chunks_delta;
    n->chunks_delta = 0;
    if (j->waiting_bytes > j->waiting_bytes_peak) j->waiting_bytes_peak = j->waiting_bytes;
    n->searched_done = n->outcome == FILE_SEARCHED;
    n->state = NODE_DONE;
    if (++j->waiting_nodes > j->waiting_nodes_peak) j->waiting_nodes_peak = j->waiting_nodes;
    j->in_progress--;
    if (on_head(j, n) || j->in_progress == 0) wake_committer_locked(j);
}

// Ends a node's work; a piece of a file in parts is only scanned, and the
// pieces that this makes ready to number are returned (see
// take_numbered_locked).
WalkNode *finish_node_locked(WalkJob *j, WalkWorker *w, WalkNode *n) {
    if (is_piece(n)) {
        n->scanned = true;
        j->in_progress--;
        // A stopped search ends once nothing is in progress.
        if (j->in_progress == 0) wake_committer_locked(j);
        return take_numbered_locked(j, n->kind == NODE_PART ? n->whole : n);
    }
    if (n->walk_stopped && !j->stop) {
        // The walk's decision ends the search as the cancel flag does.
        j->stop = true;
        j->cancel_seen = true;
        wake_workers_locked(j);
        wake_committer_locked(j);
    }
    u64 new_nodes = 0;
    if (n->kind == NODE_FOLDER) j->listings_now--;
    if (n->kind == NODE_FOLDER && n->self) {
        j->folders_listed++;
        j->listed_children += n->kids_count;
        if (n->parent != &root_parent_info) {
            n->self->up = n->parent;
            folder_refs_add(n->parent, 1);
        }
        n->repeated = known_repeat_locked(j, n);
        if (!n->voided && !n->repeated && !j->stop) {
            u64 t = profile_now(j);
            new_nodes = insert_children_locked(j, n, n->self);
            if (profiling(j)) {
                w->spent.hold_insert += os_now_ticks() - t;
                w->spent.inserted += new_nodes;
            }
        }
    }
    if (n->kind == NODE_FOLDER) {
        drop_children_locked(w, n);
        worker_nodes_locked(j, w);
    }
    if (new_nodes) wake_workers_for_locked(j, new_nodes);
    done_locked(j, n);
    return nullptr;
}

// ---- Commit -------------------------------------------------------------

// Marks everything below a folder's node (the nodes after it with a greater
// depth: its subtree is contiguous in the walk's order) as leaving nothing.
static void void_subtree_locked(WalkJob *j, WalkNode *from, u32 depth) {
    for (WalkNode *n = from; n && node_depth(n) > depth; n = n->next) {
        n->voided = true;
        // Pieces are claimed in order, so a pending one has only pending
        // pieces after it: none waits for it to be numbered.
        if (n->state == NODE_PENDING) {
            pending_drop_locked(j, n);
            n->state = NODE_DONE;
            if (++j->waiting_nodes > j->waiting_nodes_peak) j->waiting_nodes_peak = j->waiting_nodes;
        }
    }
}

// Frees what a committed node holds, outside the lock, and links it to the
// chain [*first, *last] of nodes for the free list; returns the bytes it
// took off the waiting ones.
static u64 release_node(WalkNode *n, WalkNode **first, WalkNode **last) {
    u64 bytes = hit_list_bytes(&n->hits) + n->rendered.cap;
    for (HitChunk *c = n->chunks; c;) {
        HitChunk *next = c->next;
        bytes += c->counted;
        hit_list_free(&c->hits);
        os_free(c->rendered.data);
        os_free(c);
        c = next;
    }
    hit_list_free(&n->hits);
    os_free(n->rendered.data);
    info_release(n->parent);
    info_release(n->self);
    n->next = nullptr;
    if (*last) (*last)->next = n;
    else *first = n;
    *last = n;
    return bytes;
}

// A committed node and the parts that left the list with it.
static u64 release_with_parts(WalkNode *n, WalkNode **first, WalkNode **last) {
    WalkNode *p = n->next;
    u64 bytes = 0;
    for (u32 k = 0; k < n->parts; k++) {
        WalkNode *next = p->next;
        bytes += release_node(p, first, last);
        p = next;
    }
    return bytes + release_node(n, first, last);
}

// The sink's part of the search starts with its first call (see
// room_blocked_locked).
static void sink_starts_locked(WalkJob *j) {
    if (j->sink_started) return;
    j->sink_started = true;
    j->filled_at = j->sink_started_at = os_now_ticks();
    j->filled_waited = j->commit_waited;
    j->filled_sunk = j->sink_spent;
}

// The head file, still read, has handed hits on: they go to the sink now,
// piece by piece in order as far as the pieces are read, so a file full of
// hits never waits whole; the lock is left while the sink has them. True
// when it sent some.
static bool stream_head_relocking(WalkJob *j) {
    WalkNode *n = j->head;
    if (!n || n->kind != NODE_FILE) return false;
    WalkNode *end = after_parts(n);
    WalkNode *p = n->streaming ? n->streaming : n;
    if (!n->opened) {
        bool any = false;
        for (WalkNode *q = p; q != end && !any; q = q->next) any = q->chunks != nullptr;
        if (!any) return false;
    }
    bool sent = false;
    while (p != end && !j->stop) {
        // A part a worker numbers and renders, chunks and all, is left to
        // it until it is done.
        if (p->kind == NODE_PART && p->taken && !p->searched_done) break;
        HitChunk *list = p->chunks;
        p->chunks = p->chunks_last = nullptr;
        bool whole = p->searched_done;
        if (!list && !whole) break;
        u64 base = p == n ? 0 : n->streaming_base;
        bool send = !n->voided;
        sink_starts_locked(j);
        os_lock_leave(&j->lock);
        u64 t = os_now_ticks();
        if (send) {
            for (HitChunk *c = list; c && !cancelled(j); c = c->next) deliver_chunk(j, n, base, c);
            // Its own hits are numbered already.
            if (whole && !cancelled(j)) deliver_own(j, n, p);
        }
        u64 sunk = os_now_ticks() - t;
        if (profiling(j)) j->sink_ticks += sunk;
        os_lock_enter(&j->lock);
        j->sink_spent += sunk;
        chunks_free_locked(j, p, list);
        sent = true;
        if (j->summary.stopped_at_limit || j->summary.stopped_by_sink) j->stop = true;
        if (!whole) break;
        // Sent whole: what it holds goes now.
        p->sent_own = true;
        j->waiting_bytes -= hit_list_bytes(&p->hits) + p->rendered.cap;
        hit_list_free(&p->hits);
        os_free(p->rendered.data);
        p->rendered = RenderedBytes{};
        n->streaming_base += p->lines;
        p = p->next;
        n->streaming = p;
        if (p != end) std::atomic_ref<u64>(p->known_base).store(n->streaming_base + 1, std::memory_order_release);
    }
    if (sent) wake_workers_locked(j);
    return sent;
}

// The lock is left while the sink has each batch and while the batch's
// memory is freed.
void commit_relocking(WalkJob *j) {
    if (j->committing) return;
    j->committing = true;
    // The lock's hold by the commit: all of it but the sink's time, the
    // batches' release and taking the lock again after them.
    u64 since = profile_now(j), sink_before = j->sink_ticks, unlocked = 0;
    for (;;) {
        WalkNode *batch[COMMIT_BATCH];
        u32 count = 0;
        while (count < COMMIT_BATCH && !j->stop && j->head && j->head->state == NODE_DONE) {
            WalkNode *n = j->head;
            WalkNode *after = after_parts(n);
            // A file leaves with all its parts, once every one is done.
            bool parts_done = true;
            for (WalkNode *p = n->next; p != after; p = p->next) parts_done = parts_done && p->state == NODE_DONE;
            if (!parts_done) break;
            j->head = after;
            j->waiting_nodes -= 1 + n->parts;
            // The one-thread walk's rule, applied in its order: a folder
            // met again through another path is not searched again.
            if (n->kind == NODE_FOLDER && !n->voided && n->self && n->self->identity.known &&
                (n->repeated ||
                 pair_set_add(&j->visited, n->self->identity.volume, n->self->identity.index) == PAIR_PRESENT)) {
                n->voided = true;
                j->summary.folders_repeated++;
                void_subtree_locked(j, j->head, node_depth(n));
            }
            batch[count++] = n;
        }
        if (!count && stream_head_relocking(j)) continue;
        if (!count) break;
        sink_starts_locked(j);
        os_lock_leave(&j->lock);
        u64 t = os_now_ticks();
        bool emitted = deliver_batch(j, batch, count);
        u64 sunk = os_now_ticks() - t;
        if (profiling(j)) j->sink_ticks += sunk;
        j->commit_rounds++;
        j->committed += count;
        // The batch's memory is freed before the lock is taken again: no
        // other thread refers to a committed node.
        WalkNode *first = nullptr, *last = nullptr;
        u64 freed = 0, release_t = profile_now(j);
        u32 released = 0;
        for (u32 i = 0; i < count; i++) {
            released += 1 + batch[i]->parts;
            freed += release_with_parts(batch[i], &first, &last);
        }
        profile_add(j, &unlocked, release_t);
        release_t = profile_now(j);
        os_lock_enter(&j->lock);
        profile_add(j, &unlocked, release_t);
        j->sink_spent += sunk;
        j->waiting_bytes -= freed;
        if (j->summary.hits) j->hits_committed = true;
        if (last) free_run_push_locked(j, first, last, released);
        if (j->summary.stopped_at_limit || j->summary.stopped_by_sink) j->stop = true;
        if (!emitted && !j->stop) {
            j->stop = true;
            j->cancel_seen = true;
        }
        // Workers held back for room are woken once half of it is free (or
        // when the head waits for one), not after every batch: waking them
        // all only to find the bound still reached costs the committer more
        // than the commits.
        // The committer caught up on workers held back: all of them claim
        // again (what is left may be the walk's last files, which they
        // read together).
        while (j->claim_limit < j->workers && !j->stop && j->waiting_bytes < WAITING_BYTES_MAX / 4)
            raise_claim_limit_locked(j);
        bool room = j->waiting_bytes <= WAITING_BYTES_MAX / 2 && nodes_live_locked(j) <= j->nodes_max / 4 * 3;
        if (j->stop || !j->room_blocked || room || head_needs_work_locked(j)) {
            j->room_blocked = false;
            wake_workers_locked(j);
        }
    }
    if (profiling(j)) j->commit_hold_ticks += os_now_ticks() - since - (j->sink_ticks - sink_before) - unlocked;
    j->committing = false;
}


// True when stream_head_relocking would hand hits on now.
static bool head_streams_locked(const WalkJob *j) {
    WalkNode *n = j->head;
    if (n->kind != NODE_FILE) return false;
    WalkNode *end = after_parts(n);
    WalkNode *p = n->streaming ? n->streaming : n;
    bool any = n->opened;
    for (WalkNode *q = p; q != end && !any; q = q->next) any = q->chunks != nullptr;
    if (!any || p == end) return false;
    if (p->kind == NODE_PART && p->taken && !p->searched_done) return false;
    return p->chunks || p->searched_done;
}

bool commit_ready_locked(WalkJob *j) {
    if (j->committing) return false;
    if (j->stop || !j->head) return j->in_progress == 0;
    WalkNode *end = after_parts(j->head);
    bool done = true;
    for (WalkNode *p = j->head; p != end; p = p->next) done = done && p->state == NODE_DONE;
    return done || head_streams_locked(j);
}

void count_timed_wait_locked(WalkJob *j, bool committer, bool woken, bool ready) {
    if (woken) return;
    if (committer) {
        j->commit_waits_timed_out++;
        j->commit_waits_late += ready;
    } else {
        j->worker_waits_timed_out++;
        j->worker_waits_late += ready;
    }
}

// Is n the first piece of the head file not scanned yet: the one whose
// reading the commit waits for, which must never wait itself.
static bool holds_up_head_locked(const WalkJob *j, const WalkNode *n) {
    const WalkNode *file = n->kind == NODE_PART ? n->whole : n;
    if (file != j->head) return false;
    for (const WalkNode *p = file; p != n; p = p->next)
        if (!p->scanned) return false;
    return true;
}

// Whether the worker handing on hits of n waits: the head's reader while
// the committer has not drained what it handed on ahead, any other while
// the results waiting for their turn are over their bound.
static bool must_wait_for_room_locked(const WalkJob *j, const WalkNode *n) {
    if (holds_up_head_locked(j, n)) return n->chunk_bytes > CHUNKS_AHEAD_MAX;
    return j->waiting_bytes > WAITING_BYTES_MAX;
}

bool hand_on_hits(void *context, HitList *hits) {
    SplitContext *c = (SplitContext *)context;
    WalkJob *j = c->job;
    WalkNode *n = c->node;
    HitChunk *chunk = (HitChunk *)os_alloc(sizeof(HitChunk));
    if (!chunk) return true;  // the hits stay with the list
    hit_list_finish(hits);
    *chunk = HitChunk{nullptr, *hits, RenderedBytes{}, false, hits->count, 0};
    *hits = HitList{};
    // A file's first piece has its lines' numbers as they are found: its
    // hits are rendered here, outside the lock, and the committer only
    // hands bytes on.
    // A later part has them once the stream reaches it.
    u64 known = n->kind == NODE_FILE ? 1 : std::atomic_ref<u64>(n->known_base).load(std::memory_order_acquire);
    if (known) {
        for (u64 i = 0; known > 1 && i < chunk->hits.count; i++) chunk->hits.items[i].line += known - 1;
        chunk->numbered = true;
        if (c->render_here) render_chunk(j, n, chunk);
    }
    u64 bytes = hit_list_bytes(&chunk->hits) + chunk->rendered.cap;
    chunk->counted = bytes;
    job_lock(j, c->worker);
    if (n->chunks_last) n->chunks_last->next = chunk;
    else n->chunks = chunk;
    n->chunks_last = chunk;
    c->render_here = !j->commit_waiting;
    n->chunk_bytes += bytes;
    j->waiting_bytes += bytes;
    if (j->waiting_bytes > j->waiting_bytes_peak) j->waiting_bytes_peak = j->waiting_bytes;
    // What the worker finished before this file must be committable, or the
    // commit would never reach it.
    hand_on_finished_relocking(j, c->worker);
    if (c->worker->commits) {
        // Alone, or reading the head for want of a helper on it, the
        // worker is the committer too: nobody else drains what it hands on.
        commit_relocking(j);
    } else {
        wake_committer_locked(j);
        while (!j->stop && !n->voided && !cancelled(j) && must_wait_for_room_locked(j, n)) {
            room_blocked_locked(j, true);
            j->work_waiting++;
            u64 t = profile_now(j), wakes = j->work_wakes;
            bool woken = os_cond_wait_ms(&j->work_cond, &j->lock, WAIT_MS) || j->work_wakes != wakes;
            profile_add(j, &c->worker->spent.room, t);
            j->work_waiting--;
            count_timed_wait_locked(j, false, woken, !must_wait_for_room_locked(j, n));
        }
    }
    bool go_on = !j->stop && !n->voided;
    os_lock_leave(&j->lock);
    return go_on;
}
