// The subfolder listing on Win32: the full listing with its files left out.
// The system's listing gives every entry's attributes anyway, so filtering
// costs nothing and keeps the order and the loop rule of os_list_folder.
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
