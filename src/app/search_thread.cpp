#include "app/search_thread.h"

#include "app/follow_files.h"
#include "search/narrowing.h"
#include "search/walk_order.h"
#include "search/within_paths.h"

#include <stdint.h>

#include "core/arena.h"
#include "core/text.h"
#include "search/shared.h"
#include "search/suggestions.h"


enum { SEARCH_POLL_MS = 100 };
enum : u64 {
    // What the arena keeps committed beyond what a served request's answer
    // uses: the pages of a past large result go back once it is replaced.
    SEARCH_ARENA_KEPT = 1 << 20,
    // Pages decommitted at a time, between looks at the request flag.
    SEARCH_ARENA_GIVE_BACK_STEP = 8 << 20,
};

// A hit past what 32 bits hold (a file or line beyond 2 GiB) keeps every
// number that fits exact; one that does not shows INT32_MAX rather than a
// wrapped, plausible-looking wrong number.
static i32 saturate_i32(u64 v) { return v > (u64)INT32_MAX ? INT32_MAX : (i32)v; }

// The hits of the file at index in file_store (none when the store could not
// take the file: they would name another).
static void store_hits(const StoreSinkState *state, i32 index, const FoundHit *hits, u64 hit_count) {
    if (index >= 0) {
        for (u64 i = 0; i < hit_count; i++) {
            const FoundHit &f = hits[i];
            SearchHit hit{};
            hit.file = index;
            hit.request = state->request;
            hit.line = saturate_i32(f.line);
            hit.column = saturate_i32(f.column);
            hit.byte_offset = saturate_i32(f.byte_offset);
            hit.text = f.text.len ? arena_copy(&search_arena, f.text) : Str{0, nullptr};
            append_line_hit(hit);
        }
    }
    if (hit_count) {
        search_status.hits.fetch_add(hit_count);
        notify_interface();
    }
}

static bool store_file(void *context, Str folder, Str name, const FoundHit *hits, u64 hit_count) {
    StoreSinkState *state = (StoreSinkState *)context;
    SearchFile file{arena_copy(&search_arena, folder), arena_copy(&search_arena, name)};
    i32 index = append_file(file);
    state->file = index;
    state->with_hits = hit_count != 0;
    search_status.files_searched.fetch_add(1);
    if (hit_count) search_status.files_with_hits.fetch_add(1);
    if (state->answer && hit_count) {
        answer_add_file(state->answer, folder, name);
        answer_add_hits(state->answer, hits, hit_count);
    }
    store_hits(state, index, hits, hit_count);
    return true;
}

// A large file's later parts: their hits join the file stored last.
static bool store_more(void *context, Str folder, Str name, const FoundHit *hits, u64 hit_count) {
    (void)folder;
    (void)name;
    StoreSinkState *state = (StoreSinkState *)context;
    if (hit_count && !state->with_hits) {
        state->with_hits = true;
        search_status.files_with_hits.fetch_add(1);
        if (state->answer) answer_add_file(state->answer, folder, name);
    }
    if (state->answer) answer_add_hits(state->answer, hits, hit_count);
    store_hits(state, state->file, hits, hit_count);
    return true;
}

static void store_skipped(void *context, Str folder, Str name, SearchSkip why) {
    (void)folder;
    (void)name;
    if (why == SKIP_SIZE) {
        search_status.files_skipped_size.fetch_add(1);
    } else {
        search_status.files_unreadable.fetch_add(1);
        ((StoreSinkState *)context)->unreadable++;
    }
}

static void store_folder(void *context, Str path) {
    StoreSinkState *state = (StoreSinkState *)context;
    if (state->follow) follow_folder(state->follow, path);
}

SearchSink store_sink(StoreSinkState *state) {
    SearchSink sink{state, store_file, store_skipped};
    sink.more = store_more;
    sink.folder = store_folder;
    return sink;
}

static bool store_suggestion(void *context, Str text, bool matching) {
    (void)context;
    append_suggestion(matching, arena_copy(&search_arena, text));
    notify_interface();
    return true;
}

static void sort_stored_suggestions(void *context) {
    (void)context;
    os_lock_enter(&results_lock);
    sort_suggestions_locked(&matching_suggestion_store);
    sort_suggestions_locked(&other_suggestion_store);
    os_lock_leave(&results_lock);
    notify_interface();
}

