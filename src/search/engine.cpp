// The parallel walk. Every folder and every file is a node of one list kept
// in the one-thread walk's order (a folder, then its files in listing order,
// then its subfolders, each whole). Listing a folder puts its children right
// after it, so the list stays in that order however the work is spread.
// Workers take the first node nobody works on; the thread that runs the
// search commits every finished node at the list's head to the sink, so
// results leave in order, each as soon as everything before it has.
#include "search/engine.h"

#include "core/arena.h"
#include "core/text.h"
#include "search/file_scan.h"
#include "search/ignore_rules.h"

namespace {

// A listed folder: its path, its place in the walk's order and its identity.
// One heap block with the path and the names of its entries after it; freed
// when neither its node nor any child node refers to it.
struct FolderInfo {
    u32 refs;
    u32 depth;  // length of key; the root's parent has 0
    u32 *key;   // the folder's child index at each level from the root
    Str path;   // ends with one slash
    FolderIdentity identity;
    const IgnoreFolder *rules;  // the ignore records in force for its entries
};

// A part is a later piece of a large file, right after the file's node (the
// first piece) in the list; they are committed together.
enum NodeKind : u8 { NODE_FILE, NODE_FOLDER, NODE_PART };
enum NodeState : u8 { NODE_PENDING, NODE_CLAIMED, NODE_DONE };

struct Node {
    Node *next;
    FolderInfo *parent;
    Str name;          // in the parent's block
    u64 listed_size;   // FILE_SIZE_UNKNOWN when the listing did not size it
    u32 index;         // among the parent's children
    u8 kind, state, outcome;
    bool voided;       // under a folder that is not searched: leaves nothing
    FolderInfo *self;  // a listed folder
    HitList hits;
    RenderedBytes rendered;  // the sink's bytes for the hits, when it renders
    // A file searched in pieces: the file's node counts its parts; each part
    // knows its file, its number (from 1) and its range (see FilePart).
    u32 parts;
    u32 part;
    Node *whole;
    u64 part_start, part_stop;
    u64 lines;         // a searched piece's line feeds
    u64 lines_before;  // the line feeds of the pieces before it
    // A piece is scanned first; once every piece before it is scanned too,
    // one worker takes it, numbers its lines and renders its hits; only
    // then is it done.
    bool scanned, taken;
    Node *taken_next;
};

enum {
    NODE_CHUNK = 1024,
    COMMIT_BATCH = 64,
    // Files a worker claims at once: one lock round for several small
    // files instead of one each, which fifteen workers otherwise spend
    // most of their time contending for.
    CLAIM_BATCH = 8,
    // A batch that has taken this long (microseconds) ends early: its
    // finished files are handed on and the rest given back.
    CLAIM_FLUSH_US = 1000,
    // A file whose opening and first read take this long (microseconds),
    // and one more for every DISK_BYTES_PER_US bytes read, was most likely
    // read from the disk (a small file: a few from memory, 170 from this
    // kind of disk; a block of 1 MiB: 100-500 against 4800). The worker then
    // asks the disk for the rest of its batch, and for its next batches at
    // once, so that many reads are on their way instead of one per worker.
    // The file's scan and rendering do not count: a file with many hits is
    // slow from memory too.
    DISK_FILE_US = 100,
    DISK_BYTES_PER_US = 1024,
    WAIT_MS = 5,
};
// Finished results waiting for their turn, at most; past either bound a
// worker waits instead of going further ahead (the head's worker never
// waits, so the wait always ends).
enum : u64 {
    WAITING_BYTES_MAX = 64 << 20,
    WAITING_NODES_MAX = 50000,
};

struct NodeChunk {
    NodeChunk *next;
    Node nodes[NODE_CHUNK];
};

// Folders searched so far, by identity: the committer's alone.
struct VisitedSet {
    u64 *slots;  // pairs of volume and index; index ~0 marks a free slot
    u64 cap, count;
};

struct Job {
    OsLock lock;
    OsCond work_cond;    // workers wait here for work, or for room ahead
    OsCond commit_cond;  // the committer waits here for the head to finish
    const SearchRequest *request;
    SearchSink sink;
    u32 workers;
    Node *head;
    Node *cursor;  // no pending node lies before it
    u32 in_progress;
    u32 work_waiting, commit_waiting;
    bool room_blocked;  // a worker found the results ahead over their bound
    bool committing;
    bool stop;      // cancelled or at the hit limit: nothing more is done
    bool finished;
    u64 waiting_bytes;
    u64 waiting_nodes;
    Node *free_nodes;
    NodeChunk *chunks;
    // The committer's alone (one commits at a time, under committing).
    VisitedSet visited;
    SearchSummary summary;
    // The pool's bookkeeping, under pool_lock.
    Job *next_job;
    u32 wanted, joined;
};

// A worker's own memory, kept from search to search.
struct Worker {
    ReadBuffer read;
    char *path;
    u64 path_cap;
    // One listing's entries: name offsets into names, then sizes and kinds.
    struct Entry {
        u64 name_at, name_len, size;
        bool is_folder;
    } *entries;
    u64 entry_count, entry_cap;
    char *names;
    u64 names_len, names_cap;
    // The ignore records this worker made for the folders it listed: read
    // by every worker until the search ends, reset after it.
    Arena rules;
    // A file of its last batch took long: files come from the disk.
    bool from_disk;
};

// Parent of a folder root: depth 0, an empty key and an empty path.
FolderInfo root_parent_info = {0, 0, nullptr, Str{0, ""}, FolderIdentity{}, nullptr};

}  // namespace

