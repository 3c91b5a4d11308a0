// The parallel walk's shared records: one search's job (its node list in
// the one-thread walk's order, its lock and counts), the nodes and listed
// folders, each worker's own memory, and what each of the engine's files
// offers the others. Only the engine's files (search/engine*.cpp) use it.
//
// Names: a function ending in _locked is called with the job's lock held and
// keeps it to its return; one ending in _relocking is called with it held,
// leaves it for a while (for the sink, or for work done outside it) and
// holds it again when it returns, so what the caller read under the lock
// before the call may have changed after it.
#pragma once

#include "core/arena.h"
#include "core/hash_set.h"
#include "search/engine.h"
#include "search/file_scan.h"

struct IgnoreFolder;

// A listed folder: its path, its place in the walk's order and its identity.
// One heap block with the path and the names of its entries after it; freed
// when neither its node nor any child node refers to it.
struct WalkFolder {
    u32 refs;
    WalkFolder *up;  // the folder it was listed from (a reference), or null
    u32 depth;  // length of key; the root's parent has 0
    u32 *key;   // the folder's child index at each level from the root
    Str path;   // ends with one slash
    FolderIdentity identity;
    const IgnoreFolder *rules;  // the ignore records in force for its entries
    u32 rule_files_cut;         // its rule files that lost rules (ignore_enter_folder)
    bool unopened;              // below the root, and could not be opened: nothing listed
};

// A part is a later piece of a large file, right after the file's node (the
// first piece) in the list; they are committed together.
// Hits of a piece handed on while it is read (FileScan::hand_on), in order.
struct HitChunk {
    HitChunk *next;
    HitList hits;  // finished: texts are pointers
    // The sink's bytes for the hits, made on a worker once their line
    // numbers are final (numbered: the hits carry them already), so the
    // committer only hands bytes on.
    RenderedBytes rendered;
    bool numbered;
    u64 count;    // its hits, kept when a rendered chunk's hits are freed (no hit limit)
    u64 counted;  // its bytes as counted among the waiting ones
};

enum NodeKind : u8 { NODE_FILE, NODE_FOLDER, NODE_PART };
enum NodeState : u8 { NODE_PENDING, NODE_CLAIMED, NODE_DONE };

struct WalkNode {
    WalkNode *next;
    WalkNode *pend_prev, *pend_next;  // in the pending list, while pending
    WalkFolder *parent;
    Str name;          // in the parent's block
    u64 listed_size;   // FILE_SIZE_UNKNOWN when the listing did not size it
    u32 index;         // among the parent's children
    u8 kind, state, outcome;
    bool voided;       // under a folder that is not searched: leaves nothing
    bool walk_stopped; // a listed folder whose entry decision ended the search
    // A listed folder known to be reached again before it is committed: its
    // identity is an ancestor's or was committed already, so it leaves
    // nothing whatever comes before it, and its entries are never put in the
    // list.
    bool repeated;
    WalkFolder *self;  // a listed folder
    // A listed folder's children, made by its worker outside the lock and
    // linked through next and the pending links, until they are put in the
    // list.
    WalkNode *kids, *kids_last;
    u32 kids_count;
    HitList hits;
    RenderedBytes rendered;  // the sink's bytes for the hits, when it renders
    // A file searched in pieces: the file's node counts its parts; each part
    // knows its file, its number (from 1) and its range (see FilePart).
    u32 parts;
    u32 part;
    WalkNode *whole;
    u64 part_start, part_stop;
    u64 lines;         // a searched piece's line feeds
    u64 lines_before;  // the line feeds of the pieces before it
    // A piece is scanned first; once every piece before it is scanned too,
    // one worker takes it, numbers its lines and renders its hits; only
    // then is it done.
    bool scanned, taken;
    WalkNode *taken_next;
    // Hits handed on while the piece is read, before its own (hits); the
    // head file's first piece hands them to the sink as they come.
    HitChunk *chunks, *chunks_last;
    u64 chunk_bytes;
    i64 chunks_delta;  // bytes number_piece's rendering added to its chunks, not yet counted
    // A part's first line's number less one, plus one, once the stream of
    // its file reaches it (0 before): its worker then numbers and renders
    // what it hands on. Set by the committer, read by the worker without
    // the lock (std::atomic_ref).
    u64 known_base;
    // The committer's: the sink has had the file (its first hits went out
    // while it was read), and how many of its hits it has had.
    bool opened;
    u64 hits_sent;
    // The committer's, while the head file's hits stream: the first piece
    // not yet sent whole, and the line feeds of the pieces before it. A
    // piece sent whole has sent_own.
    WalkNode *streaming;
    u64 streaming_base;
    bool sent_own;
    // Set under the lock once the piece is done and searched; outcome itself
    // is the worker's until then, and is read only after it.
    bool searched_done;
    // A listed folder's entries its listing lost for want of memory: files
    // and folders never searched, which count as unreadable when the
    // folder is committed. Its worker's until it is done.
    u32 lost_files, lost_folders;
};