SuggestSink suggestion_store_sink(void) { return SuggestSink{nullptr, store_suggestion, sort_stored_suggestions}; }

// Hits found apart from a search (at and under the paths changed since a
// kept answer was made), fed to the stores' sink among the search's own
// files in the walk's order, the request's hit limit counted over both.
namespace {
struct MergeSink {
    SearchSink inner;
    const Answer *fresh;  // files with hits, in the walk's order; may be null
    u64 next;             // its next file
    u64 max_hits, hits, files_with_hits;
    bool stopped_at_limit;
    bool with_hits;  // the file fed last has hits
    FoundHit *scratch;
    u64 scratch_cap;
};
}  // namespace

// Hits of a file (first: its first ones) within the limit; false ends it.
static bool merge_feed(MergeSink *m, Str folder, Str name, const FoundHit *hits, u64 count, bool first) {
    if (m->stopped_at_limit) return false;
    u64 take = count;
    if (m->max_hits && m->hits + count > m->max_hits) {
        take = m->max_hits - m->hits;
        m->stopped_at_limit = true;
    }
    m->hits += take;
    if (first) m->with_hits = false;
    if (take && !m->with_hits) {
        m->with_hits = true;
        m->files_with_hits++;
    }
    bool go_on = true;
    if (first) go_on = m->inner.file(m->inner.context, folder, name, hits, take);
    else if (take) go_on = m->inner.more(m->inner.context, folder, name, hits, take);
    return go_on && !m->stopped_at_limit;
}

// File i of a kept answer, fed as a search would give it.
static bool merge_feed_answer(MergeSink *m, const Answer *a, u64 i) {
    const AnswerFile &f = a->files[i];
    if (!heap_grow((void **)&m->scratch, &m->scratch_cap, f.hit_count + 1, sizeof(FoundHit), 256)) return false;
    for (u64 k = 0; k < f.hit_count; k++) {
        const AnswerHit &h = a->hits[f.first_hit + k];
        m->scratch[k] = FoundHit{h.line, h.column, h.byte_offset, answer_text(a->hit_texts, h.text_at, h.text_len)};
    }
    return merge_feed(m, answer_text(a->names, f.folder_at, f.folder_len), answer_text(a->names, f.name_at, f.name_len),
                      m->scratch, f.hit_count, true);
}

// The fresh files that come before folder + name (all of them for an
// empty name and folder: the end).
static bool merge_fresh_before(MergeSink *m, Str folder, Str name, bool all) {
    const Answer *a = m->fresh;
    for (; a && m->next < a->file_count; m->next++) {
        const AnswerFile &f = a->files[m->next];
        if (!all && walk_order_compare(answer_text(a->names, f.folder_at, f.folder_len),
                                       answer_text(a->names, f.name_at, f.name_len), folder, name) >= 0)
            break;
        if (!merge_feed_answer(m, a, m->next)) {
            m->next++;
            return false;
        }
    }
    return true;
}

static bool merge_file(void *context, Str folder, Str name, const FoundHit *hits, u64 count) {
    MergeSink *m = (MergeSink *)context;
    if (!merge_fresh_before(m, folder, name, false)) return false;
    return merge_feed(m, folder, name, hits, count, true);
}

static bool merge_more(void *context, Str folder, Str name, const FoundHit *hits, u64 count) {
    return merge_feed((MergeSink *)context, folder, name, hits, count, false);
}

static void merge_skipped(void *context, Str folder, Str name, SearchSkip why) {
    MergeSink *m = (MergeSink *)context;
    m->inner.skipped(m->inner.context, folder, name, why);
}

static void merge_folder(void *context, Str path) {
    MergeSink *m = (MergeSink *)context;
    m->inner.folder(m->inner.context, path);
}

static SearchSink merge_sink(MergeSink *m) {
    SearchSink sink{m, merge_file, merge_skipped};
    sink.more = merge_more;
    sink.folder = merge_folder;
    return sink;
}