bool walk_entry_wanted(const SearchRequest *request, const IgnoreFolder *rules, Str folder, Str name, bool is_folder) {
    return !request->respect_ignore || !ignore_skip_entry(rules, folder, name, is_folder);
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

// ---- Small helpers ------------------------------------------------------

static bool cancelled(const Job *j) { return j->request->cancel && j->request->cancel->load(std::memory_order_relaxed); }

static u32 node_depth(const Node *n) { return n->parent->depth + 1; }

// True when a comes before b in the walk's order: compares the child
// indices from the root (an ancestor before its descendants).
static bool order_before(const Node *a, const Node *b) {
    u32 pa = a->parent->depth, pb = b->parent->depth;
    for (u32 i = 0; i <= pa && i <= pb; i++) {
        u32 ka = i < pa ? a->parent->key[i] : a->index;
        u32 kb = i < pb ? b->parent->key[i] : b->index;
        if (ka != kb) return ka < kb;
    }
    if (pa != pb) return pa < pb;
    return a->part < b->part;
}

static void info_release(FolderInfo *info) {
    if (!info || info == &root_parent_info) return;
    if (--info->refs == 0) os_free(info);
}

static u64 hash_pair(u64 a, u64 b) {
    u64 h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6));
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
}

// Adds an identity; false when it was there already.
static bool visited_add(VisitedSet *s, u64 volume, u64 index) {
    if ((s->count + 1) * 2 > s->cap) {
        u64 cap = s->cap ? s->cap * 2 : 1024;
        u64 *slots = (u64 *)os_alloc(cap * 2 * sizeof(u64));
        if (!slots) return true;  // no memory: searched again rather than lost
        for (u64 i = 0; i < cap; i++) slots[i * 2 + 1] = ~(u64)0;
        for (u64 i = 0; i < s->cap; i++) {
            if (s->slots[i * 2 + 1] == ~(u64)0) continue;
            u64 at = hash_pair(s->slots[i * 2], s->slots[i * 2 + 1]) & (cap - 1);
            while (slots[at * 2 + 1] != ~(u64)0) at = (at + 1) & (cap - 1);
            slots[at * 2] = s->slots[i * 2];
            slots[at * 2 + 1] = s->slots[i * 2 + 1];
        }
        os_free(s->slots);
        s->slots = slots;
        s->cap = cap;
    }
    u64 at = hash_pair(volume, index) & (s->cap - 1);
    while (s->slots[at * 2 + 1] != ~(u64)0) {
        if (s->slots[at * 2] == volume && s->slots[at * 2 + 1] == index) return false;
        at = (at + 1) & (s->cap - 1);
    }
    s->slots[at * 2] = volume;
    s->slots[at * 2 + 1] = index;
    s->count++;
    return true;
}

// ---- Nodes --------------------------------------------------------------

static Node *node_new_locked(Job *j) {
    if (!j->free_nodes) {
        NodeChunk *c = (NodeChunk *)os_alloc(sizeof(NodeChunk));
        if (!c) return nullptr;
        c->next = j->chunks;
        j->chunks = c;
        for (u32 i = 0; i < NODE_CHUNK; i++) {
            c->nodes[i].next = j->free_nodes;
            j->free_nodes = &c->nodes[i];
        }
    }
    Node *n = j->free_nodes;
    j->free_nodes = n->next;
    *n = Node{};
    return n;
}

static void node_free_locked(Job *j, Node *n) {
    j->waiting_bytes -= hit_list_bytes(&n->hits) + n->rendered.cap;
    hit_list_free(&n->hits);
    os_free(n->rendered.data);
    info_release(n->parent);
    info_release(n->self);
    n->next = j->free_nodes;
    j->free_nodes = n;
}

static void wake_workers_locked(Job *j) {
    if (j->work_waiting) os_cond_broadcast(&j->work_cond);
}

