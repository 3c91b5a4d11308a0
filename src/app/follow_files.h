// Following the answer's files: the search thread watches the folders its
// walks listed, gathers the changes the system reports, and once they come
// to rest searches the changed files again and puts their rows in place in
// the stores (or, for a change the rows cannot take in place, searches the
// tree again and puts the whole answer in place at once). It also keeps the
// last complete answers, which a query typed on narrows and a query deleted
// back shows at once, for as long as no change was seen. Search thread
// only: its state is a value the thread owns.
#pragma once

#include "core/buffers.h"
#include "core/hash_set.h"
#include "platform/os.h"
#include "search/answer_cache.h"
#include "search/shared.h"

enum : u64 {
    // Folders watched at most (each costs a watch and its path): past them,
    // as past the system's own limit, changes are no longer followed.
    FOLLOW_FOLDERS_MAX = 200000,
    // Changed paths gathered at most before the tree is searched again whole.
    FOLLOW_CHANGES_MAX = 4096,
};
enum : u32 {
    FOLLOW_QUIET_MS = 150,   // changes are applied once none came for this long
    FOLLOW_BURST_MS = 1000,  // or this long after the first of a burst
};

struct FollowState {
    OsWatch *watch;
    StrBuf root;         // the root the watch is for
    PairSet folders;     // the folders the walks listed, by their path's hash and length
    u64 folder_count;
    u64 folders_max;     // FOLLOW_FOLDERS_MAX (tests give fewer)
    bool given_up;       // no watch, or the watches ran out: changes are not followed
    bool at_limit;       // the watches ran out (the system's or FOLLOW_FOLDERS_MAX)
    // Changes gathered and not applied yet: changed paths (NUL-ended, one
    // after another) and whether one asks for the whole tree again.
    StrBuf changed;
    PairSet changed_set;
    u64 changed_count;
    bool rewalk;
    u64 first_ticks, last_ticks;
    // The answer in the stores: the order it answers (texts in
    // search_arena) and whether it is complete and followed.
    SearchOrder order;
    bool shown;
    AnswerCache answers;
};

void follow_init(FollowState *f, u64 folders_max);
// Lets everything go: the watch, the sets, the texts and the kept answers
// (the program's state lives as long as its thread; tests free theirs).
void follow_free(FollowState *f);

// Before a content search of root: a root other than the watched one gets a
// watch of its own (and the kept answers go); the answer shown is let go.
void follow_begin(FollowState *f, Str root);
// Reads what the watch has gathered (the kept answers go once a change is
// seen), without applying it.
void follow_read(FollowState *f);
// The sink's hook for each folder a walk lists (context: the FollowState):
// the folder is watched.
void follow_folder(void *context, Str path);
// After the content search of order (complete or not).
void follow_shown(FollowState *f, const SearchOrder *order, bool complete);
// True when the kept answers still hold: the root is watched, its watches
// did not run out and no change was seen since.
bool follow_current(const FollowState *f, Str root);

// Reads the watch; once the gathered changes came to rest, applies them to
// the stores. True when it changed them.
bool follow_poll(FollowState *f);
// How long the thread may sleep before the next follow_poll.
u32 follow_wait_ms(const FollowState *f, u32 idle_ms);
