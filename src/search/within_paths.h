// Paths under a search's root that a search is held to
// (SearchRequest::within): the files changed while an answer is followed,
// and the folders made or removed. Each path names what is at it and
// everything under it. The list is the caller's: made, sorted and freed
// here; any thread, one owner at a time.
#pragma once

#include "core/buffers.h"

struct WithinPaths {
    StrBuf text;      // the paths, each NUL-ended
    DynArray starts;  // u64: where each begins in text
    Str *paths;       // after within_finish: sorted by their bytes, each once
    u64 count;
};

// Adds a path (trailing slashes dropped); an empty one is left out.
void within_add(WithinPaths *w, Str path);
// Sorts the paths and drops repeated ones; paths and count are then the
// list (paths not null, even for no path). False when memory ran out
// (paths is then null).
bool within_finish(WithinPaths *w);
void within_free(WithinPaths *w);

// For a sorted list of count paths: true when folder + name is one of them
// or lies under one.
bool within_covers(const Str *paths, u64 count, Str folder, Str name);
// True when folder + name is one of them (not only under one).
bool within_names(const Str *paths, u64 count, Str folder, Str name);
// True when the folder folder + name holds one of them (is an ancestor).
bool within_leads_to(const Str *paths, u64 count, Str folder, Str name);