// Wakes as many waiting workers as there are new nodes to claim, rather than
// all of them: fifteen workers woken for a folder of three files mostly find
// nothing left and queue up on the lock. A worker not woken still looks
// again when its wait times out.
static void wake_workers_for_locked(Job *j, u64 nodes) {
    if (nodes >= j->work_waiting) {
        wake_workers_locked(j);
        return;
    }
    for (u64 i = 0; i < nodes; i++) os_cond_signal(&j->work_cond);
}

static void wake_committer_locked(Job *j) {
    if (j->commit_waiting) os_cond_broadcast(&j->commit_cond);
}

// The node after a file's last part (after the file itself when it has none).
static Node *after_parts(Node *n) {
    Node *last = n;
    for (u32 k = 0; k < n->parts; k++) last = last->next;
    return last->next;
}

// True when the head, or one of its parts, waits for a worker: the
// committer can go no further until it is done.
static bool head_needs_work_locked(const Job *j) {
    if (!j->head) return false;
    Node *end = after_parts(j->head);
    for (Node *n = j->head; n != end; n = n->next)
        if (n->state == NODE_PENDING) return true;
    return false;
}

// The head itself or one of its parts: work that never waits for room.
static bool on_head(const Job *j, const Node *n) {
    return n == j->head || (n->kind == NODE_PART && n->whole == j->head);
}

// ---- Work ---------------------------------------------------------------

// The first node nobody works on, or null (none, or the worker must wait
// for the results ahead to be committed).
static Node *claim_locked(Job *j) {
    Node *n = j->cursor;
    while (n && n->state != NODE_PENDING) n = n->next;
    j->cursor = n;
    if (!n) return nullptr;
    if (!on_head(j, n) && (j->waiting_bytes > WAITING_BYTES_MAX || j->waiting_nodes > WAITING_NODES_MAX)) {
        j->room_blocked = true;
        return nullptr;
    }
    n->state = NODE_CLAIMED;
    j->cursor = n->next;
    return n;
}

// Claims up to CLAIM_BATCH nodes into batch: a folder alone (its listing
// makes the work that follows), or files that are next to each other in
// the walk's order. Returns how many.
static u32 claim_batch_locked(Job *j, Node **batch) {
    Node *n = claim_locked(j);
    if (!n) return 0;
    batch[0] = n;
    u32 count = 1;
    if (n->kind != NODE_FILE) return count;
    // At most half of the run of pending files ahead, so that the last few
    // files of a folder (perhaps large ones) go to several workers.
    u32 run = 1;
    for (Node *f = j->cursor; f && run < 2 * CLAIM_BATCH && f->state == NODE_PENDING && f->kind == NODE_FILE; f = f->next)
        run++;
    u32 half = run / 2;
    u32 want = half < (u32)CLAIM_BATCH ? half : (u32)CLAIM_BATCH;
    while (count < want) {
        Node *next = j->cursor;
        if (!next || next->state != NODE_PENDING || next->kind != NODE_FILE) break;
        if (!claim_locked(j)) break;
        batch[count++] = next;
    }
    return count;
}

// Returns claimed nodes that were not started (consecutive files in the
// walk's order) to the pending ones.
static void give_back_locked(Job *j, Node **nodes, u32 count) {
    for (u32 i = 0; i < count; i++) nodes[i]->state = NODE_PENDING;
    j->in_progress -= count;
    if (!j->cursor || order_before(nodes[0], j->cursor)) j->cursor = nodes[0];
    wake_workers_for_locked(j, count);
}

// The path of a node's file or folder in the worker's scratch.
static Str node_path(Worker *w, const Node *n, bool folder) {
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
    Worker *worker;
    Job *job;
    u64 seen;
    const IgnoreFolder *rules;
};
}  // namespace

static bool listing_entry(void *context, Str folder, Str name, u64 size, bool is_folder) {
    ListingContext *c = (ListingContext *)context;
    Worker *w = c->worker;
    if ((++c->seen & 255) == 0 && cancelled(c->job)) return false;
    if (!walk_entry_wanted(c->job->request, c->rules, folder, name, is_folder)) return true;
    if (!heap_grow((void **)&w->entries, &w->entry_cap, w->entry_count + 1, sizeof(Worker::Entry), 64)) return true;
    if (!heap_grow((void **)&w->names, &w->names_cap, w->names_len + name.len + 1, 1, 64)) return true;
    memcpy(w->names + w->names_len, name.data, name.len);
    w->names[w->names_len + name.len] = 0;
    w->entries[w->entry_count++] = Worker::Entry{w->names_len, name.len, is_folder ? 0 : size, is_folder};
    w->names_len += name.len + 1;
    return true;
}

