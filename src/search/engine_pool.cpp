// The helper threads, started on demand and kept from search to search,
// and the loop by which each participant of a search (helpers and the
// calling thread) claims work and commits what is finished.
#include "search/engine_walk.h"

// Works on claimed nodes, outside the lock; returns how many were done.
// A worker whose files came from the disk asks the disk for the rest of the
// batch at once.
static u32 work_on_batch(WalkJob *j, WalkWorker *w, WalkNode **batch, u32 count) {
    u64 since = os_now_ticks();
    u32 done = 0;
    bool prefetch = !j->request->files_only;
    bool prefetched = prefetch && w->from_disk && count > 1;
    if (prefetched) prefetch_files(w, batch + 1, count - 1);
    w->from_disk = false;
    w->batch = batch;
    w->batch_handed = 0;
    while (done < count) {
        w->batch_at = done;
        u64 t = profile_now(j);
        WalkNode *n = batch[done++];
        bool slow = do_node(j, w, n);
        profile_add(j, n->kind == NODE_FOLDER ? &w->spent.list : &w->spent.read, t);
        if (slow && prefetch) {
            w->from_disk = true;
            if (!prefetched && done < count) prefetch_files(w, batch + done, count - done);
            prefetched = true;
        }
        // The committer waits for this node: its hits go to the sink now,
        // not after the batch (a key's first hits, by a frame or more).
        if (w->hand_on_each && done < count) {
            job_lock(j, w);
            w->batch_at = done;
            hand_on_finished_relocking(j, w);
            if (w->commits) commit_relocking(j);
            w->hand_on_each = !j->hits_committed;
            os_lock_leave(&j->lock);
        }
        // A batch that takes long (a large file) ends here: what is done
        // is handed on and the rest goes back for other workers, so
        // large files are not searched one after another by one worker.
        if (done < count && os_ticks_to_us(os_now_ticks() - since) >= CLAIM_FLUSH_US) break;
        // A cancelled search's rest goes back at once (nobody claims it).
        if (done < count && cancelled(j)) break;
    }
    w->busy = done && os_ticks_to_us(os_now_ticks() - since) >= (u64)BUSY_FILE_US * done;
    return done;
}

// The helpers the walk's pending work asks for: one for every HELPER_NODES
// pending nodes, at most one per processor and the search's workers.
static u32 helpers_for_work_locked(const WalkJob *j) {
    u32 most = j->workers < j->processors ? j->workers : j->processors;
    if (j->workers < 2) return 0;
    u64 n = j->pending_count / HELPER_NODES;
    return n > most ? most : (u32)n;
}

// Whether everything before n in the walk's order is done (looked for a
// few nodes from the head): the committer then waits for n.
static bool first_in_line_locked(const WalkJob *j, const WalkNode *n) {
    const WalkNode *p = j->head;
    for (u32 steps = 0; p && p != n && steps < 8; steps++, p = p->next)
        if (p->state != NODE_DONE) return false;
    return p == n;
}

// Hands on the batch's nodes [from, to); the pieces of files in parts that
// this makes ready are numbered (outside the lock) and then done too.
static void finish_range_relocking(WalkJob *j, WalkWorker *w, WalkNode **batch, u32 from, u32 to) {
    WalkNode *numbered = nullptr;
    for (u32 i = from; i < to; i++) {
        WalkNode *more = finish_node_locked(j, w, batch[i]);
        if (!more) continue;
        WalkNode *last = more;
        while (last->taken_next) last = last->taken_next;
        last->taken_next = numbered;
        numbered = more;
    }
    if (!numbered) return;
    os_lock_leave(&j->lock);
    for (WalkNode *p = numbered; p; p = p->taken_next) number_piece(j, p);
    job_lock(j, w);
    for (WalkNode *p = numbered; p;) {
        WalkNode *next = p->taken_next;
        done_locked(j, p);
        p = next;
    }
}

void hand_on_finished_relocking(WalkJob *j, WalkWorker *w) {
    if (!w->batch || w->batch_handed >= w->batch_at) return;
    u32 from = w->batch_handed;
    w->batch_handed = w->batch_at;
    finish_range_relocking(j, w, w->batch, from, w->batch_at);
}

// Hands on the batch's done nodes not handed on yet and gives the rest back.
static void hand_on_relocking(WalkJob *j, WalkWorker *w, WalkNode **batch, u32 done, u32 count) {
    u32 from = w->batch_handed;
    w->batch = nullptr;
    if (done < count) give_back_locked(j, batch + done, count - done);
    finish_range_relocking(j, w, batch, from, done);
}

