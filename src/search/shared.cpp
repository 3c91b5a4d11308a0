#include "search/shared.h"

OsLock results_lock;
DynArray file_store;
DynArray hit_store;
DynArray matching_suggestion_store;
DynArray other_suggestion_store;

TextField path_field;
TextField query_field;

std::atomic<bool> search_requested{true};
std::atomic<bool> search_running{false};
std::atomic<bool> redraw_requested{false};
std::atomic<bool> case_sensitive{true};
std::atomic<TextField *> focused_field{nullptr};
std::atomic<i64> result_scroll{0};

void stores_init(void) {
    os_lock_init(&results_lock);
    file_store = array_make(sizeof(SearchFile), FILE_STORE_CAP);
    hit_store = array_make(sizeof(SearchHit), HIT_STORE_CAP);
    matching_suggestion_store = array_make(sizeof(Str), SUGGESTION_STORE_CAP);
    other_suggestion_store = array_make(sizeof(Str), SUGGESTION_STORE_CAP);
}

void fields_init(void) {
    path_field = StrBuf{};
    query_field = StrBuf{};
    strbuf_grow(&path_field, FIELD_CAP);
    strbuf_grow(&query_field, FIELD_CAP);
}