// Lists a folder node into a new FolderInfo (null when it cannot be listed
// or memory ran out); its entries stay in the worker's scratch.
static FolderInfo *list_folder_node(Job *j, Worker *w, Node *n) {
    w->entry_count = 0;
    w->names_len = 0;
    Str path = node_path(w, n, true);
    if (!path.data) return nullptr;
    FolderIdentity identity{};
    // The search's root is listed whatever it lies on; below it, pseudo file
    // systems are left out.
    bool is_root = n->parent == &root_parent_info;
    const IgnoreFolder *rules = n->parent->rules;
    if (j->request->respect_ignore) {
        // An arena of address space only; pages come as rule files need them.
        if (!w->rules.base) arena_init(&w->rules, (u64)256 << 20, 64 << 10);
        rules = is_root ? ignore_walk_root(&w->rules, path) : ignore_enter_folder(&w->rules, rules, path);
    }
    ListingContext c{w, j, 0, rules};
    os_list_folder_identified(path, !is_root, is_root ? nullptr : &n->parent->identity, &identity,
                              FolderEntryCallback{listing_entry, &c});
    u32 depth = n->parent->depth + 1;
    u64 bytes = sizeof(FolderInfo) + depth * sizeof(u32) + path.len + 1 + w->names_len;
    FolderInfo *info = (FolderInfo *)os_alloc(bytes);
    if (!info) return nullptr;
    info->refs = 1;  // the folder's node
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
    return info;
}

// Puts a listed folder's children after its node: files first, then
// subfolders, each in listing order.
// Returns how many nodes it put there.
static u32 insert_children_locked(Job *j, Worker *w, Node *n, FolderInfo *info) {
    const char *names = info->path.data + info->path.len + 1;
    Node *first = nullptr, *last = nullptr;
    u32 index = 0;
    for (int pass = 0; pass < 2; pass++) {
        for (u64 i = 0; i < w->entry_count; i++) {
            const Worker::Entry &e = w->entries[i];
            if (e.is_folder != (pass == 1)) continue;
            Node *c = node_new_locked(j);
            if (!c) continue;
            c->parent = info;
            info->refs++;
            c->name = Str{e.name_len, names + e.name_at};
            c->listed_size = e.size;
            c->index = index++;
            c->kind = e.is_folder ? NODE_FOLDER : NODE_FILE;
            c->state = NODE_PENDING;
            if (last) last->next = c;
            else first = c;
            last = c;
        }
    }
    if (!first) return 0;
    last->next = n->next;
    n->next = first;
    // Every claimed node lies before the cursor or the cursor moved back
    // before it; the children go first when they come before the cursor.
    if (!j->cursor || order_before(n, j->cursor)) j->cursor = first;
    return index;
}

// ---- Commit -------------------------------------------------------------

// Marks everything below a folder's node (the nodes after it with a greater
// depth: its subtree is contiguous in the walk's order) as leaving nothing.
static void void_subtree_locked(Job *j, Node *from, u32 depth) {
    for (Node *n = from; n && node_depth(n) > depth; n = n->next) {
        n->voided = true;
        // Pieces are claimed in order, so a pending one has only pending
        // pieces after it: none waits for it to be numbered.
        if (n->state == NODE_PENDING) {
            n->state = NODE_DONE;
            j->waiting_nodes++;
        }
    }
}

static void emit(Job *j, Node **batch, u32 count) {
    SearchSummary *s = &j->summary;
    const SearchRequest *r = j->request;
    for (u32 i = 0; i < count; i++) {
        Node *n = batch[i];
        if (n->kind != NODE_FILE || n->voided || s->stopped_at_limit) continue;
        // A file in parts: the first piece not searched decides the outcome,
        // and the hits are all pieces' together. Rendered when every piece
        // with hits was.
        u8 outcome = FILE_SEARCHED;
        u64 found = 0;
        bool rendered = j->sink.rendered != nullptr;
        Node *end = after_parts(n);
        for (Node *p = n; p != end; p = p->next) {
            if (outcome == FILE_SEARCHED) outcome = p->outcome;
            found += p->hits.count;
            rendered = rendered && (p->rendered.len || !p->hits.count);
        }
        u64 hit_count = found;
        // Stopped only by a hit past the limit: a search whose hits end
        // exactly at it is complete.
        bool cut = outcome == FILE_SEARCHED && r->max_hits && s->hits + found > r->max_hits;
        if (cut) hit_count = r->max_hits - s->hits;
        bool as_rendered = found && !cut && rendered;
        if (outcome == FILE_SEARCHED) {
            if (cut) s->stopped_at_limit = true;
            s->files_searched++;
            if (hit_count) s->files_with_hits++;
            s->hits += hit_count;
            if (as_rendered) {
                for (Node *p = n; p != end; p = p->next)
                    if (p->rendered.len) j->sink.rendered(j->sink.context, Str{p->rendered.len, p->rendered.data});
            } else {
                // Each piece's hits as they are (a file not in parts is one
                // piece), up to the limit's cut: the first through file, the
                // rest of a file in parts through more.
                u64 left = hit_count;
                for (Node *p = n; p != end; p = p->next) {
                    u64 take = p->hits.count < left ? p->hits.count : left;
                    left -= take;
                    if (p == n && j->sink.file) j->sink.file(j->sink.context, n->parent->path, n->name, p->hits.items, take);
                    else if (p != n && take) j->sink.more(j->sink.context, n->parent->path, n->name, p->hits.items, take);
                }
            }
        } else if (outcome == FILE_TOO_LARGE || outcome == FILE_UNREADABLE) {
            if (outcome == FILE_TOO_LARGE) s->files_skipped_size++;
            else s->files_unreadable++;
            if (j->sink.skipped) j->sink.skipped(j->sink.context, n->parent->path, n->name, (SearchSkip)outcome);
        }
    }
}

