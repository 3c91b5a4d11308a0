#include "search/answer_cache.h"

#include "core/buffers.h"
#include "search/narrowing.h"

Answer *answer_new(const SearchRequest *request, bool with_hits, u64 budget) {
    Answer *a = (Answer *)os_alloc_zeroed(sizeof(Answer));
    if (!a) return nullptr;
    const SearchRequest &r = *request;
    u64 bytes = r.root.len + r.query.len + r.file_globs.len + 3;
    a->key_texts = (char *)os_alloc(bytes);
    if (!a->key_texts) {
        os_free(a);
        return nullptr;
    }
    a->request = r;
    a->request.cancel = nullptr;
    a->request.files = nullptr;
    a->request.file_count = 0;
    char *p = a->key_texts;
    Str *texts[3] = {&a->request.root, &a->request.query, &a->request.file_globs};
    for (Str *t : texts) {
        if (t->len) memcpy(p, t->data, t->len);
        p[t->len] = 0;
        *t = Str{t->len, p};
        p += t->len + 1;
    }
    a->budget = budget;
    a->with_hits = with_hits;
    return a;
}

static void drop_hits(Answer *a) {
    os_free(a->hits);
    os_free(a->hit_texts);
    a->hits = nullptr;
    a->hit_texts = nullptr;
    a->hit_count = a->hit_cap = a->hit_texts_len = a->hit_texts_cap = 0;
    a->with_hits = false;
}

static void drop_files(Answer *a) {
    drop_hits(a);
    os_free(a->names);
    os_free(a->files);
    os_free(a->file_names);
    a->names = nullptr;
    a->files = nullptr;
    a->file_names = nullptr;
    a->names_len = a->names_cap = a->file_count = a->file_cap = 0;
    a->over = true;
}

void answer_free(Answer *a) {
    if (!a) return;
    drop_files(a);
    os_free(a->key_texts);
    os_free(a);
}

u64 answer_bytes(const Answer *a) {
    return sizeof(Answer) + a->request.root.len + a->request.query.len + a->request.file_globs.len + a->names_cap +
           a->file_cap * sizeof(AnswerFile) + a->hit_cap * sizeof(AnswerHit) + a->hit_texts_cap +
           (a->file_names ? a->file_count * sizeof(SearchFileName) : 0);
}

// Past the budget the hits go, and past it without them the files.
static bool within_budget(Answer *a) {
    if (answer_bytes(a) <= a->budget) return true;
    if (a->with_hits) drop_hits(a);
    if (answer_bytes(a) <= a->budget) return true;
    drop_files(a);
    return false;
}

void answer_add_file(Answer *a, Str folder, Str name) {
    if (a->over) return;
    os_free(a->file_names);
    a->file_names = nullptr;
    AnswerFile f{};
    // Files of one folder come together: their folder is kept once.
    const AnswerFile *last = a->file_count ? &a->files[a->file_count - 1] : nullptr;
    bool same = last && str_equal(answer_text(a->names, last->folder_at, last->folder_len), folder);
    // Taken before the blocks grow and move.
    u64 last_folder_at = last ? last->folder_at : 0;
    u64 need = a->names_len + (same ? 0 : folder.len + 1) + name.len + 1;
    if (!heap_grow((void **)&a->names, &a->names_cap, need, 1, 4096) ||
        !heap_grow((void **)&a->files, &a->file_cap, a->file_count + 1, sizeof(AnswerFile), 64)) {
        drop_files(a);
        return;
    }
    if (same) {
        f.folder_at = last_folder_at;
    } else {
        f.folder_at = a->names_len;
        if (folder.len) memcpy(a->names + a->names_len, folder.data, folder.len);
        a->names[a->names_len + folder.len] = 0;
        a->names_len += folder.len + 1;
    }
    f.folder_len = folder.len;
    f.name_at = a->names_len;
    f.name_len = name.len;
    if (name.len) memcpy(a->names + a->names_len, name.data, name.len);
    a->names[a->names_len + name.len] = 0;
    a->names_len += name.len + 1;
    f.first_hit = a->hit_count;
    a->files[a->file_count++] = f;
    within_budget(a);
}

void answer_add_hits(Answer *a, const FoundHit *hits, u64 count) {
    if (a->over || !a->with_hits || !a->file_count || !count) return;
    u64 text_bytes = 0;
    for (u64 i = 0; i < count; i++) text_bytes += hits[i].text.len;
    if (!heap_grow((void **)&a->hits, &a->hit_cap, a->hit_count + count, sizeof(AnswerHit), 256) ||
        !heap_grow((void **)&a->hit_texts, &a->hit_texts_cap, a->hit_texts_len + text_bytes + 1, 1, 4096)) {
        drop_hits(a);
        return;
    }
    for (u64 i = 0; i < count; i++) {
        const FoundHit &h = hits[i];
        a->hits[a->hit_count++] = AnswerHit{h.line, h.column, h.byte_offset, a->hit_texts_len, h.text.len};
        if (h.text.len) memcpy(a->hit_texts + a->hit_texts_len, h.text.data, h.text.len);
        a->hit_texts_len += h.text.len;
    }
    a->files[a->file_count - 1].hit_count += count;
    within_budget(a);
}