enum {
    NODE_CHUNK = 1024,
    COMMIT_BATCH = 64,
    // Files a worker claims at once, at most: one lock round for many small
    // files instead of one each, which fifteen workers otherwise spend
    // most of their time contending for. A batch ends sooner once its
    // files' listed sizes reach CLAIM_BYTES (a large file is not stacked
    // behind others on one worker), and near the end of the work, when
    // the pending nodes shared among the workers are few.
    CLAIM_BATCH = 64,
    // Sibling folders listed in one batch, at most: each listing takes tens
    // of microseconds, and their children wait for the batch's end.
    CLAIM_FOLDERS = 4,
    CLAIM_BYTES = 1 << 20,
    // Files claimed at once, at most, while the results waiting for their
    // turn take a good part of their room (see claim_batch_locked).
    CLAIM_BATCH_FULL = 16,
    // A file the listing did not size counts as this many bytes.
    CLAIM_UNSIZED_BYTES = 16 << 10,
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
    // A batch of files from memory that took this long a file (its scan
    // and rendering included) is bound by the matching, not by opening
    // files: the claimers beyond WARM_CLAIMERS_MAX pay there too.
    BUSY_FILE_US = 2000,
    // Batches with such a file (from the disk, or busy) before the workers
    // beyond the first claimers join in.
    DISK_BATCHES_SEEN = 16,
    // Claiming workers kept at work, at least, while the results waiting
    // for their turn keep reaching their bound (see claim_limit): four kept
    // the sink of e over 80,000 files fed into a pipe, where two starved it.
    CLAIMERS_KEPT = 4,
    // The search counts as held back by its sink when the committer waited
    // for the head at most one part in this many of the time (see
    // room_blocked_locked).
    SINK_BOUND_WAITS = 8,
    // Microseconds from the sink's first call before workers may park (see
    // room_blocked_locked): e over a copy of /usr/include into wc -l took
    // 127 ms with them parked at 20-60 ms, against 119 ms with none parked.
    PARK_AFTER_US = 150000,
    WAIT_MS = 5,
    // A list's files are made nodes LIST_ADD at a time, whenever fewer than
    // LIST_PENDING_LOW are pending.
    LIST_ADD = 4096,
    LIST_PENDING_LOW = 1024,
    // Pending nodes per helper started: fewer are read by the workers
    // there sooner than a new thread would start (0.1-0.2 ms each).
    HELPER_NODES = 8,
};
// The bytes a search's hits take at most, whatever its workers: the hits
// waiting for their turn, the head file's hits handed on ahead of the sink,
// and the pieces the workers collect before handing them on.
// Workers that claim from the start of a search while its files come from
// the cache, at most (engine.cpp says why).
enum : u32 { WARM_CLAIMERS_MAX = 8 };