// Frees a committed node and the parts that left the list with it.
static void free_with_parts_locked(Job *j, Node *n) {
    Node *p = n->next;
    for (u32 k = 0; k < n->parts; k++) {
        Node *next = p->next;
        node_free_locked(j, p);
        p = next;
    }
    node_free_locked(j, n);
}

// Commits the finished nodes at the head, in order; one worker at a time.
static void commit_locked(Job *j) {
    if (j->committing) return;
    j->committing = true;
    for (;;) {
        Node *batch[COMMIT_BATCH];
        u32 count = 0;
        while (count < COMMIT_BATCH && !j->stop && j->head && j->head->state == NODE_DONE) {
            Node *n = j->head;
            Node *after = after_parts(n);
            // A file leaves with all its parts, once every one is done.
            bool parts_done = true;
            for (Node *p = n->next; p != after; p = p->next) parts_done = parts_done && p->state == NODE_DONE;
            if (!parts_done) break;
            for (Node *p = n; p != after; p = p->next)
                if (j->cursor == p) j->cursor = after;
            j->head = after;
            j->waiting_nodes -= 1 + n->parts;
            // The one-thread walk's rule, applied in its order: a folder
            // met again through another path is not searched again.
            if (n->kind == NODE_FOLDER && !n->voided && n->self && n->self->identity.known &&
                !visited_add(&j->visited, n->self->identity.volume, n->self->identity.index)) {
                n->voided = true;
                j->summary.folders_repeated++;
                void_subtree_locked(j, j->head, node_depth(n));
            }
            batch[count++] = n;
        }
        if (!count) break;
        os_lock_leave(&j->lock);
        emit(j, batch, count);
        os_lock_enter(&j->lock);
        for (u32 i = 0; i < count; i++) free_with_parts_locked(j, batch[i]);
        if (j->summary.stopped_at_limit) j->stop = true;
        // Workers held back for room are woken once half of it is free (or
        // when the head waits for one), not after every batch: waking them
        // all only to find the bound still reached costs the committer more
        // than the commits.
        bool room = j->waiting_bytes <= WAITING_BYTES_MAX / 2 && j->waiting_nodes <= WAITING_NODES_MAX / 2;
        if (j->stop || !j->room_blocked || room || head_needs_work_locked(j)) {
            j->room_blocked = false;
            wake_workers_locked(j);
        }
    }
    j->committing = false;
}

// ---- Workers ------------------------------------------------------------

namespace {
struct SplitContext {
    Job *job;
    Node *node;
};
}  // namespace

// Called by the worker reading a file's first block once the file proves
// large: puts nodes for its later parts after the file's node, for other
// workers to take, and returns where the first piece stops.
static u64 split_file(void *context, u64 size) {
    SplitContext *c = (SplitContext *)context;
    Job *j = c->job;
    Node *n = c->node;
    u64 part = j->request->part_bytes ? j->request->part_bytes : (u64)SEARCH_PART_BYTES;
    // A huge file is cut in at most this many pieces, each larger.
    const u64 most = 1024;
    if (size / part >= most) part = size / most + 1;
    // Parts need other workers, and a sink that takes a file's hits in pieces.
    if (j->workers < 2 || !j->sink.more || size / part < 2) return FILE_PART_END;
    u64 pieces = (size + part - 1) / part;
    os_lock_enter(&j->lock);
    if (n->voided || j->stop) {
        os_lock_leave(&j->lock);
        return FILE_PART_END;
    }
    Node *first = nullptr, *last = nullptr;
    u32 made = 0;
    for (u64 k = 1; k < pieces; k++) {
        Node *p = node_new_locked(j);
        if (!p) break;  // no memory: the last part made takes the rest
        p->parent = n->parent;
        n->parent->refs++;
        p->name = n->name;
        p->index = n->index;
        p->listed_size = FILE_SIZE_UNKNOWN;
        p->kind = NODE_PART;
        p->state = NODE_PENDING;
        p->whole = n;
        p->part = (u32)k;
        p->part_start = k * part;
        p->part_stop = k + 1 < pieces ? (k + 1) * part : FILE_PART_END;
        if (last) last->next = p;
        else first = p;
        last = p;
        made++;
    }
    if (!made) {
        os_lock_leave(&j->lock);
        return FILE_PART_END;
    }
    last->part_stop = FILE_PART_END;
    last->next = n->next;
    n->next = first;
    n->parts = made;
    if (!j->cursor || order_before(first, j->cursor)) j->cursor = first;
    wake_workers_for_locked(j, made);
    os_lock_leave(&j->lock);
    return part;
}