const SearchFileName *answer_file_names(Answer *a) {
    // A list of no files is still a list: the search then reads nothing.
    static const SearchFileName no_files[1] = {};
    if (a->over) return nullptr;
    if (!a->file_count) return no_files;
    if (a->file_names) return a->file_names;
    a->file_names = (SearchFileName *)os_alloc(a->file_count * sizeof(SearchFileName));
    if (!a->file_names) return nullptr;
    for (u64 i = 0; i < a->file_count; i++) {
        const AnswerFile &f = a->files[i];
        a->file_names[i] = SearchFileName{answer_text(a->names, f.folder_at, f.folder_len),
                                          answer_text(a->names, f.name_at, f.name_len)};
    }
    return a->file_names;
}

// ---- The cache ----------------------------------------------------------

static void take_out(AnswerCache *c, u32 i) {
    for (u32 k = i; k + 1 < c->count; k++) c->entries[k] = c->entries[k + 1];
    c->count--;
}

static void put_first(AnswerCache *c, Answer *a) {
    for (u32 k = c->count; k > 0; k--) c->entries[k] = c->entries[k - 1];
    c->entries[0] = a;
    c->count++;
}

static u64 changes_bytes(const AnswerCache *c) { return c->changes.text.cap + c->changes.starts.cap * sizeof(u64); }

u64 answer_cache_bytes(const AnswerCache *c) {
    u64 total = changes_bytes(c);
    for (u32 i = 0; i < c->count; i++) total += answer_bytes(c->entries[i]);
    return total;
}

void answer_cache_changed(AnswerCache *c, Str path) {
    if (c->change_count - c->changes_first >= ANSWER_CHANGES_MAX) {
        // Too many to read again: whatever is kept is searched anew.
        for (u32 i = 0; i < c->count; i++) answer_free(c->entries[i]);
        c->count = 0;
        within_free(&c->changes);
        c->changes_first = c->change_count;
    }
    u64 before = c->changes.starts.count;
    within_add(&c->changes, path);
    if ((u64)c->changes.starts.count != before) c->change_count++;
}

void answer_cache_stale(const AnswerCache *c, const Answer *a, WithinPaths *out) {
    const u64 *starts = (const u64 *)c->changes.starts.items;
    for (u64 n = a->seen > c->changes_first ? a->seen : c->changes_first; n < c->change_count; n++)
        within_add(out, str_cstr(c->changes.text.data + starts[n - c->changes_first]));
}

void answer_cache_put(AnswerCache *c, Answer *a, u64 mark) {
    if (!a) return;
    a->seen = mark;
    if (a->over || !search_complete(&a->summary) || mark < c->changes_first ||
        answer_bytes(a) + changes_bytes(c) > ANSWER_CACHE_BYTES) {
        answer_free(a);
        return;
    }
    // An answer to the same request is replaced.
    for (u32 i = 0; i < c->count; i++)
        if (search_same_answer(&c->entries[i]->request, &a->request)) {
            answer_free(c->entries[i]);
            take_out(c, i);
            break;
        }
    u64 total = answer_bytes(a) + answer_cache_bytes(c);
    while (c->count && (c->count == ANSWER_CACHE_ENTRIES || total > ANSWER_CACHE_BYTES)) {
        Answer *old = c->entries[c->count - 1];
        total -= answer_bytes(old);
        answer_free(old);
        c->count--;
    }
    put_first(c, a);
}

Answer *answer_cache_find(AnswerCache *c, const SearchRequest *request) {
    for (u32 i = 0; i < c->count; i++) {
        Answer *a = c->entries[i];
        if (!a->with_hits || !search_same_answer(&a->request, request)) continue;
        take_out(c, i);
        put_first(c, a);
        return a;
    }
    return nullptr;
}

Answer *answer_cache_narrowing(AnswerCache *c, const SearchRequest *request) {
    u32 best = c->count;
    for (u32 i = 0; i < c->count; i++) {
        Answer *a = c->entries[i];
        if (!search_narrows(&a->request, request)) continue;
        if (best == c->count || a->file_count < c->entries[best]->file_count) best = i;
    }
    if (best == c->count) return nullptr;
    Answer *a = c->entries[best];
    take_out(c, best);
    put_first(c, a);
    return a;
}

void answer_cache_clear(AnswerCache *c) {
    for (u32 i = 0; i < c->count; i++) answer_free(c->entries[i]);
    c->count = 0;
    within_free(&c->changes);
    c->changes_first = c->change_count;
}
