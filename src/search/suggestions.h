// Path completion: the subfolders (or roots) that a typed path can go on
// with, filed as matching or other suggestions. Search thread only.
#pragma once

#include "core/base.h"
#include "core/buffers.h"

// True when prefix is empty or candidate begins with it, ASCII case ignored.
bool suggestion_prefix_matches(Str candidate, Str prefix);

// DriveCallback; context is the prefix (a Str). A root is filed without its
// trailing slash ("C:"), except a root that is a lone slash, which stays "/".
bool suggest_drive_job(void *context, Str drive);
// FolderEntryCallback; context is the prefix. Files are not suggested.
bool suggest_folder_job(void *context, Str folder, Str name, u64 size, bool is_folder);

// Lists the suggestions for a path (its copy in search_arena): the roots
// when it holds no slash; the subfolders of the folder before its last slash
// otherwise. Where the system's one root is "/", a path whose only slash
// leads ("/", "/us") lists that root.
void list_suggestions(Str path);

// Orders a suggestion store by name, ASCII case ignored (equal names then by
// their bytes), so that the list reads like a folder listing.
void sort_suggestions_locked(DynArray *store);