// The sink's bytes for a file's (or a piece's) hits, made on the worker;
// none when the sink does not render or rendering failed.
static void render_hits(Job *j, Node *n) {
    if (n->outcome == FILE_SEARCHED && n->hits.count && j->sink.render && j->sink.rendered &&
        !j->sink.render(j->sink.context, n->parent->path, n->name, n->hits.items, n->hits.count, &n->rendered)) {
        os_free(n->rendered.data);
        n->rendered = RenderedBytes{};
    }
}

// True when the node was a file whose first read looked like one from the disk.
static bool do_node(Job *j, Worker *w, Node *n) {
    bool slow = false;
    if (n->kind == NODE_FILE && j->request->files_only) {
        n->outcome = FILE_SEARCHED;
    } else if (n->kind == NODE_PART) {
        Str path = node_path(w, n, false);
        FilePart part{n->part_start, n->part_stop, 0, nullptr, nullptr};
        n->outcome = path.data ? search_one_file(&w->read, path, FILE_SIZE_UNKNOWN, j->request, &n->hits, &part)
                               : FILE_UNREADABLE;
        n->lines = part.lines;
        hit_list_finish(&n->hits);
    } else if (n->kind == NODE_FILE) {
        Str path = node_path(w, n, false);
        SplitContext split{j, n};
        FilePart part{0, FILE_PART_END, 0, split_file, &split};
        n->outcome = path.data ? search_one_file(&w->read, path, n->listed_size, j->request, &n->hits, &part)
                               : FILE_UNREADABLE;
        n->lines = part.lines;
        slow = part.first_read_us >= DISK_FILE_US + part.first_read_bytes / DISK_BYTES_PER_US;
        hit_list_finish(&n->hits);
        // A file in parts is rendered piece by piece once its lines are numbered.
        if (!n->parts) render_hits(j, n);
    } else {
        n->self = list_folder_node(j, w, n);
    }
    return slow;
}

// A piece of a file searched in parts: the file's own node, once it has
// parts, or one of the parts.
static bool is_piece(const Node *n) { return n->kind == NODE_PART || (n->kind == NODE_FILE && n->parts); }

// Takes every scanned piece of a file whose first line's number is now known
// (every piece before it is scanned) and that no worker has taken yet, for
// the calling worker to number and render outside the lock. Returns them
// linked through taken_next; each counts as in progress until it is done.
static Node *take_numbered_locked(Job *j, Node *file) {
    Node *taken = nullptr, **tail = &taken;
    u64 base = 0;
    Node *end = after_parts(file);
    for (Node *p = file; p != end; p = p->next) {
        if (!p->scanned) break;
        if (!p->taken) {
            p->taken = true;
            p->lines_before = base;
            j->in_progress++;
            *tail = p;
            tail = &p->taken_next;
        }
        base += p->lines;
    }
    *tail = nullptr;
    return taken;
}

static void done_locked(Job *j, Node *n) {
    j->waiting_bytes += hit_list_bytes(&n->hits) + n->rendered.cap;
    n->state = NODE_DONE;
    j->waiting_nodes++;
    j->in_progress--;
    if (on_head(j, n) || j->in_progress == 0) wake_committer_locked(j);
}

// Ends a node's work; a piece of a file in parts is only scanned, and the
// pieces that this makes ready to number are returned (see
// take_numbered_locked).
static Node *finish_node_locked(Job *j, Worker *w, Node *n) {
    if (is_piece(n)) {
        n->scanned = true;
        j->in_progress--;
        return take_numbered_locked(j, n->kind == NODE_PART ? n->whole : n);
    }
    u64 new_nodes = 0;
    if (n->kind == NODE_FOLDER && n->self && !n->voided && !j->stop) {
        new_nodes = insert_children_locked(j, w, n, n->self);
    }
    if (new_nodes) wake_workers_for_locked(j, new_nodes);
    done_locked(j, n);
    return nullptr;
}

// A piece's hits get their lines' numbers in the whole file and, when the
// sink renders, their bytes.
static void number_piece(Job *j, Node *p) {
    for (u64 i = 0; i < p->hits.count; i++) p->hits.items[i].line += p->lines_before;
    render_hits(j, p);
}

