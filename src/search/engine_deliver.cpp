// Delivery to the sink: everything a committed file leaves (its hits, the
// bytes a worker rendered of them, or its skip) reaches the sink here, and
// every file and hit is counted against the request's hit limit by one
// function, deliver_hits. The committer's alone, outside the job's lock:
// the summary it counts into is its own.
#include "search/engine_walk.h"

// The one counting path. Hands up to count hits of file n to the sink, as
// many as the hit limit leaves: as rendered (the sink's bytes of exactly
// these hits) when it has them and the limit takes them all, else as hits,
// whose line numbers then gain line_base. The file's first delivery counts
// it as searched and, as hits, goes to file; later ones go to more.
static void deliver_hits(WalkJob *j, WalkNode *n, FoundHit *hits, u64 count, Str rendered, u64 line_base) {
    SearchSummary *s = &j->summary;
    if (s->stopped_at_limit || s->stopped_by_sink) return;
    u64 most = j->request->max_hits;
    u64 take = count;
    if (most && s->hits + count > most) {
        take = most - s->hits;
        s->stopped_at_limit = true;
    }
    bool first = !n->opened;
    if (first) {
        n->opened = true;
        s->files_searched++;
    }
    if (take && !n->hits_sent) {
        // A file with hits, once: counted, and told to a sink that keeps
        // the answer's files.
        s->files_with_hits++;
        if (j->sink.file_with_hits) j->sink.file_with_hits(j->sink.context, n->parent->path, n->name);
    }
    n->hits_sent += take;
    s->hits += take;
    bool go_on = true;
    if (take == count && rendered.len) {
        go_on = j->sink.rendered(j->sink.context, rendered);
    } else {
        if (line_base)
            for (u64 i = 0; i < take; i++) hits[i].line += line_base;
        if (first) {
            if (j->sink.file) go_on = j->sink.file(j->sink.context, n->parent->path, n->name, hits, take);
        } else if (take) {
            go_on = j->sink.more(j->sink.context, n->parent->path, n->name, hits, take);
        }
    }
    if (!go_on) s->stopped_by_sink = true;
}

// A file left out: too large, or listed but unreadable.
static void deliver_skip(WalkJob *j, WalkNode *n, u8 outcome) {
    SearchSummary *s = &j->summary;
    if (outcome == FILE_TOO_LARGE) s->files_skipped_size++;
    else s->files_unreadable++;
    if (j->sink.skipped) j->sink.skipped(j->sink.context, n->parent->path, n->name, (SearchSkip)outcome);
}

void deliver_chunk(WalkJob *j, WalkNode *n, u64 line_base, HitChunk *c) {
    Str bytes{c->rendered.len, c->rendered.data};
    deliver_hits(j, n, c->hits.items, c->count, bytes, c->numbered ? 0 : line_base);
}

void deliver_own(WalkJob *j, WalkNode *n, WalkNode *p) {
    HitChunk own{nullptr, p->hits, p->rendered, true, p->hits.count, 0};
    if (!p->hits.count) own.rendered = RenderedBytes{};
    if (p->hits.count || !n->opened) deliver_chunk(j, n, 0, &own);
}

// A file whose hits came in pieces while it was read: every piece's
// handed-on hits, then its own, in order.
static void deliver_chunked(WalkJob *j, WalkNode *n) {
    WalkNode *end = after_parts(n);
    for (WalkNode *p = n->streaming ? n->streaming : n; p != end; p = p->next) {
        if (p->sent_own) continue;
        // A piece's own hits are numbered already (number_piece); the ones
        // it handed on are not.
        u64 base = p == n ? 0 : p->lines_before;
        for (HitChunk *c = p->chunks; c && !cancelled(j); c = c->next) deliver_chunk(j, n, base, c);
        if (cancelled(j)) return;
        deliver_own(j, n, p);
    }
}

// A file's outcome: in parts, the first piece not searched decides it.
static u8 file_outcome(WalkNode *n) {
    WalkNode *end = after_parts(n);
    for (WalkNode *p = n; p != end; p = p->next)
        if (p->outcome != FILE_SEARCHED) return p->outcome;
    return FILE_SEARCHED;
}

// A file read whole (in parts or not) before any of its hits went out; the
// hits of a file in parts are all its pieces' together.
static void deliver_file(WalkJob *j, WalkNode *n, u8 outcome) {
    u64 found = 0;
    bool rendered = j->sink.rendered != nullptr;
    WalkNode *end = after_parts(n);
    for (WalkNode *p = n; p != end; p = p->next) {
        found += p->hits.count;
        rendered = rendered && (p->rendered.len || !p->hits.count);
    }
    if (outcome != FILE_SEARCHED) {
        if (outcome == FILE_TOO_LARGE || outcome == FILE_UNREADABLE) deliver_skip(j, n, outcome);
        return;
    }
    // As bytes only when every piece with hits was rendered and the limit
    // cuts none of them: a file goes to the sink one way, bytes or hits.
    u64 most = j->request->max_hits;
    bool as_rendered = found && rendered && !(most && j->summary.hits + found > most);
    for (WalkNode *p = n; p != end; p = p->next) {
        // The file's first piece goes to file even without hits, unless
        // its bytes stand for it.
        if (!p->hits.count && (p != n || as_rendered)) continue;
        Str bytes = as_rendered ? Str{p->rendered.len, p->rendered.data} : Str{0, nullptr};
        deliver_hits(j, n, p->hits.items, p->hits.count, bytes, 0);
    }
}

bool deliver_batch(WalkJob *j, WalkNode **batch, u32 count) {
    SearchSummary *s = &j->summary;
    for (u32 i = 0; i < count; i++) {
        WalkNode *n = batch[i];
        if (n->voided || s->stopped_at_limit || s->stopped_by_sink) continue;
        if (cancelled(j)) return false;
        if (n->kind == NODE_FOLDER) {
            if (n->self) {
                s->rule_files_cut += n->self->rule_files_cut;
                s->folders_unopened += n->self->unopened;
                if (j->sink.folder && !n->self->unopened) j->sink.folder(j->sink.context, n->self->path);
            }
            // What its listing lost for want of memory: never searched.
            s->files_unreadable += n->lost_files;
            s->folders_unopened += n->lost_folders;
        }
        if (n->kind != NODE_FILE) continue;
        bool chunked = false;
        WalkNode *end = after_parts(n);
        for (WalkNode *p = n; p != end; p = p->next) chunked = chunked || p->chunks;
        u8 outcome = file_outcome(n);
        // Once hits of a file went to the sink while it was read, it stands
        // as searched with them, whatever its read met later.
        if (n->opened || (chunked && outcome == FILE_SEARCHED)) deliver_chunked(j, n);
        else deliver_file(j, n, outcome);
    }
    return true;
}