// One participant's loop over a search: claims and works on nodes (claims),
// commits the finished head (commits), or both when it is alone. The sink
// is called by the committer only, so from the thread that runs the search.
void work(WalkJob *j, WalkWorker *w, bool claims, bool commits) {
    w->spent = WalkSpent{};
    w->commits = commits;
    job_lock(j, w);
    // One claiming worker per processor works from the start; the others
    // only once files come from the disk, when more reads on their way at
    // once pay.
    u32 index = claims ? j->claimers++ : 0;
    bool extra = claims && index >= j->processors;
    if (claims && !commits) os_cond_init(&j->park_conds[index]);
    for (;;) {
        // Helpers start as the walk has work for them, up to one per
        // processor (those beyond join once files come from the disk): a
        // folder of a few files is read before a helper would have started.
        u32 helpers = helpers_for_work_locked(j);
        if (helpers > j->helpers_started) {
            j->helpers_started = helpers;
            // The pool's lock is never taken under the job's.
            os_lock_leave(&j->lock);
            pool_start_threads(helpers);
            job_lock(j, w);
        }
        if (!j->stop && cancelled(j)) {
            j->stop = true;
            j->cancel_seen = true;
            wake_workers_locked(j);
            wake_committer_locked(j);
        }
        if (commits) commit_relocking(j);
        list_refill_locked(j);
        if ((j->stop || !j->head) && j->in_progress == 0 && !j->committing && !j->finished) {
            j->finished = true;
            wake_workers_locked(j);
            wake_committer_locked(j);
            os_cond_broadcast(&j->extra_cond);
            j->work_wakes++;
            if (j->parked) {
                for (u32 k = 0; k < j->claimers; k++)
                    if (j->parked_at[k]) os_cond_signal(&j->park_conds[k]);
                j->park_wakes++;
            }
        }
        if (j->finished) {
            // Its spare nodes are the job's, freed with it.
            worker_nodes_locked(j, w);
            WalkSpent *a = &j->spent, *b = &w->spent;
            a->idle += b->idle;
            a->room += b->room;
            a->parked += b->parked;
            a->lock += b->lock;
            a->lock_rounds += b->lock_rounds;
            a->list += b->list;
            a->read += b->read;
            a->hold_claim += b->hold_claim;
            a->hold_hand_on += b->hold_hand_on;
            a->hold_insert += b->hold_insert;
            a->claims += b->claims;
            a->claims_empty += b->claims_empty;
            a->claimed += b->claimed;
            a->inserted += b->inserted;
            for (u32 k = 0; k < 5; k++) a->batch_sizes[k] += b->batch_sizes[k];
            if (claims) j->profiled_workers++;
            break;
        }
        WalkNode *batch[CLAIM_BATCH];
        if (extra && !j->disk_seen && !j->stop) {
            // Not among the waiting workers the new nodes wake.
            // Its broadcasts come with disk_seen or the search's end.
            u64 t = profile_now(j), wakes = j->work_wakes;
            bool woken = os_cond_wait_ms(&j->extra_cond, &j->lock, 4 * WAIT_MS) || j->work_wakes != wakes;
            profile_add(j, &w->spent.idle, t);
            count_timed_wait_locked(j, false, woken, j->disk_seen || j->finished);
            continue;
        }
        if (claims && !commits && !j->stop && index >= j->claim_limit) {
            // The sink keeps the search waiting: this worker would only
            // read further ahead of it (see claim_limit).
            u64 t = profile_now(j), wakes = j->park_wakes;
            j->parked++;
            j->parked_at[index] = true;
            bool woken = os_cond_wait_ms(&j->park_conds[index], &j->lock, 4 * WAIT_MS) || j->park_wakes != wakes;
            j->parked_at[index] = false;
            j->parked--;
            profile_add(j, &w->spent.parked, t);
            count_timed_wait_locked(j, false, woken, j->finished || index < j->claim_limit);
            continue;
        }
        u64 claim_t = profile_now(j);
        // Until a helper has joined (none may ever start), the committer
        // claims as the helpers do.
        bool claiming = claims || j->claimers == 0;
        u32 count = claiming && !j->stop ? claim_batch_locked(j, batch) : 0;
        // The committer can commit nothing before the head: while no
        // helper has started on it (a helper may still be waking), it reads
        // or lists the head itself instead of waiting for one to.
        if (!claiming && commits && !j->stop) count = claim_head_locked(j, batch);
        if (claims && profiling(j)) {
            w->spent.hold_claim += os_now_ticks() - claim_t;
            w->spent.claims++;
            w->spent.claimed += count;
            if (!count) w->spent.claims_empty++;
            else w->spent.batch_sizes[count < 2 ? 0 : count < 4 ? 1 : count < 8 ? 2 : count < 16 ? 3 : 4]++;
        }
        if (!count) {
            u64 t = profile_now(j);
            if (commits) {
                // Timed whether or not the search profiles: the limit of
                // claiming workers goes by it (room_blocked_locked).
                u64 since = claims ? 0 : os_now_ticks();
                if (!claims && !commit_ready_locked(j)) committer_starved_locked(j);
                j->commit_waiting++;
                u64 wakes = j->commit_wakes;
                bool woken = os_cond_wait_ms(&j->commit_cond, &j->lock, WAIT_MS) || j->commit_wakes != wakes;
                j->commit_waiting--;
                if (!claims) j->commit_waited += os_now_ticks() - since;
                profile_add(j, &j->commit_wait_ticks, t);
                j->commit_waits++;
                count_timed_wait_locked(j, true, woken, commit_ready_locked(j));
            } else {
                bool room = j->room_blocked;
                j->work_waiting++;
                u64 wakes = j->work_wakes;
                bool woken = os_cond_wait_ms(&j->work_cond, &j->lock, WAIT_MS) || j->work_wakes != wakes;
                j->work_waiting--;
                profile_add(j, room ? &w->spent.room : &w->spent.idle, t);
                count_timed_wait_locked(j, false, woken, claims && claimable_locked(j));
            }
            continue;
        }
        j->in_progress += count;
        w->hand_on_each = count > 1 && !j->hits_committed && first_in_line_locked(j, batch[0]);
        os_lock_leave(&j->lock);
        u32 done = work_on_batch(j, w, batch, count);
        job_lock(j, w);
        u64 hand_t = profile_now(j);
        hand_on_relocking(j, w, batch, done, count);
        profile_add(j, &w->spent.hold_hand_on, hand_t);
        // One slow read can be a busy machine's pause; a few mean the disk
        // (or matching that takes long), where more workers pay.
        if ((w->from_disk || w->busy) && !j->disk_seen && ++j->disk_batches >= DISK_BATCHES_SEEN) {
            j->disk_seen = true;
            os_cond_broadcast(&j->extra_cond);
            j->work_wakes++;
            // The helpers beyond one per processor start now (the pool's
            // lock is never taken under the job's).
            if (j->workers > j->processors) {
                os_lock_leave(&j->lock);
                pool_start_threads(j->workers);
                job_lock(j, w);
            }
        }
    }
    os_lock_leave(&j->lock);
}