// Starts the disk reads of claimed files, for the worker (or the others it
// gives them back to) to find them in memory.
static void prefetch_files(Worker *w, Node **nodes, u32 count) {
    for (u32 i = 0; i < count; i++) {
        if (nodes[i]->kind != NODE_FILE) continue;
        Str path = node_path(w, nodes[i], false);
        if (path.data) os_file_prefetch(path);
    }
}

// One participant's loop over a search: claims and works on nodes (claims),
// commits the finished head (commits), or both when it is alone. The sink
// is called by the committer only, so from the thread that runs the search.
static void work(Job *j, Worker *w, bool claims, bool commits) {
    os_lock_enter(&j->lock);
    for (;;) {
        if (!j->stop && cancelled(j)) {
            j->stop = true;
            j->summary.cancelled = true;
            wake_workers_locked(j);
            wake_committer_locked(j);
        }
        if (commits) commit_locked(j);
        if ((j->stop || !j->head) && j->in_progress == 0 && !j->committing && !j->finished) {
            j->finished = true;
            wake_workers_locked(j);
            wake_committer_locked(j);
        }
        if (j->finished) break;
        Node *batch[CLAIM_BATCH];
        u32 count = claims && !j->stop ? claim_batch_locked(j, batch) : 0;
        if (!count) {
            if (commits) {
                j->commit_waiting++;
                os_cond_wait_ms(&j->commit_cond, &j->lock, WAIT_MS);
                j->commit_waiting--;
            } else {
                j->work_waiting++;
                os_cond_wait_ms(&j->work_cond, &j->lock, WAIT_MS);
                j->work_waiting--;
            }
            continue;
        }
        j->in_progress += count;
        os_lock_leave(&j->lock);
        u64 since = os_now_ticks();
        u32 done = 0;
        bool prefetch = !j->request->files_only;
        bool prefetched = prefetch && w->from_disk && count > 1;
        if (prefetched) prefetch_files(w, batch + 1, count - 1);
        w->from_disk = false;
        while (done < count) {
            if (do_node(j, w, batch[done++]) && prefetch) {
                w->from_disk = true;
                if (!prefetched && done < count) prefetch_files(w, batch + done, count - done);
                prefetched = true;
            }
            // A batch that takes long (a large file) ends here: what is done
            // is handed on and the rest goes back for other workers, so
            // large files are not searched one after another by one worker.
            if (done < count && os_ticks_to_us(os_now_ticks() - since) >= CLAIM_FLUSH_US) break;
        }
        os_lock_enter(&j->lock);
        Node *numbered = nullptr;
        for (u32 i = 0; i < done; i++) {
            Node *more = finish_node_locked(j, w, batch[i]);
            if (!more) continue;
            Node *last = more;
            while (last->taken_next) last = last->taken_next;
            last->taken_next = numbered;
            numbered = more;
        }
        if (done < count) give_back_locked(j, batch + done, count - done);
        if (numbered) {
            os_lock_leave(&j->lock);
            for (Node *p = numbered; p; p = p->taken_next) number_piece(j, p);
            os_lock_enter(&j->lock);
            for (Node *p = numbered; p;) {
                Node *next = p->taken_next;
                done_locked(j, p);
                p = next;
            }
        }
    }
    os_lock_leave(&j->lock);
}

static void worker_after_search(Worker *w) {
    w->from_disk = false;
    read_buffer_trim(&w->read);
    arena_reset(&w->rules);
    arena_decommit_beyond(&w->rules, 64 << 10);
    // Scratch that one huge folder made large goes back too.
    if (w->entry_cap > 65536) {
        os_free(w->entries);
        w->entries = nullptr;
        w->entry_cap = 0;
    }
    if (w->names_cap > (1 << 20)) {
        os_free(w->names);
        w->names = nullptr;
        w->names_cap = 0;
    }
}

// ---- The pool of helper threads -----------------------------------------

static OsLock pool_lock;
static OsCond pool_cond;
static Job *pool_jobs;
static u32 pool_threads;

static bool pool_init(void) {
    os_lock_init(&pool_lock);
    os_cond_init(&pool_cond);
    os_heap_prepare_for_threads();
    return true;
}

static void pool_thread(OsThread *thread) {
    (void)thread;
    Worker *w = (Worker *)os_alloc_zeroed(sizeof(Worker));
    if (!w) return;
    os_lock_enter(&pool_lock);
    for (;;) {
        Job *j = pool_jobs;
        while (j && j->wanted == 0) j = j->next_job;
        if (!j) {
            os_cond_wait_ms(&pool_cond, &pool_lock, 1000);
            continue;
        }
        j->wanted--;
        j->joined++;
        os_lock_leave(&pool_lock);
        work(j, w, true, false);
        worker_after_search(w);
        os_lock_enter(&pool_lock);
        j->joined--;
        if (j->joined == 0) os_cond_broadcast(&pool_cond);
    }
}

