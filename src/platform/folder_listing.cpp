// The folder listings' entry points and the loop rule they share; each
// backend lists one folder (backend_list_folder). Any thread: the open
// listings are per thread.
#include "core/path_text.h"
#include "platform/backend.h"

struct OpenFolder {
    u64 volume;
    u64 index;
};
// The folders whose listing is open on this thread, outermost first. On
// the heap, grown as deep listings need it: a thread's static thread-local
// block is zeroed, every page of it, when the thread starts, and an array
// for the deepest listing made each of 64 search workers cost 64 KiB.
static thread_local OpenFolder *open_folders;
static thread_local u32 open_folder_count, open_folder_cap;

bool listing_room(void) {
    if (open_folder_count < open_folder_cap || open_folder_count >= LISTING_DEPTH_MAX) return true;
    u32 cap = open_folder_cap ? 2 * open_folder_cap : 16;
    OpenFolder *grown = (OpenFolder *)os_realloc(open_folders, cap * sizeof *grown);
    if (!grown) return false;
    open_folders = grown;
    open_folder_cap = cap;
    return true;
}

bool listing_enter(u64 volume, u64 index) {
    for (u32 i = 0; i < open_folder_count; i++)
        if (open_folders[i].volume == volume && open_folders[i].index == index) return false;
    if (open_folder_count >= LISTING_DEPTH_MAX || !listing_room()) return false;
    open_folders[open_folder_count++] = OpenFolder{volume, index};
    return true;
}

void listing_leave(void) {
    if (open_folder_count) open_folder_count--;
}

u32 listing_depth(void) { return open_folder_count; }

static bool key_less(const ListingKey &a, const ListingKey &b, ListingTie tie, void *context) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return tie(context, a.item, b.item) < 0;
}

// Insertion sort of runs of 16, then merges of doubling width between keys
// and scratch: no allocation, and a folder listed in order costs one
// comparison an entry.
void listing_sort(ListingKey *keys, ListingKey *scratch, u64 n, ListingTie tie, void *context) {
    enum { RUN = 16 };
    for (u64 start = 0; start < n; start += RUN) {
        u64 end = start + RUN < n ? start + RUN : n;
        for (u64 i = start + 1; i < end; i++) {
            ListingKey k = keys[i];
            u64 j = i;
            for (; j > start && key_less(k, keys[j - 1], tie, context); j--) keys[j] = keys[j - 1];
            keys[j] = k;
        }
    }
    ListingKey *from = keys, *to = scratch;
    for (u64 width = RUN; width < n; width *= 2) {
        for (u64 lo = 0; lo < n; lo += 2 * width) {
            u64 mid = lo + width < n ? lo + width : n, hi = lo + 2 * width < n ? lo + 2 * width : n;
            // A lone run, or two already in order across the seam: copied.
            if (mid >= hi || !key_less(from[mid], from[mid - 1], tie, context)) {
                memcpy(to + lo, from + lo, (hi - lo) * sizeof *to);
                continue;
            }
            u64 a = lo, b = mid, out = lo;
            while (a < mid && b < hi) to[out++] = key_less(from[b], from[a], tie, context) ? from[b++] : from[a++];
            while (a < mid) to[out++] = from[a++];
            while (b < hi) to[out++] = from[b++];
        }
        ListingKey *t = from;
        from = to;
        to = t;
    }
    if (from != keys) memcpy(keys, from, n * sizeof *keys);
}

static void list(Str folder, FolderEntryCallback callback, ListingKind kind, FolderIdentity *identity,
                 bool skip_pseudo = false, const FolderIdentity *parent = nullptr) {
    if (identity) *identity = FolderIdentity{};
    if (!callback.fn) return;
    if (folder.len && memchr(folder.data, 0, folder.len)) return;
    ListingRequest request{kind, skip_pseudo, parent, identity};
    backend_list_folder(path_trim_slashes(folder), callback, &request);
}

void os_list_folder(Str folder, FolderEntryCallback callback) { list(folder, callback, LISTING_SIZED, nullptr); }

void os_list_subfolders(Str folder, FolderEntryCallback callback) {
    list(folder, callback, LISTING_FOLDERS_ONLY, nullptr);
}

void os_list_folder_unsized(Str folder, FolderEntryCallback callback) {
    list(folder, callback, LISTING_UNSIZED, nullptr);
}

void os_list_folder_identified(Str folder, bool skip_pseudo, const FolderIdentity *parent, FolderIdentity *identity,
                               FolderEntryCallback callback) {
    FolderIdentity scratch;
    list(folder, callback, LISTING_UNSIZED, identity ? identity : &scratch, skip_pseudo, parent);
}