void worker_release_memory(WalkWorker *w) {
    worker_after_search(w);
    read_buffer_release(&w->read);
    arena_decommit_beyond(&w->rules, 0);
    os_free(w->entries);
    os_free(w->names);
    os_free(w->path);
    w->entries = nullptr;
    w->names = nullptr;
    w->path = nullptr;
    w->entry_cap = w->names_cap = w->path_cap = 0;
}

void worker_after_search(WalkWorker *w) {
    w->from_disk = w->busy = false;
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
static WalkJob *pool_jobs;
static u32 pool_threads;
// Counts pool_release_memory calls; each helper, idle, releases once per
// count it has not seen. The helpers still to release for the last count:
// the one that brings it to 0 trims the heap.
static u64 pool_releases;
static u32 pool_releases_left;

static bool pool_init(void) {
    os_lock_init(&pool_lock);
    os_cond_init(&pool_cond);
    os_heap_prepare_for_threads();
    return true;
}

static void pool_thread(OsThread *thread) {
    (void)thread;
    WalkWorker *w = (WalkWorker *)os_alloc_zeroed(sizeof(WalkWorker));
    if (!w) return;
    os_lock_enter(&pool_lock);
    u64 released = pool_releases;
    for (;;) {
        WalkJob *j = pool_jobs;
        while (j && j->wanted == 0) j = j->next_job;
        if (!j && released != pool_releases) {
            released = pool_releases;
            os_lock_leave(&pool_lock);
            worker_release_memory(w);
            os_lock_enter(&pool_lock);
            if (pool_releases_left && --pool_releases_left == 0) {
                os_lock_leave(&pool_lock);
                os_heap_trim();
                os_lock_enter(&pool_lock);
            }
            continue;
        }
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

void pool_prepare(void) {
    static bool ready = pool_init();
    (void)ready;
}

bool pool_release_memory(void) {
    pool_prepare();
    os_lock_enter(&pool_lock);
    pool_releases++;
    pool_releases_left = pool_threads;
    if (pool_threads) os_cond_broadcast(&pool_cond);
    bool helpers = pool_threads != 0;
    os_lock_leave(&pool_lock);
    return helpers;
}

void pool_start_threads(u32 count) {
    os_lock_enter(&pool_lock);
    while (pool_threads < count && os_start_thread(pool_thread, 0)) pool_threads++;
    os_cond_broadcast(&pool_cond);
    os_lock_leave(&pool_lock);
}

void pool_offer_job(WalkJob *j, u32 workers) {
    os_lock_enter(&pool_lock);
    // The helpers there are join at once; more start as the walk has work
    // for them (work, pool_start_threads).
    j->wanted = workers;
    j->next_job = pool_jobs;
    pool_jobs = j;
    if (pool_threads) os_cond_broadcast(&pool_cond);
    os_lock_leave(&pool_lock);
}

void pool_withdraw_job(WalkJob *j) {
    os_lock_enter(&pool_lock);
    j->wanted = 0;
    for (WalkJob **at = &pool_jobs; *at; at = &(*at)->next_job)
        if (*at == j) {
            *at = j->next_job;
            break;
        }
    while (j->joined) os_cond_wait_ms(&pool_cond, &pool_lock, WAIT_MS);
    os_lock_leave(&pool_lock);
}
