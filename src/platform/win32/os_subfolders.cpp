// The subfolder and unsized listings on Win32: the system's listing gives
// every entry's attributes and size anyway, so the subfolder listing is the
// full listing filtered (same order, same loop rule) and the unsized one is
// the full listing itself.
#include "platform/os.h"

namespace {
struct FolderFilter {
    FolderEntryCallback inner;
};

bool only_folders(void *context, Str folder, Str name, u64 size, bool is_folder) {
    if (!is_folder) return true;
    FolderFilter *f = (FolderFilter *)context;
    return f->inner.fn(f->inner.context, folder, name, size, is_folder);
}
}  // namespace

void os_list_subfolders(Str folder, FolderEntryCallback callback) {
    if (!callback.fn) return;
    FolderFilter filter{callback};
    os_list_folder(folder, FolderEntryCallback{only_folders, &filter});
}

void os_list_folder_unsized(Str folder, FolderEntryCallback callback) { os_list_folder(folder, callback); }
