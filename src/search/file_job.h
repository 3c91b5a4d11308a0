// The file job of the content search: reads each file under the size limit
// whole, registers it in file_store and records its line hits in hit_store.
// Search thread only.
#pragma once

#include "platform/os.h"
#include "search/ignore_rules.h"
#include "search/shared.h"

// What a content search looks for: the query (lower-cased when case is
// ignored) and the modes noted when the request was taken.
struct SearchQuery {
    Str text;
    bool case_sensitive;
    bool respect_ignore = false;        // leave out what ignore files exclude
    u8 binary_files = 0;                // BinaryFiles: how binary files show
    const IgnoreFolder *rules = nullptr;  // the ignore records of the folder being walked
};

// FolderEntryCallback; context is a SearchQuery. False only when a newer
// request is waiting.
bool search_file_job(void *context, Str folder, Str name, u64 size, bool is_folder);

// Scans one file's contents (registered as file_index) and appends its hits.
void search_file_contents(const FileContents *contents, i32 file_index, const SearchQuery *query);

// Frees the read buffer the file job reuses from file to file when a very
// large file made it larger than a search needs to keep; after each search.
void file_job_trim_buffer(void);
