// Rewrites saved_paths.txt and saved_queries.txt in the folder given, one
// version after another from the first version given, until it is killed.
#include <stdlib.h>

#include "config/posix/rewrite_pattern.h"
#include "config/saved_lists.h"
#include "core/arena.h"
#include "core/text.h"

static void fill(DynArray *list, const std::vector<std::string> &texts) {
    clear_saved_list(list);
    for (const std::string &t : texts) {
        SavedItem item{};
        item.saved = 1;
        item.text = strbuf_from_str(Str{t.size(), t.data()});
        array_push(list, sizeof(SavedItem), &item);
    }
}

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    Str folder = str_cstr(argv[1]);
    unsigned long long v = strtoull(argv[2], nullptr, 10);
    arena_init(&frame_arena, (u64)64 << 20, 1 << 20);
    fields_init();
    saved_lists_init();
    for (;; v++) {
        arena_reset(&frame_arena);
        RewriteVersion r = rewrite_version(v);
        strbuf_set(&query_field, Str{r.query_field.size(), r.query_field.data()});
        strbuf_set(&path_field, Str{r.path_field.size(), r.path_field.data()});
        fill(&saved_queries, r.queries);
        fill(&saved_paths, r.paths);
        save_saved_list_in(folder, &saved_queries);
        save_saved_list_in(folder, &saved_paths);
    }
}
