#include "config/saved_lists.h"

// Placeholder bodies until the saved-list files land.
DynArray saved_paths;
DynArray saved_queries;
bool path_is_saved;
bool query_is_saved;

void saved_lists_init(void) {
    saved_paths = array_make(sizeof(SavedItem), SAVED_LIST_CAP);
    saved_queries = array_make(sizeof(SavedItem), SAVED_LIST_CAP);
}
void load_saved_list(DynArray *) {}
void save_saved_list(DynArray *) {}
void refresh_saved_marks(TextField *) {}
