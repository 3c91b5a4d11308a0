#include "ui/preview_reader.h"

#include "core/text.h"

static void copy_request(PreviewRequest *to, const PreviewRequest *from) {
    StrBuf path = to->path, query = to->query;
    *to = *from;
    to->path = path;
    to->query = query;
    strbuf_set(&to->path, strbuf_str(&from->path));
    strbuf_set(&to->query, strbuf_str(&from->query));
}

namespace {
struct MatchCheck {
    MatchRule *rule;
};
}  // namespace

// The hit's line holds a match of the rule starting at its byte.
static bool holds_match(void *context, Str line, u64 at) {
    MatchRule *rule = ((MatchCheck *)context)->rule;
    enum { SPANS = 256 };
    MatchSpan spans[SPANS];
    i64 n = match_rule_find(rule, line, spans, SPANS);
    for (i64 k = 0; k < n; k++)
        if (spans[k].lo == at) return true;
    // More matches than were looked at, all before the byte: not told apart.
    return n == SPANS && spans[SPANS - 1].lo < at;
}

void preview_reader_read(PreviewRequest *r, MatchRule *rule, PreviewText *out) {
    PreviewOptions o{};
    o.budget = r->budget ? r->budget : PREVIEW_BUDGET;
    o.binary_as_text = r->binary_as_text;
    MatchCheck check{rule};
    if (r->check_match && r->query.len) {
        match_rule_update(rule, strbuf_str(&r->query), r->case_sensitive, r->pattern, r->whole_word);
        o.holds_match = holds_match;
        o.context = &check;
    }
    preview_read(strbuf_str(&r->path), r->spot, o, out);
}

// Reads the taken request into the work text, then hands that over as the
// ready one under the lock; the reader thread and a post without a thread
// both end their read here.
static void read_taken(PreviewReader *reader, u64 serial) {
    preview_reader_read(&reader->taken, &reader->rule, &reader->work);
    os_lock_enter(&reader->lock);
    PreviewText t = reader->ready;
    reader->ready = reader->work;
    reader->work = t;
    reader->ready_serial = serial;
    os_lock_leave(&reader->lock);
}

static void reader_main(OsThread *thread) {
    PreviewReader *reader = (PreviewReader *)(uintptr_t)thread->argument;
    u64 done = 0;
    for (;;) {
        os_event_wait_ms(&reader->wake, 1000);
        os_lock_enter(&reader->lock);
        bool fresh = reader->posted.serial != done;
        if (fresh) copy_request(&reader->taken, &reader->posted);
        os_lock_leave(&reader->lock);
        if (!fresh) continue;
        done = reader->taken.serial;
        read_taken(reader, done);
        os_event_signal(&reader->done);
        if (reader->notify) reader->notify();
    }
}

PreviewReader *preview_reader_create(void (*notify)(void)) {
    PreviewReader *r = (PreviewReader *)os_alloc_zeroed(sizeof(PreviewReader));
    if (!r) return nullptr;
    os_lock_init(&r->lock);
    os_event_init(&r->wake);
    os_event_init(&r->done);
    r->ready.anchor = r->work.anchor = -1;
    r->notify = notify;
    return r;
}

u64 preview_reader_post(PreviewReader *r, const PreviewRequest *request) {
    os_lock_enter(&r->lock);
    u64 serial = r->posted.serial + 1;
    copy_request(&r->posted, request);
    r->posted.serial = serial;
    os_lock_leave(&r->lock);
    if (!r->thread) r->thread = os_start_thread(reader_main, (u64)(uintptr_t)r);
    if (!r->thread) {
        // No thread to read on: read here, as the worker would.
        copy_request(&r->taken, &r->posted);
        read_taken(r, serial);
        return serial;
    }
    os_event_signal(&r->wake);
    return serial;
}

bool preview_reader_wait(PreviewReader *r, u64 serial, u32 ms) {
    u64 start = os_now_ticks();
    for (;;) {
        os_lock_enter(&r->lock);
        bool ready = r->ready_serial >= serial;
        os_lock_leave(&r->lock);
        if (ready) return true;
        u64 spent = os_ticks_to_us(os_now_ticks() - start) / 1000;
        if (spent >= ms) return false;
        os_event_wait_ms(&r->done, (u32)(ms - spent));
    }
}

bool preview_reader_take(PreviewReader *r, PreviewText *shown, u64 *serial) {
    os_lock_enter(&r->lock);
    bool newer = r->ready_serial > *serial;
    if (newer) {
        PreviewText t = *shown;
        *shown = r->ready;
        r->ready = t;
        *serial = r->ready_serial;
    }
    os_lock_leave(&r->lock);
    return newer;
}
