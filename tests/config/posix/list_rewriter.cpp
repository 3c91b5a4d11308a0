// Rewrites saved_paths.txt, saved_queries.txt and remember.state in the
// folder given, one version after another from the first version given,
// until it is killed.
#include <stdlib.h>

#include "config/posix/rewrite_pattern.h"
#include "config/remembered_state.h"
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
    // The two fields the lists' first lines come from.
    StrBuf path_field{}, query_field{};
    SavedLists lists;
    saved_lists_init(&lists, &path_field, &query_field);
    SearchToggles modes;
    std::string state_path = std::string(argv[1]) + "remember.state";
    for (;; v++) {
        arena_reset(&frame_arena);
        RewriteVersion r = rewrite_version(v);
        strbuf_set(&query_field, Str{r.query_field.size(), r.query_field.data()});
        strbuf_set(&path_field, Str{r.path_field.size(), r.path_field.data()});
        fill(&lists.queries, r.queries);
        fill(&lists.paths, r.paths);
        save_saved_list_in(folder, &lists.queries);
        save_saved_list_in(folder, &lists.paths);
        StateVersion sv = state_version(v);
        Window window{};
        window.client_x = sv.x;
        window.client_y = sv.y;
        window.client_width = sv.width;
        window.client_height = sv.height;
        modes.case_sensitive = sv.case_sensitive != 0;
        save_remembered_state_to(Str{state_path.size(), state_path.data()}, &window, modes, Settings{}, RememberedPane{});
    }
}
