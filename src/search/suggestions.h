// Path completion: the subfolders (or roots) that a typed path can go on
// with, each filed as matching or other. A request of its own, with its own
// cancel flag and sink, like a content search; any thread may run one.
#pragma once

#include <atomic>

#include "core/arena.h"
#include "core/base.h"
#include "core/buffers.h"

struct SuggestRequest {
    Str path;                         // as typed
    const std::atomic<bool> *cancel;  // raised by a newer request; may be null
    Arena *scratch;                   // for the folder a "~/" or relative path names
};

// Receives the candidates in listing order; the texts are valid during the
// call only.
struct SuggestSink {
    void *context;
    // A folder's name or a root; matching: it begins with the text typed
    // after the last slash. Returns whether the listing goes on.
    bool (*suggestion)(void *context, Str text, bool matching);
    // The listing ran to its end, not cancelled: the candidates are shown
    // ordered by name (sort_suggestions). May be null.
    void (*finished)(void *context);
};

// Lists the suggestions for a path: the roots when it holds no slash; the
// subfolders of the folder before its last slash otherwise. Where the
// system's one root is "/", a path whose only slash leads ("/", "/us")
// lists that root.
void suggest_run(const SuggestRequest *request, SuggestSink sink);

// True when prefix is empty or candidate begins with it, ASCII case ignored.
bool suggestion_prefix_matches(Str candidate, Str prefix);

// One listing's jobs; context is a SuggestJob.
struct SuggestJob {
    const SuggestRequest *request;
    SuggestSink sink;
    Str prefix;  // the text after the path's last slash, or the whole path
};
// DriveCallback. A root is filed without its trailing slash ("C:"), except
// a root that is a lone slash, which stays "/".
bool suggest_drive_job(void *context, Str drive);
// FolderEntryCallback. Files are not suggested.
bool suggest_folder_job(void *context, Str folder, Str name, u64 size, bool is_folder);

// Orders suggestions by name, ASCII case ignored (equal names then by their
// bytes), so that the list reads like a folder listing.
void sort_suggestions(Str *items, u64 count);
// The same over a store of Str (its lock held).
void sort_suggestions_locked(DynArray *store);