enum : u64 {
    HITS_BUDGET = 96 << 20,
    // Hits the head file's worker hands on ahead of the sink, at most.
    CHUNKS_AHEAD_MAX = 8 << 20,
    // Shared by the workers' pieces in flight, each at most HIT_PIECE_BYTES:
    // pieces of 128 KiB made 64 workers on a file full of hits half again
    // slower than pieces of 1 MiB.
    IN_FLIGHT_MAX = 32 << 20,
    HIT_PIECE_MIN = 64 << 10,
    // Finished results waiting for their turn, at most; past it a worker
    // waits instead of going further ahead (the head's worker never waits,
    // so the wait always ends).
    WAITING_BYTES_MAX = HITS_BUDGET - CHUNKS_AHEAD_MAX - IN_FLIGHT_MAX,
    // The nodes in the list (pending, in work, or done and waiting for
    // their turn) and those the folders in listing are expected to add, at
    // most, before a folder that is not the head is listed: only listings
    // make nodes, so this bounds the walk's memory whatever its workers.
    // Files are claimed within it without a bound of their own.
    NODES_LIVE_MAX = 50000,
};

struct WalkNodeChunk {
    WalkNodeChunk *next;
    WalkNode nodes[NODE_CHUNK];
};

// Where one worker's time went, in ticks, when the request profiles.
// Holds: time spent holding the lock in a step (claiming, handing on, of
// which putting a listed folder's children in the list).
struct WalkSpent {
    u64 idle, room, parked, lock, lock_rounds, list, read;
    u64 hold_claim, hold_hand_on, hold_insert;
    u64 claims, claims_empty, claimed, inserted;
    u64 batch_sizes[5];  // batches of 1, 2-3, 4-7, 8-15 and 16 or more nodes
};

struct WalkJob {
    OsLock lock;
    OsCond work_cond;    // workers wait here for work, or for room ahead
    OsCond commit_cond;  // the committer waits here for the head to finish
    // Workers beyond one per processor wait here until a file is found to
    // come from the disk: on files in memory they only add contention.
    OsCond extra_cond;
    // Claiming workers from claim_limit on, in the order they joined, park
    // (the committer alone never does), each on its own condition. When the
    // results waiting for their turn reach their bound while the committer
    // has hardly waited for the head and was in the sink most of the time,
    // the sink is what the search waits for: workers reading further ahead then only contend for the lock,
    // the heap and the processors with the committer (and with whatever
    // reads its output), so the limit comes down, by half its way to
    // CLAIMERS_KEPT. Each time the committer finds the head not done, with
    // few results waiting behind it, or nobody working on it, the limit
    // goes up by one and the worker it lets claim again is woken; once a
    // commit leaves less than a quarter of the room taken (the committer
    // caught up), every worker claims again. By their
    // order the same few keep working, their heaps warm, while the others
    // stay parked: parked in turns, each worker's heap emptied and was
    // handed back, to be faulted in again when it claimed.
    u32 claim_limit;
    u32 parked;  // claiming workers parked now
    bool parked_at[SEARCH_THREADS_MAX];
    OsCond park_conds[SEARCH_THREADS_MAX];  // each made by its worker as it joins
    u32 claim_limit_low;  // the lowest claim_limit of the search
    // The committer's waits for the head and its time in the sink, in
    // ticks, timed whether or not the search profiles; when the room last
    // filled (or the first batch went to the sink: sink_started), and the
    // two then.
    u64 commit_waited, sink_spent, filled_at, filled_waited, filled_sunk;
    u64 sink_started_at;
    bool sink_started;
    u64 limit_lowered, limit_raised, park_wakes;
    const SearchRequest *request;  // its query folded when case is ignored
    const Pattern *pattern;        // the query compiled; null for a literal
    const FileFilter *file_filter;  // the request's globs; null when it names none
    SearchSink sink;
    u32 workers;
    u32 processors;  // workers that claim from the start
    u32 claimers;    // workers that joined, in the order they did
    bool disk_seen;  // files' first reads looked like ones from the disk
    u32 disk_batches;  // batches with a file that looked so
    // The sink has had a hit (set by the committer under the lock): the
    // first results are out, and batches are handed on whole again.
    bool hits_committed;
    // Helpers the walk's work has asked the pool for so far.
    u32 helpers_started;
    u64 piece_bytes;  // a worker's hits handed on in pieces of this size
    WalkNode *head;
    // The pending nodes, in the walk's order (linked through pend_next).
    WalkNode *pend_head, *pend_tail;
    u64 pending_count;
    u32 in_progress;
    u32 work_waiting, commit_waiting;
    bool room_blocked;  // a worker found the results ahead over their bound
    bool committing;
    bool stop;      // cancelled or at the hit limit: nothing more is done
    bool cancel_seen;  // the cancel flag, or the walk's decision, ended it (SearchSummary::cancelled)
    bool finished;
    u64 waiting_bytes;
    u64 waiting_bytes_peak;
    u64 waiting_nodes;
    u64 waiting_nodes_peak;
    // Folders claimed and not yet done, and the children put in the list
    // by the folders listed so far (folders_listed): their mean is what a
    // listing is expected to add.
    u32 listings_now;
    u64 listed_children;
    u64 nodes_max;  // the request's bound, or NODES_LIVE_MAX
    // Nodes of committed files, for reuse: a stack of runs of them (see
    // free_run_push_locked), so that a worker takes as many as it needs in a
    // few steps; the chunks they all come from.
    WalkNode *free_runs;
    WalkNodeChunk *chunks;
    // Changed by the committer (one commits at a time, under committing)
    // under the lock; read by workers under it.
    PairSet visited;  // folders searched so far, by volume and index
    u64 folders_listed;  // under the lock
    // The committer's alone, written with or without the lock (the sink is
    // called outside it); no worker reads it. job_free adds what the job
    // counted elsewhere (cancelled, folders_listed, the profile).
    SearchSummary summary;
    // The workers' times added as each leaves (under the lock), and the
    // committer's own.
    WalkSpent spent;
    u32 profiled_workers;  // claiming workers that left, under the lock
    // Timed waits that ran out with no wake sent meanwhile, and of them the
    // ones that found their work there (SearchProfile); the wakes sent to
    // waiters on work_cond (and extra_cond) and on commit_cond. All under
    // the lock.
    u64 commit_waits_timed_out, commit_waits_late;
    u64 worker_waits_timed_out, worker_waits_late;
    u64 work_wakes, commit_wakes;
    u64 sink_ticks, commit_wait_ticks, commit_waits;
    u64 commit_hold_ticks, commit_rounds, committed;
    // A search of a list of files (SearchRequest::files): the next file to
    // make a node of, the last node made, the run of one folder's files
    // being added to (see list_refill_locked), how many runs there were
    // and the next file's place in its run.
    u64 list_at;
    WalkNode *list_tail;
    WalkFolder *list_folder;
    u32 list_runs, list_run_index;
    // The pool's bookkeeping, under pool_lock.
    WalkJob *next_job;
    u32 wanted, joined;
};