// Takes a run's summary and counts (and those of the hits merged in) into
// the status.
static void store_summary(SearchSummary *s, const StoreSinkState *state, const MergeSink *merged) {
    if (merged) {
        s->hits = merged->hits;
        s->files_with_hits = merged->files_with_hits;
        if (merged->stopped_at_limit) {
            s->stopped_at_limit = true;
            s->stopped_by_sink = false;
        }
    }
    if (s->stopped_at_limit) search_status.stopped_at_limit.store(true);
    search_status.folders_unopened.fetch_add(s->folders_unopened);
    // The sink counted the unreadable files it was told of; the walk's count
    // has those it lost for want of memory too.
    if (s->files_unreadable > state->unreadable)
        search_status.files_unreadable.fetch_add(s->files_unreadable - state->unreadable);
    search_status.rule_files_cut.fetch_add(s->rule_files_cut);
}

// A search of a list of files (request->files) with fresh's files merged
// in among them, into the stores.
static SearchSummary search_merged_into_stores(const SearchRequest *request, const Answer *fresh, Answer *answer,
                                               FollowState *follow) {
    StoreSinkState state{-1, false, (u32)search_requests_taken.load(), answer, follow};
    MergeSink m{store_sink(&state), fresh, 0, request->max_hits, 0, 0, false, false, nullptr, 0};
    // The limit counts over both, here.
    SearchRequest r = *request;
    r.max_hits = 0;
    SearchSummary s = search_run(&r, merge_sink(&m));
    if (!s.cancelled && !s.stopped_by_sink) merge_fresh_before(&m, Str{0, ""}, Str{0, ""}, true);
    store_summary(&s, &state, &m);
    os_free(m.scratch);
    return s;
}

SearchSummary search_into_stores(const SearchRequest *request, Answer *answer, FollowState *follow) {
    // Its records carry the request being served (taken last), so none of
    // them enters the list once a newer one is taken.
    StoreSinkState state{-1, false, (u32)search_requests_taken.load(), answer, follow};
    SearchSummary s = search_run(request, store_sink(&state));
    store_summary(&s, &state, nullptr);
    return s;
}

// A NUL-terminated copy with spare bytes after it, or an empty text.
static Str copy_text(Str text, u64 spare) {
    if (text.len == 0) return Str{0, nullptr};
    char *p = (char *)arena_push(&search_arena, text.len + 1 + spare);
    if (!p) return Str{0, nullptr};
    memcpy(p, text.data, text.len);
    p[text.len] = 0;
    return Str{text.len, p};
}

SearchOrder take_order(void) {
    os_lock_enter(&results_lock);
    search_requested.store(false);
    stores_empty_locked();
    // Only now that no record points into the arena may it be reused.
    arena_reset(&search_arena);
    SearchOrder o = posted_order;
    o.search.root = copy_text(posted_order.search.root, 1);
    o.search.query = copy_text(posted_order.search.query, 0);
    o.search.file_globs = copy_text(posted_order.search.file_globs, 0);
    o.number = search_requests_taken.load() + 1;
    search_requests_taken.store(o.number);
    search_status_reset(o.number);
    // The new request's rows have not moved.
    row_moves.edit = 0;
    row_moves.mapped = false;
    row_moves.runs = 0;
    if (o.posted_ticks) search_status.started_ticks.store(o.posted_ticks);
    os_lock_leave(&results_lock);
    return o;
}

bool give_back_memory(const std::atomic<bool> *stop) {
    if (stop->load()) return false;
    os_lock_enter(&results_lock);
    ReleasedStores released = stores_release_locked();
    os_lock_leave(&results_lock);
    bool large = released.items[0] || released.items[1] || search_arena.committed > SEARCH_ARENA_FIRST_COMMIT;
    stores_free_released(&released);
    // The engine's buffers and the heap's free pages too, once a result
    // was large enough to matter; the helpers trim the heap, off this
    // thread.
    if (large) search_release_memory();
    while (!arena_decommit_step(&search_arena, SEARCH_ARENA_KEPT, SEARCH_ARENA_GIVE_BACK_STEP))
        if (stop->load()) return false;
    return true;
}

SearchRequest order_request(const SearchOrder *o) {
    SearchRequest request = o->search;
    // A path naming a file is searched as that one file.
    Str root = request.root;
    if (root.len && root.data[root.len - 1] != '/' && os_path_is_folder(root)) {
        ((char *)root.data)[root.len] = '/';
        ((char *)root.data)[root.len + 1] = 0;
        request.root.len++;
    }
    request.cancel = &search_requested;
    return request;
}

