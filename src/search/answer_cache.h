// A search's answer kept after it ended: its files with hits, in order,
// with their hits when they fit, and the request it answers. The last few
// complete answers are kept in an AnswerCache, within a bound on their
// memory, so that a query typed on narrows the one before it and one
// deleted back shows its answer at once. An answer and a cache belong to
// the thread that made them.
#pragma once

#include "search/engine.h"
#include "search/within_paths.h"

// One of an answer's files; texts as offsets into the answer's name block.
struct AnswerFile {
    u64 folder_at, folder_len, name_at, name_len;
    u64 first_hit, hit_count;  // in the answer's hits, when it keeps them
};
// One of its hits; the text as an offset into the answer's hit texts.
struct AnswerHit {
    u64 line, column, byte_offset;
    u64 text_at, text_len;
};

struct Answer {
    SearchRequest request;  // the request it answers: no cancel flag, no file list; texts in key_texts
    char *key_texts;
    SearchSummary summary;
    u64 budget;       // bytes it may take in all
    bool with_hits;   // its hits are kept (else its files alone)
    bool over;        // its files did not fit the budget: it answers nothing
    char *names;
    u64 names_len, names_cap;
    AnswerFile *files;
    u64 file_count, file_cap;
    AnswerHit *hits;
    u64 hit_count, hit_cap;
    char *hit_texts;
    u64 hit_texts_len, hit_texts_cap;
    // The files as a search takes them (answer_file_names), made once.
    SearchFileName *file_names;
    // The changes it has taken in: its cache's change count (answer_cache_mark)
    // when its search began. The paths changed since are read again when it
    // is used (answer_cache_stale).
    u64 seen;
};

// An empty answer for request (its texts copied) that keeps its hits when
// with_hits, within budget bytes. Null when memory ran out.
Answer *answer_new(const SearchRequest *request, bool with_hits, u64 budget);
void answer_free(Answer *a);
// The next file with hits, then its hits (any number of calls, for the
// file added last). Past the budget, hits are let go first (the answer
// keeps its files), then the files (it is over).
void answer_add_file(Answer *a, Str folder, Str name);
void answer_add_hits(Answer *a, const FoundHit *hits, u64 count);
// The bytes it takes.
u64 answer_bytes(const Answer *a);
// Its files as a search's list (SearchRequest::files, file_count files),
// valid while the answer is. Null when memory ran out.
const SearchFileName *answer_file_names(Answer *a);
inline Str answer_text(const char *block, u64 at, u64 len) { return Str{len, block + at}; }

enum { ANSWER_CACHE_ENTRIES = 8 };
enum : u64 { ANSWER_CACHE_BYTES = 64 << 20 };
// Changed paths the cache remembers at most; past them every answer goes.
enum : u64 { ANSWER_CHANGES_MAX = 4096 };

// The most recent answer first, and the paths changed (files, and folders
// made or removed) since the oldest of them began: changes[i] is change
// number changes_first + i.
struct AnswerCache {
    Answer *entries[ANSWER_CACHE_ENTRIES];
    u32 count;
    WithinPaths changes;
    u64 changes_first, change_count;
};

// A path changed (at it and under it, anything may differ now). Past
// ANSWER_CHANGES_MAX changes, the answers go.
void answer_cache_changed(AnswerCache *c, Str path);
// The number of the next change: a search that begins now takes in every
// change before it.
inline u64 answer_cache_mark(const AnswerCache *c) { return c->change_count; }
// The paths changed since a's search began, added to out (not finished).
void answer_cache_stale(const AnswerCache *c, const Answer *a, WithinPaths *out);

// Keeps a complete answer (the cache owns it from now on) whose search
// began at mark (answer_cache_mark): the least recent ones go while all
// would take more than ANSWER_CACHE_BYTES; one over the bound alone, not
// complete, or older than the changes remembered, is freed at once.
void answer_cache_put(AnswerCache *c, Answer *a, u64 mark);
// The kept answer to request, with its hits, made the most recent; null
// when there is none.
Answer *answer_cache_find(AnswerCache *c, const SearchRequest *request);
// The kept answer that request narrows (search/narrowing.h) with the
// fewest files, made the most recent; null when none does.
Answer *answer_cache_narrowing(AnswerCache *c, const SearchRequest *request);
// Forgets every answer and every change (what changed is not known).
void answer_cache_clear(AnswerCache *c);
// The bytes its answers and changes take.
u64 answer_cache_bytes(const AnswerCache *c);
