// What each backend hands to the platform-neutral files of src/platform,
// which hold the rules both sides share (the window fit and the monitor
// choice, the executable's folder and name, the folder listings' entry
// points). Each function here is implemented once per platform; included
// only inside src/platform.
#pragma once

#include "platform/os.h"

// The running executable's full path with slashes, read on the first call
// and kept for the run; empty when the system does not say.
Str backend_exe_path(void);

// The window system's monitor list, built on first use and never rebuilt;
// *count gets its length.
Monitor **backend_monitors(u64 *count);
// The monitor nearest to the point (window_rules.h); null without monitors.
Monitor *nearest_monitor(i64 x, i64 y);

// ---- Folder listings ------------------------------------------------------
// folder_listing.cpp holds the os_list_* entry points; each backend lists.
enum ListingKind : u8 {
    LISTING_SIZED,         // files with their sizes (os_list_folder)
    LISTING_FOLDERS_ONLY,  // folders only, links to folders included
    LISTING_UNSIZED,       // plainly regular files as FILE_SIZE_UNKNOWN
};
struct ListingRequest {
    ListingKind kind;
    bool skip_pseudo;               // a folder on a pseudo file system lists nothing
    const FolderIdentity *parent;   // the folder it was listed from, or null
    FolderIdentity *identity;       // null, or zeroed and to be filled before the first entry
};
// Lists one folder, given without trailing slashes ("" for the root) and
// holding no NUL byte; reports it to the callback with exactly one
// trailing slash, and skips "." and "..". The callback is not null.
void backend_list_folder(Str folder, FolderEntryCallback callback, const ListingRequest *request);

// The rule every listing keeps: a nested listing of a folder whose listing
// is already open on this thread (a link or junction back to an ancestor)
// yields nothing, so a walk never repeats a tree it is inside. True, with
// the folder now open, when the backend may list it; listing_leave closes
// it again. False also when LISTING_DEPTH_MAX listings are open.
// listing_room, called by a backend before it fills the folder's identity,
// makes room to keep one more open listing: false when memory ran out,
// and the folder then counts as one that could not be opened.
enum { LISTING_DEPTH_MAX = 4096 };
bool listing_room(void);
bool listing_enter(u64 volume, u64 index);
void listing_leave(void);
// How many listings are open on this thread.
u32 listing_depth(void);

// Every listing reports a folder's entries in the order of their names
// (each backend's own order, whatever the file system keeps). A backend
// sorts keys: the first bytes of an entry's sort text as a number, so
// most comparisons never reach the entries, and its item (an index or an
// address); tie orders two items whose prefixes are equal, called only then.
// keys[0..n) come out in order, stable; scratch has room for n keys.
struct ListingKey {
    u64 prefix;
    u64 item;
};
typedef int (*ListingTie)(void *context, u64 a, u64 b);
void listing_sort(ListingKey *keys, ListingKey *scratch, u64 n, ListingTie tie, void *context);

static inline bool is_dot_entry(const char *name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}