// A kept answer put in the stores as its search would have, with its counts.
static void restore_answer(const Answer *a, u64 number) {
    for (u64 i = 0; i < a->file_count; i++) {
        const AnswerFile &f = a->files[i];
        SearchFile file{arena_copy(&search_arena, answer_text(a->names, f.folder_at, f.folder_len)),
                        arena_copy(&search_arena, answer_text(a->names, f.name_at, f.name_len))};
        i32 index = append_file(file);
        for (u64 k = f.first_hit; index >= 0 && k < f.first_hit + f.hit_count; k++) {
            const AnswerHit &h = a->hits[k];
            SearchHit hit{};
            hit.file = index;
            hit.request = (u32)number;
            hit.line = saturate_i32(h.line);
            hit.column = saturate_i32(h.column);
            hit.byte_offset = saturate_i32(h.byte_offset);
            Str text = answer_text(a->hit_texts, h.text_at, h.text_len);
            hit.text = text.len ? arena_copy(&search_arena, text) : Str{0, nullptr};
            append_line_hit(hit);
        }
    }
}

// The counts of the walk an answer stands for: a narrowed search reads only
// its source's files, but answers for every file that walk read.
static void carry_walk_counts(SearchSummary *s, const SearchSummary *walk) {
    s->files_searched = walk->files_searched;
    s->files_skipped_size = walk->files_skipped_size;
    s->files_unreadable = walk->files_unreadable;
    s->folders_unopened = walk->folders_unopened;
    s->rule_files_cut = walk->rule_files_cut;
}

static void show_walk_counts(const SearchSummary *s) {
    search_status.files_searched.store(s->files_searched);
    search_status.files_skipped_size.store(s->files_skipped_size);
    search_status.files_unreadable.store(s->files_unreadable);
    search_status.folders_unopened.store(s->folders_unopened);
    search_status.rule_files_cut.store(s->rule_files_cut);
}

namespace {
struct FreshSink {
    Answer *answer;
    FollowState *follow;
};
}  // namespace

static bool fresh_file(void *context, Str folder, Str name, const FoundHit *hits, u64 count) {
    (void)folder;
    (void)name;
    answer_add_hits(((FreshSink *)context)->answer, hits, count);
    return true;
}

static void fresh_file_with_hits(void *context, Str folder, Str name) {
    answer_add_file(((FreshSink *)context)->answer, folder, name);
}

static void fresh_folder(void *context, Str path) { follow_folder_again(((FreshSink *)context)->follow, path); }

// The hits of request at and under the paths changed since a kept answer's
// search began, in the walk's order: an answer of their own, or null when
// it did not fit its budget or was not complete.
static Answer *search_changed(const SearchRequest *request, const WithinPaths *changed, FollowState *follow) {
    SearchRequest r = *request;
    r.files = nullptr;
    r.file_count = 0;
    r.within = changed->paths;
    r.within_count = changed->count;
    r.max_hits = 0;
    if (changed->count <= FOLLOW_ONE_THREAD_PATHS) r.threads = 1;
    Answer *a = answer_new(&r, true, ANSWER_CACHE_BYTES);
    if (!a) return nullptr;
    FreshSink fresh{a, follow};
    SearchSink sink{&fresh, fresh_file, nullptr};
    sink.more = fresh_file;
    sink.file_with_hits = fresh_file_with_hits;
    sink.folder = fresh_folder;
    SearchSummary s = search_run(&r, sink);
    if (!search_complete(&s) || a->over || !a->with_hits) {
        answer_free(a);
        return nullptr;
    }
    return a;
}

static void show_done(const SearchSummary *s) {
    show_walk_counts(s);
    search_status.hits.store(s->hits);
    search_status.files_with_hits.store(s->files_with_hits);
    if (s->stopped_at_limit) search_status.stopped_at_limit.store(true);
    search_status.ended_ticks.store(os_now_ticks());
    search_status.done.store(true);
}

