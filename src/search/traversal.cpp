#include "search/traversal.h"

#include "core/arena.h"
#include "core/text.h"

void search_folder(Str folder, SearchQuery *query) {
    os_list_folder(folder, FolderEntryCallback{search_file_job, query});
    if (search_requested.load()) return;
    os_list_folder(folder, FolderEntryCallback{search_folder_job, query});
}

bool search_folder_job(void *context, Str folder, Str name, u64 size, bool is_folder) {
    (void)size;
    if (search_requested.load()) return false;
    if (!is_folder) return true;
    Str parts[] = {folder, name, Str{0, nullptr}};
    Str path = arena_join_texts(&search_arena, parts);
    // Never an empty path in place of the subfolder: that would name a root.
    if (!path.data) return true;
    search_folder(path, (SearchQuery *)context);
    return true;
}
