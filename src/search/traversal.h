// The content search's walk: a folder's files first, then, depth-first, its
// subfolders. Search thread only; cancelled by search_requested.
#pragma once

#include "search/file_job.h"

// Lists folder with search_file_job (os_list_folder_unsized: the file job
// measures files by reading them), then, unless a newer request is waiting
// or that listing met no subfolder, lists its subfolders
// (os_list_subfolders) with search_folder_job.
void search_folder(Str folder, SearchQuery *query);

// FolderEntryCallback; context is a SearchQuery. Searches each subfolder;
// false when a newer request is waiting.
bool search_folder_job(void *context, Str folder, Str name, u64 size, bool is_folder);