// A kept answer put in the stores with the files at and under the changed
// paths searched again (fresh) in their place.
static void restore_changed(const SearchRequest *request, const Answer *kept, const Answer *fresh,
                            const WithinPaths *changed, const SearchOrder *o, FollowState *follow, u64 mark) {
    Answer *answer = answer_new(request, true, ANSWER_CACHE_BYTES);
    StoreSinkState state{-1, false, (u32)o->number, answer, follow};
    MergeSink m{store_sink(&state), fresh, 0, request->max_hits, 0, 0, false, false, nullptr, 0};
    bool go_on = true;
    for (u64 i = 0; go_on && i < kept->file_count; i++) {
        const AnswerFile &f = kept->files[i];
        Str folder = answer_text(kept->names, f.folder_at, f.folder_len), name = answer_text(kept->names, f.name_at, f.name_len);
        if (within_covers(changed->paths, changed->count, folder, name)) continue;
        go_on = merge_fresh_before(&m, folder, name, false) && merge_feed_answer(&m, kept, i);
    }
    if (go_on) merge_fresh_before(&m, Str{0, ""}, Str{0, ""}, true);
    os_free(m.scratch);
    SearchSummary s = kept->summary;
    s.hits = m.hits;
    s.files_with_hits = m.files_with_hits;
    s.stopped_at_limit = m.stopped_at_limit;
    show_done(&s);
    if (answer) {
        answer->summary = s;
        answer_cache_put(&follow->answers, answer, mark);
    }
    follow_shown(follow, o, &s, true);
}

// The files of a kept answer that no changed path covers, as a search's
// list, in a heap block for the caller to free; null when memory ran out.
static SearchFileName *files_left(Answer *a, const WithinPaths *changed, u64 *count) {
    const SearchFileName *all = answer_file_names(a);
    *count = 0;
    if (!all) return nullptr;
    SearchFileName *left = (SearchFileName *)os_alloc((a->file_count + 1) * sizeof(SearchFileName));
    if (!left) return nullptr;
    for (u64 i = 0; i < a->file_count; i++)
        if (!within_covers(changed->paths, changed->count, all[i].folder, all[i].name)) left[(*count)++] = all[i];
    return left;
}

static void search_contents(const SearchOrder *o, FollowState *follow) {
    SearchRequest request = order_request(o);
    if (request.query.len == 0) return;
    // An invalid pattern searches nothing: the status shows why (the
    // interface compiles the query again for PCRE2's message).
    if (request.query_kind == QUERY_PATTERN && text_has_pattern_chars(request.query) &&
        !pattern_check(request.query, request.case_sensitive, nullptr, request.whole_word)) {
        search_status.pattern_invalid.store(true);
        search_status.ended_ticks.store(os_now_ticks());
        search_status.done.store(true);
        return;
    }
    // While the tree is watched, a kept answer stands, with the paths
    // changed since its search began searched again: shown at once when it
    // is this request's, narrowed when it holds this request's. F5 asks for
    // the walk whatever is kept.
    Answer *source = nullptr, *fresh = nullptr;
    WithinPaths changed{};
    SearchFileName *left = nullptr;
    u64 mark = 0;
    if (follow) {
        follow_begin(follow, request.root);
        // The answer made now takes in every change read so far.
        follow_forget_changes(follow);
        if (o->from_scratch) answer_cache_clear(&follow->answers);
        mark = answer_cache_mark(&follow->answers);
        follow->served = SERVED_WALK;
        if (follow_current(follow, request.root)) {
            Answer *kept = answer_cache_find(&follow->answers, &request);
            source = kept ? kept : answer_cache_narrowing(&follow->answers, &request);
            if (source) {
                answer_cache_stale(&follow->answers, source, &changed);
                bool ok = within_finish(&changed);
                if (ok && changed.count) ok = (fresh = search_changed(&request, &changed, follow)) != nullptr;
                if (!ok) source = kept = nullptr;
            }
            follow->served = kept ? SERVED_KEPT : source ? SERVED_NARROWED : SERVED_WALK;
            if (kept && !changed.count) {
                restore_answer(kept, o->number);
                SearchSummary s = kept->summary;
                show_done(&s);
                follow_shown(follow, o, &s, true);
                within_free(&changed);
                return;
            }
            if (kept) {
                restore_changed(&request, kept, fresh, &changed, o, follow, mark);
                answer_free(fresh);
                within_free(&changed);
                return;
            }
            if (source) {
                const SearchFileName *files = nullptr;
                u64 count = source->file_count;
                if (changed.count) files = left = files_left(source, &changed, &count);
                else files = answer_file_names(source);
                if (files) {
                    request.files = files;
                    request.file_count = count;
                } else {
                    source = nullptr;
                    answer_free(fresh);
                    fresh = nullptr;
                    follow->served = SERVED_WALK;
                }
            }
        }
    }
    Answer *answer = follow && follow->watch ? answer_new(&request, true, ANSWER_CACHE_BYTES) : nullptr;
    search_running.store(true);
    // A whole walk watches again the folders of paths a folder change met.
    bool walk = follow && !source;
    if (walk) follow_walk_begins(follow);
    SearchSummary summary = fresh ? search_merged_into_stores(&request, fresh, answer, follow)
                                  : search_into_stores(&request, answer, follow);
    if (walk) follow_walk_ends(follow, !summary.cancelled && !summary.stopped_at_limit);
    if (source) {
        carry_walk_counts(&summary, &source->summary);
        show_walk_counts(&summary);
    }
    answer_free(fresh);
    os_free(left);
    within_free(&changed);
    // Nothing was read: the status shows the glob.
    if (summary.glob_invalid) search_status.glob_invalid.store(true);
    search_status.lines_too_complex.store(summary.lines_too_complex);
    search_status.files_given_up.store(summary.files_given_up);
    // Compiled once more by the engine, which may still refuse it (memory).
    if (summary.pattern_invalid) search_status.pattern_invalid.store(true);
    search_status.ended_ticks.store(os_now_ticks());
    search_status.done.store(true);
    search_running.store(false);
    if (follow) {
        bool complete = search_complete(&summary);
        follow_read(follow);
        if (answer) {
            answer->summary = summary;
            // The changes read since the search began are its answer's to
            // take in when it is used.
            if (complete && follow_current(follow, request.root)) answer_cache_put(&follow->answers, answer, mark);
            else answer_free(answer);
        }
        follow_shown(follow, o, &summary, !summary.cancelled);
    }
}