// ---- A search -----------------------------------------------------------

static thread_local Worker *caller_worker;

SearchSummary search_run(const SearchRequest *request, SearchSink sink) {
    static bool pool_ready = pool_init();
    (void)pool_ready;
    SearchSummary none{};
    if (!request->root.len || (!request->query.len && !request->files_only) || !os_path_exists(request->root))
        return none;
    if (!caller_worker) caller_worker = (Worker *)os_alloc_zeroed(sizeof(Worker));
    if (!caller_worker) return none;
    // The scanners compare against a query whose letters are already folded.
    SearchRequest folded_request = *request;
    char *folded = nullptr;
    if (!request->case_sensitive && request->query.len) {
        folded = (char *)os_alloc(request->query.len + 1);
        if (!folded) return none;
        for (u64 i = 0; i < request->query.len; i++) folded[i] = (char)ascii_fold((u8)request->query.data[i]);
        folded[request->query.len] = 0;
        folded_request.query = Str{request->query.len, folded};
    }
    request = &folded_request;

    Job *j = (Job *)os_alloc_zeroed(sizeof(Job));
    if (!j) {
        os_free(folded);
        return none;
    }
    os_lock_init(&j->lock);
    os_cond_init(&j->work_cond);
    os_cond_init(&j->commit_cond);
    j->request = request;
    j->sink = sink;

    // The root node: a folder named by the root without its trailing
    // slashes ("" for "/"), or a file beside its folder.
    FolderInfo *root_folder = nullptr;
    Node *root = node_new_locked(j);
    if (!root) {
        os_free(j);
        os_free(folded);
        return none;
    }
    root->parent = &root_parent_info;
    root->state = NODE_PENDING;
    root->listed_size = FILE_SIZE_UNKNOWN;
    Str text = request->root;
    if (os_path_is_folder(text)) {
        while (text.len && (text.data[text.len - 1] == '/' || text.data[text.len - 1] == '\\')) text.len--;
        root->kind = NODE_FOLDER;
        root->name = text;
    } else {
        u64 cut = text.len;
        while (cut && text.data[cut - 1] != '/') cut--;
        root_folder = (FolderInfo *)os_alloc(sizeof(FolderInfo) + cut + 1);
        if (!root_folder) {
            os_free(j->chunks);
            os_free(j);
            os_free(folded);
            return none;
        }
        *root_folder = FolderInfo{};
        root_folder->refs = 1;
        char *p = (char *)(root_folder + 1);
        memcpy(p, text.data, cut);
        p[cut] = 0;
        root_folder->path = Str{cut, p};
        root->parent = root_folder;
        root->kind = NODE_FILE;
        root->name = Str{text.len - cut, text.data + cut};
    }
    j->head = root;
    j->cursor = root;

    u32 workers = search_worker_count(request->threads);
    j->workers = workers;
    if (workers > 1) {
        os_lock_enter(&pool_lock);
        while (pool_threads < workers && os_start_thread(pool_thread, 0)) pool_threads++;
        if (pool_threads) {
            j->wanted = workers;
            j->next_job = pool_jobs;
            pool_jobs = j;
            os_cond_broadcast(&pool_cond);
        } else {
            // Not one helper could be started: the caller claims the work
            // itself, or nobody would.
            workers = 1;
            j->workers = 1;
        }
        os_lock_leave(&pool_lock);
    }
    // Alone, the calling thread does everything; with helpers it commits
    // what they finish, so the sink is always called on this thread.
    work(j, caller_worker, workers == 1, true);
    if (workers > 1) {
        os_lock_enter(&pool_lock);
        j->wanted = 0;
        for (Job **at = &pool_jobs; *at; at = &(*at)->next_job)
            if (*at == j) {
                *at = j->next_job;
                break;
            }
        while (j->joined) os_cond_wait_ms(&pool_cond, &pool_lock, WAIT_MS);
        os_lock_leave(&pool_lock);
    }
    worker_after_search(caller_worker);

    // A stopped search leaves nodes behind; none is in work any more.
    os_lock_enter(&j->lock);
    while (j->head) {
        Node *n = j->head;
        j->head = n->next;
        node_free_locked(j, n);
    }
    os_lock_leave(&j->lock);
    SearchSummary summary = j->summary;
    for (NodeChunk *c = j->chunks; c;) {
        NodeChunk *next = c->next;
        os_free(c);
        c = next;
    }
    os_free(j->visited.slots);
    os_free(j);
    os_free(folded);
    (void)root_folder;
    // What the workers' heaps grew to for this search is not kept for the
    // next one; a cancelled search has a new one waiting, which would only
    // wait longer for the trim and take the pages again.
    if (!summary.cancelled) os_heap_trim();
    return summary;
}