// A worker's own memory, kept from search to search.
struct WalkWorker {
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
    // Its last batch took BUSY_FILE_US a file or more.
    bool busy;
    // Free nodes of the search's job, for the children of the folders this
    // worker lists, made outside the lock; before each listing's children
    // are made, refilled under it from the job's free nodes with as many as
    // the listing has entries, else from chunks it allocates itself, which
    // join the job's at the next hand-on. What is left of them goes back to
    // the job's free nodes then too (spare_last: the list's last node).
    WalkNode *spare, *spare_last;
    u64 spare_count;
    WalkNodeChunk *new_chunks;
    // The batch in work: the node at batch_at is read, those before
    // batch_handed are handed on already.
    WalkNode **batch;
    u32 batch_at, batch_handed;
    // The batch is the one the committer waits for, before the search's
    // first hits: each node is handed on as soon as it is done.
    bool hand_on_each;
    // The worker is the search's committer (the calling thread): what it
    // hands on of a file it reads, it commits itself.
    bool commits;
    WalkSpent spent;  // this search's, while profiled
};


// Parent of a folder root: depth 0, an empty key and an empty path.
extern WalkFolder root_parent_info;

inline bool cancelled(const WalkJob *j) { return j->request->cancel && j->request->cancel->load(std::memory_order_relaxed); }
inline bool profiling(const WalkJob *j) { return j->request->profile; }
inline u64 profile_now(const WalkJob *j) { return profiling(j) ? os_now_ticks() : 0; }
inline void profile_add(const WalkJob *j, u64 *into, u64 since) {
    if (profiling(j)) *into += os_now_ticks() - since;
}
// Takes the job's lock; a profiled search counts the wait.
inline void job_lock(WalkJob *j, WalkWorker *w) {
    if (!profiling(j)) {
        os_lock_enter(&j->lock);
        return;
    }
    u64 t = os_now_ticks();
    os_lock_enter(&j->lock);
    w->spent.lock += os_now_ticks() - t;
    w->spent.lock_rounds++;
}
// A folder's references (nodes and folders listed from it) change under
// the lock but are dropped by the committer outside it.
inline void folder_refs_add(WalkFolder *f, u32 count) {
    std::atomic_ref<u32>(f->refs).fetch_add(count, std::memory_order_relaxed);
}
// True when that was the last reference.
inline bool folder_refs_drop(WalkFolder *f) {
    return std::atomic_ref<u32>(f->refs).fetch_sub(1, std::memory_order_acq_rel) == 1;
}
inline u32 node_depth(const WalkNode *n) { return n->parent->depth + 1; }
// The node after a file's last part (after the file itself when it has none).
inline WalkNode *after_parts(WalkNode *n) {
    WalkNode *last = n;
    for (u32 k = 0; k < n->parts; k++) last = last->next;
    return last->next;
}
// The head itself or one of its parts: work that never waits for room.
inline bool on_head(const WalkJob *j, const WalkNode *n) {
    return n == j->head || (n->kind == NODE_PART && n->whole == j->head);
}
// A piece of a file searched in parts: the file's own node, once it has
// parts, or one of the parts.
inline bool is_piece(const WalkNode *n) { return n->kind == NODE_PART || (n->kind == NODE_FILE && n->parts); }

