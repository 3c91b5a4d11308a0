// A large file searched in parts: its first part's worker puts nodes for
// the later parts after the file's node; once every piece before one is
// scanned, a worker numbers its lines and renders its hits.
#include "search/engine_walk.h"

// Called by the worker reading a file's first block once the file proves
// large: puts nodes for its later parts after the file's node, for other
// workers to take, and returns where the first piece stops.
u64 split_file(void *context, u64 size) {
    SplitContext *c = (SplitContext *)context;
    WalkJob *j = c->job;
    WalkNode *n = c->node;
    u64 part = j->request->part_bytes ? j->request->part_bytes : (u64)SEARCH_PART_BYTES;
    // A huge file is cut in at most this many pieces, each larger.
    const u64 most = 1024;
    if (size / part >= most) part = size / most + 1;
    // Parts need other workers, and a sink that takes a file's hits in pieces.
    if (j->workers < 2 || !j->sink.more || size / part < 2) return FILE_PART_END;
    u64 pieces = (size + part - 1) / part;
    job_lock(j, c->worker);
    if (n->voided || j->stop) {
        os_lock_leave(&j->lock);
        return FILE_PART_END;
    }
    WalkNode *first = nullptr, *last = nullptr;
    u32 made = 0;
    for (u64 k = 1; k < pieces; k++) {
        WalkNode *p = node_new_locked(j);
        if (!p) break;  // no memory: the last part made takes the rest
        p->parent = n->parent;
        folder_refs_add(n->parent, 1);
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
    pending_add_run_locked(j, first, made);
    wake_workers_for_locked(j, made);
    os_lock_leave(&j->lock);
    return part;
}

// Takes every scanned piece of a file whose first line's number is now known
// (every piece before it is scanned) and that no worker has taken yet, for
// the calling worker to number and render outside the lock. Returns them
// linked through taken_next; each counts as in progress until it is done.
WalkNode *take_numbered_locked(WalkJob *j, WalkNode *file) {
    WalkNode *taken = nullptr, **tail = &taken;
    u64 base = 0;
    WalkNode *end = after_parts(file);
    for (WalkNode *p = file; p != end; p = p->next) {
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

// A piece's hits get their lines' numbers in the whole file and, when the
// sink renders, their bytes.
// The hits it handed on while it was read wait with it (the stream reaches
// a piece only once it is done), so they get their numbers and bytes here
// too, on this worker rather than on the committer.
void number_piece(WalkJob *j, WalkNode *p) {
    for (u64 i = 0; i < p->hits.count; i++) p->hits.items[i].line += p->lines_before;
    render_hits(j, p);
    if (p->kind != NODE_PART) return;
    for (HitChunk *c = p->chunks; c; c = c->next) {
        if (c->numbered) continue;
        for (u64 i = 0; i < c->hits.count; i++) c->hits.items[i].line += p->lines_before;
        c->numbered = true;
        render_chunk(j, p, c);
        u64 bytes = hit_list_bytes(&c->hits) + c->rendered.cap;
        p->chunks_delta += (i64)bytes - (i64)c->counted;
        c->counted = bytes;
    }
}
