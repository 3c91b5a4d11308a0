// The saved paths and saved queries: their files beside the executable, the
// lists in memory and the two marks. Interface thread only.
#pragma once

#include "core/buffers.h"
#include "search/shared.h"

struct SavedItem {
    u8 saved;     // 1: kept and written to the file
    StrBuf text;
};
static_assert(sizeof(SavedItem) == 32, "SavedItem layout");

extern DynArray saved_paths;    // SavedItem, belongs to path_field
extern DynArray saved_queries;  // SavedItem, belongs to query_field
extern bool path_is_saved;
extern bool query_is_saved;

enum { SAVED_LIST_CAP = 128 };

void saved_lists_init(void);             // both lists, empty, capacity 128
void load_saved_list(DynArray *list);    // saved_paths or saved_queries
void save_saved_list(DynArray *list);
// Recomputes the mark of one field (null: the focused field); cleans the
// path field's text.
void refresh_saved_marks(TextField *field);