// ---- engine_order.cpp: the node list, claims and the ordered commit -----

// True when a comes before b in the walk's order.
bool order_before(const WalkNode *a, const WalkNode *b);
WalkNode *node_new_locked(WalkJob *j);
// A cleared node from a free list, which a new chunk (linked into chunks)
// fills when it is empty; null when memory ran out. The job's list is
// taken under its lock, a worker's spare list without it.
WalkNode *node_take(WalkNode **free_list, WalkNodeChunk **chunks);
void node_free_locked(WalkJob *j, WalkNode *n);
// Moves runs of the job's free nodes to the worker's spare ones until it
// has need of them, or the job has none left.
void worker_take_nodes_locked(WalkJob *j, WalkWorker *w, u64 need);
void wake_workers_locked(WalkJob *j);
void wake_workers_for_locked(WalkJob *j, u64 nodes);
void wake_committer_locked(WalkJob *j);
// A worker is held back for room: marks it, and on its first sight since
// the committer last made room, when the hits waiting for their turn are
// what is over its bound (by_hits), lowers the claiming workers' limit if
// the committer has hardly waited meanwhile.
void room_blocked_locked(WalkJob *j, bool by_hits);
// The committer is about to wait for the head: raises the limit by one
// (waking the worker it lets claim again, if parked) while it is below the
// workers.
void committer_starved_locked(WalkJob *j);
u32 claim_batch_locked(WalkJob *j, WalkNode **batch);
// Claims the head alone when nobody works on it yet (0 otherwise): the
// committer's claim, which has nothing to do until the head is done.
u32 claim_head_locked(WalkJob *j, WalkNode **batch);
// True when a claim would take a node now (the first pending one, with room
// for its results).
bool claimable_locked(const WalkJob *j);
// True when the committer has something to do now: a finished head to
// commit, hits of the head file to hand on, or the search's end.
bool commit_ready_locked(WalkJob *j);
// Counts a timed wait that ran out with no wake sent to it meanwhile (woken
// false: a wake that raced with its time is no lost one), and whether it
// found what it waited for (ready).
void count_timed_wait_locked(WalkJob *j, bool committer, bool woken, bool ready);
void worker_nodes_locked(WalkJob *j, WalkWorker *w);
void give_back_locked(WalkJob *j, WalkNode **nodes, u32 count);
// Puts count new pending nodes, consecutive in the node list from first,
// into the pending list in their place.
void pending_add_run_locked(WalkJob *j, WalkNode *first, u32 count);
void done_locked(WalkJob *j, WalkNode *n);
WalkNode *finish_node_locked(WalkJob *j, WalkWorker *w, WalkNode *n);
// Commits the finished nodes at the head to the sink, in order; does
// nothing while another thread commits.
void commit_relocking(WalkJob *j);
// Makes nodes of the next listed files while few are pending (a search of
// a list of files; nothing otherwise), and drops the job's hold on the
// last run of them at its end.
void list_refill_locked(WalkJob *j);
void list_end_locked(WalkJob *j);
// FilePart::hand_on for a piece; context is a SplitContext. Keeps the hits
// with the piece, and waits while the hits waiting for their turn are over
// their bound and others can make room.
bool hand_on_hits(void *context, HitList *hits);

