// The folder listings' entry points and the loop rule they share; each
// backend lists one folder (backend_list_folder). Any thread: the open
// listings are per thread.
#include "core/path_text.h"
#include "platform/backend.h"

struct OpenFolder {
    u64 volume;
    u64 index;
};
// The folders whose listing is open on this thread, outermost first.
static thread_local OpenFolder open_folders[LISTING_DEPTH_MAX];
static thread_local u32 open_folder_count;

bool listing_enter(u64 volume, u64 index) {
    for (u32 i = 0; i < open_folder_count; i++)
        if (open_folders[i].volume == volume && open_folders[i].index == index) return false;
    if (open_folder_count >= LISTING_DEPTH_MAX) return false;
    open_folders[open_folder_count++] = OpenFolder{volume, index};
    return true;
}

void listing_leave(void) {
    if (open_folder_count) open_folder_count--;
}

u32 listing_depth(void) { return open_folder_count; }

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