void serve_order(const SearchOrder *o, FollowState *follow) {
    Str root = o->search.root;
    // The stores were emptied: no answer is shown until one is made.
    if (follow) follow->shown = false;
    bool contents = o->kind == ORDER_CONTENTS && root.len && os_path_exists(root);
    // Nothing that follows shows an answer to keep up to date: a watch left
    // open would only cost the system's watches, and hold the folder.
    if (follow && !contents) follow_stop(follow);
    if (contents) {
        search_contents(o, follow);
    } else if (o->kind == ORDER_SUGGESTIONS) {
        SuggestRequest suggest{root, &search_requested, &search_arena};
        suggest_run(&suggest, suggestion_store_sink());
        // Enter on a path that names nothing: said before the field is left.
        if (o->say_missing && root.len && !os_path_exists(root)) search_status.folder_missing.store(true);
    } else if (o->kind == ORDER_CONTENTS && root.len) {
        // Said at once: the status text shows "folder not found".
        search_status.folder_missing.store(true);
    }
    search_requests_done.store(o->number);
    // Every request ends in a frame: its totals, an emptied list (an empty
    // query searches nothing) or "folder not found".
    notify_interface_now();
}

void serve_one_request(FollowState *follow) {
    SearchOrder order = take_order();
    serve_order(&order, follow);
    give_back_memory(&search_requested);
}

void search_thread_main(OsThread *thread) {
    (void)thread;
    if (!search_arena.base) {
        u64 half = os_physical_memory() / 2;
        arena_init(&search_arena, half, SEARCH_ARENA_FIRST_COMMIT);
    }
    // The thread's own: the watch of the answer's files and the answers kept.
    FollowState follow;
    follow_init(&follow, FOLLOW_FOLDERS_MAX);
    for (;;) {
        if (search_requested.load()) serve_one_request(&follow);
        follow_poll(&follow);
        // Woken at once by request_search; the poll bounds the wait for a
        // flag raised without it.
        os_event_wait_ms(&search_wake, follow_wait_ms(&follow, SEARCH_POLL_MS));
    }
}
