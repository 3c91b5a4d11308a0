#include "search/traversal.h"

#include "core/arena.h"
#include "core/text.h"

namespace {
// The file listing of one folder, noting whether it met any subfolder.
struct FileListing {
    SearchQuery *query;
    bool saw_folder;
};
}  // namespace

static bool file_listing_entry(void *context, Str folder, Str name, u64 size, bool is_folder) {
    FileListing *l = (FileListing *)context;
    if (is_folder) l->saw_folder = true;
    // search_file_job leaves out the files that ignore rules exclude.
    return search_file_job(l->query, folder, name, size, is_folder);
}

void search_folder(Str folder, SearchQuery *query) {
    // Files come unsized: the file job's read measures them, which spares a
    // status query per file.
    FileListing files{query, false};
    os_list_folder_unsized(folder, FolderEntryCallback{file_listing_entry, &files});
    if (search_requested.load()) return;
    // A folder whose listing held no subfolder is not listed again for them:
    // most folders of a tree are leaves.
    if (!files.saw_folder) return;
    os_list_subfolders(folder, FolderEntryCallback{search_folder_job, query});
}

bool search_folder_job(void *context, Str folder, Str name, u64 size, bool is_folder) {
    (void)size;
    if (search_requested.load()) return false;
    if (!is_folder) return true;
    SearchQuery *query = (SearchQuery *)context;
    if (query->respect_ignore && ignore_skip_entry(query->rules, folder, name, true)) return true;
    // With ignore rules the path gets its slash: the subfolder's records
    // are keyed by the folder text its entries are listed with.
    Str slash = query->respect_ignore ? STR_LIT("/") : Str{0, nullptr};
    Str parts[] = {folder, name, slash, Str{0, nullptr}};
    Str path = arena_join_texts(&search_arena, parts);
    // Never an empty path in place of the subfolder: that would name a root.
    if (!path.data) return true;
    const IgnoreFolder *outer = query->rules;
    if (query->respect_ignore) query->rules = ignore_enter_folder(&search_arena, outer, path);
    search_folder(path, query);
    query->rules = outer;
    return true;
}