// ---- engine_deliver.cpp: delivery to the sink, by the committer ---------

// Hands a batch of committed nodes to the sink (their hits, rendered bytes
// or skips, and the counts of their folders); false when the cancel flag
// stopped it: a newer request has emptied the list meanwhile, so no further
// file of the batch may reach the sink.
bool deliver_batch(WalkJob *j, WalkNode **batch, u32 count);
// While the head file is read: one chunk of its handed-on hits (line_base:
// what their line numbers lack, unless the chunk was numbered), and a
// piece's own hits, numbered already.
void deliver_chunk(WalkJob *j, WalkNode *n, u64 line_base, HitChunk *c);
void deliver_own(WalkJob *j, WalkNode *n, WalkNode *p);

// ---- engine_parts.cpp: a large file searched in parts -------------------

struct SplitContext {
    WalkJob *job;
    WalkNode *node;
    WalkWorker *worker;
    // The committer was busy when the last chunk was handed on: the next is
    // rendered here. When it waits, it renders the next itself, so the two
    // share the rendering of a file whose hits stream to the sink.
    bool render_here;
};
// FilePart::split for a file's node; context is a SplitContext.
u64 split_file(void *context, u64 size);
WalkNode *take_numbered_locked(WalkJob *j, WalkNode *file);
void number_piece(WalkJob *j, WalkNode *p);

// ---- engine_pool.cpp: the helper threads and each participant's loop ----

// Makes the pool's lock (and the heap ready for threads) on first use.
void pool_prepare(void);
// Offers the job (its workers set) to up to workers helper threads: the
// ones the pool has join now, the participants start more as the work
// grows (pool_start_threads); until one joins, the caller claims too.
void pool_offer_job(WalkJob *j, u32 workers);
// Starts helper threads until the pool has count of them.
void pool_start_threads(u32 count);
// Takes the job back and waits until every helper has left it.
void pool_withdraw_job(WalkJob *j);
void work(WalkJob *j, WalkWorker *w, bool claims, bool commits);
// Hands on the nodes of the worker's batch done before the one it reads;
// the pieces of files in parts this makes ready are numbered outside the
// lock.
void hand_on_finished_relocking(WalkJob *j, WalkWorker *w);
void worker_after_search(WalkWorker *w);
// Hands back all a worker keeps between searches: its read buffer's pages,
// its listing scratch and its rule pages (the next search takes them again).
void worker_release_memory(WalkWorker *w);
// Asks every helper to do so for itself once it is idle, the last of them
// trimming the heap then (one trim walks the whole heap; fifteen at once
// only contend for it). False when there are no helpers.
bool pool_release_memory(void);

// ---- engine.cpp: a node's own work --------------------------------------

// Reads a file, a part or lists a folder; true when a file's first read
// looked like one from the disk.
bool do_node(WalkJob *j, WalkWorker *w, WalkNode *n);
void render_hits(WalkJob *j, WalkNode *n);
void render_chunk(WalkJob *j, const WalkNode *n, HitChunk *c);
void prefetch_files(WalkWorker *w, WalkNode **nodes, u32 count);
