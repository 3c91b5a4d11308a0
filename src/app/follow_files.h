// Following the answer's files: the search thread watches the folders its
// walks listed, gathers the changes the system reports, and once they come
// to rest walks only the changed paths (files changed, made or removed,
// folders made or removed) and puts their rows in place in the stores, in
// the walk's order (or, when what changed is not known, searches the tree
// again and puts the whole answer in place at once). It also keeps the
// last complete answers, which a query typed on narrows and a query deleted
// back shows at once, each with the paths changed since it was made, which
// are searched again when it is used. Search thread only: its state is a
// value the thread owns.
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
    // Bytes of search_arena that texts of rows gone may take (when they
    // take more than the live ones too) before the live texts are moved
    // together: an answer followed for long keeps its memory.
    FOLLOW_ARENA_SLACK = 32 << 20,
    // Changed paths walked again by the search thread alone, at most.
    FOLLOW_ONE_THREAD_PATHS = 64,
};
enum : u32 {
    FOLLOW_QUIET_MS = 150,   // changes are applied once none came for this long
    FOLLOW_BURST_MS = 1000,  // or this long after the first of a burst
};

// How the last content request was served.
enum FollowServed : u8 {
    SERVED_WALK,      // the tree walked
    SERVED_NARROWED,  // a kept answer's files searched (and the paths changed since)
    SERVED_KEPT,      // a kept answer shown (with the paths changed since searched again)
};

struct FollowState {
    OsWatch *watch;
    StrBuf root;         // the root the watch is for
    PairSet folders;     // the folders the walks listed, by their path's hash and length
    u64 folder_count;
    u64 folders_max;     // FOLLOW_FOLDERS_MAX (tests give fewer)
    u32 quiet_ms;        // FOLLOW_QUIET_MS (tests may wait less)
    u64 arena_slack;     // FOLLOW_ARENA_SLACK (tests give less)
    bool given_up;       // no watch, or the watches ran out: changes are not followed
    // A folder was made, removed or moved since the last whole walk began
    // (rewatch), and the walk under way watches its folders again, known
    // paths too (rewatch_walk).
    bool rewatch, rewatch_walk;
    bool at_limit;       // the watches ran out (the system's or FOLLOW_FOLDERS_MAX)
    // Changes gathered and not applied yet: changed paths (NUL-ended, one
    // after another, no trailing slash; a rule file's change names its
    // folder) and whether what changed is not known (the whole tree again).
    StrBuf changed;
    PairSet changed_set;
    u64 changed_count;
    bool rewalk;
    u64 first_ticks, last_ticks;
    // The answer in the stores: the order it answers (texts in
    // search_arena) and whether it is complete and followed.
    SearchOrder order;
    SearchSummary summary;
    bool shown;
    FollowServed served;
    // Kept answers and the paths changed since each began.
    AnswerCache answers;
};

void follow_init(FollowState *f, u64 folders_max);
// Lets everything go: the watch, the sets, the texts and the kept answers
// (the program's state lives as long as its thread; tests free theirs).
void follow_free(FollowState *f);

// Before a content search of root: a root other than the watched one gets a
// watch of its own (and the kept answers go); the answer shown is let go.
void follow_begin(FollowState *f, Str root);
// No answer of a content search is shown (the path field's suggestions, a
// folder not found): the watch and the kept answers go; the next content
// search opens a watch of its own.
void follow_stop(FollowState *f);
// Reads what the watch has gathered, without applying it: the kept answers
// take the changed paths in (and go when what changed is not known).
void follow_read(FollowState *f);
// Drops the changes gathered for the answer shown (a new one is made, which
// the kept answers' changes account for).
void follow_forget_changes(FollowState *f);
// The sink's hook for each folder a walk lists (context: the FollowState):
// the folder is watched.
void follow_folder(void *context, Str path);
// The same for a walk of changed paths: a folder there may be a new one
// of a path watched before, and is watched again.
void follow_folder_again(void *context, Str path);
// Around a whole walk of the tree, whose folders follow_folder is told of.
void follow_walk_begins(FollowState *f);
void follow_walk_ends(FollowState *f, bool whole);
// After the content search of order (complete or not), which summary sums up.
void follow_shown(FollowState *f, const SearchOrder *order, const SearchSummary *summary, bool complete);
// True when the kept answers hold, with the paths changed since each was
// made: the root is watched, its watches did not run out and every change
// is known.
bool follow_current(const FollowState *f, Str root);

// Reads the watch; once the gathered changes came to rest, applies them to
// the stores. True when it changed them.
bool follow_poll(FollowState *f);
// How long the thread may sleep before the next follow_poll.
u32 follow_wait_ms(const FollowState *f, u32 idle_ms);
