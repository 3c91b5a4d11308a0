// How long the list takes to follow a change, against searching the tree
// again: a search of FOLDER for QUERY is followed as the program follows
// it; then, ROUNDS times, a file holding QUERY is made in the tree's
// deepest folder, and later removed, each timed from the write until its
// rows are in the stores; between them, with another file changed, the
// query is typed on ("QUERY rN") and deleted back, each against the tree
// searched again (F5) for the same answer. The files are the bench's own,
// named follow-bench-N, and removed at the end; FOLDER must be writable.
//   build/follow-update FOLDER [QUERY] [ROUNDS]      (default needle, 10)
// Prints each time and the medians, with the files and hits of the answer.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/follow_files.h"
#include "app/search_thread.h"
#include "config/settings.h"
#include "search/shared.h"
#include "ui/search_request.h"

namespace {
// Served as the thread serves it, followed by f (none: walked, as F5 walks,
// without touching what f keeps).
void serve(FollowState *f, const std::string &root, const std::string &query, bool from_scratch) {
    Settings defaults;
    SearchToggles modes;
    SearchOrder o = search_order_make(ORDER_CONTENTS, Str{root.size(), root.data()}, Str{query.size(), query.data()},
                                      Str{0, nullptr}, &modes, &defaults);
    o.from_scratch = from_scratch;
    os_lock_enter(&results_lock);
    post_order_locked(&o);
    os_lock_leave(&results_lock);
    SearchOrder taken = take_order();
    serve_order(&taken, f);
}

struct Deepest {
    std::string path;
    u32 depth;
};
bool note_folder(void *context, Str folder, Str name, u64 size, bool is_folder) {
    (void)size;
    if (!is_folder) return true;
    Deepest *d = (Deepest *)context;
    std::string p = std::string(folder.data, folder.len) + std::string(name.data, name.len) + "/";
    u32 depth = (u32)std::count(p.begin(), p.end(), '/');
    if (depth > d->depth) *d = Deepest{p, depth};
    os_list_subfolders(Str{p.size(), p.data()}, FolderEntryCallback{note_folder, context});
    return true;
}

double ms_since(u64 t) { return os_ticks_to_us(os_now_ticks() - t) / 1000.0; }

// Until the change is in the stores; the milliseconds.
double until_applied(FollowState *f, u64 t) {
    while (!follow_poll(f)) os_sleep_ms(1);
    return ms_since(t);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argc > 4 || argv[1][0] == '-') {
        fprintf(stderr, "usage: follow-update FOLDER [QUERY] [ROUNDS]     (default needle, 10)\n");
        return 2;
    }
    std::string root = argv[1];
    if (root.back() != '/') root += '/';
    std::string query = argc > 2 ? argv[2] : "needle";
    int rounds = argc > 3 ? atoi(argv[3]) : 10;
    stores_init();
    search_requested.store(false);
    u64 page = 16 << 20;
    arena_init(&search_arena, (u64)8 << 30, page);
    Deepest deep{root, 0};
    os_list_subfolders(Str{root.size(), root.data()}, FolderEntryCallback{note_folder, &deep});
    FollowState f;
    follow_init(&f, FOLLOW_FOLDERS_MAX);
    f.quiet_ms = 0;  // the time to take a change in, not the wait for a quiet moment
    u64 t = os_now_ticks();
    serve(&f, root, query, false);
    printf("%s for %s: %llu files searched, %llu hits, first search %.1f ms; new files in %s\n", root.c_str(),
           query.c_str(), (unsigned long long)search_status.files_searched.load(),
           (unsigned long long)search_status.hits.load(), ms_since(t), deep.path.c_str());
    std::vector<double> made, removed, again, narrowed, narrowed_fresh, back;
    auto write = [](const std::string &path, const std::string &text) {
        os_write_file(Str{path.size(), path.data()}, text.data(), (u32)text.size());
    };
    auto same = [](const char *what, u64 hits) {
        if (search_status.hits.load() != hits)
            printf("  %s: %llu hits against %llu searched again\n", what, (unsigned long long)hits,
                   (unsigned long long)search_status.hits.load());
    };
    for (int i = 0; i < rounds; i++) {
        std::string path = deep.path + "follow-bench-" + std::to_string(i), other = path + "-b";
        // Typed on to a query of its own each round ("QUERY rN"), so that
        // none is kept from an earlier round.
        std::string longer = query + " r" + std::to_string(i);
        std::string text = "a line with " + longer + " in it\n";
        // A new file, taken into the list shown.
        t = os_now_ticks();
        write(path, text);
        made.push_back(until_applied(&f, t));
        // A query typed on while a change waits: the kept answer is
        // narrowed with the changed file read again.
        write(other, text);
        t = os_now_ticks();
        serve(&f, root, longer, false);
        narrowed.push_back(ms_since(t));
        if (f.served != SERVED_NARROWED) printf("  the query typed on was not narrowed\n");
        u64 hits = search_status.hits.load();
        t = os_now_ticks();
        serve(nullptr, root, longer, true);
        narrowed_fresh.push_back(ms_since(t));
        same("typed on", hits);
        // Deleted back to: the kept answer (with the change taken in).
        write(other, text + text);
        t = os_now_ticks();
        serve(&f, root, query, false);
        back.push_back(ms_since(t));
        if (f.served != SERVED_KEPT) printf("  the query deleted back to was not kept\n");
        hits = search_status.hits.load();
        t = os_now_ticks();
        serve(nullptr, root, query, true);
        again.push_back(ms_since(t));
        same("deleted back", hits);
        // Shown and followed again.
        serve(&f, root, query, false);
        t = os_now_ticks();
        os_delete_file(Str{path.size(), path.data()});
        os_delete_file(Str{other.size(), other.data()});
        removed.push_back(until_applied(&f, t));
        printf("  round %d: new file %.2f ms, files removed %.2f ms, typed on %.2f ms (searched again %.1f), "
               "deleted back %.2f ms (searched again %.1f)\n",
               i, made.back(), removed.back(), narrowed.back(), narrowed_fresh.back(), back.back(), again.back());
    }
    printf("medians: new file %.2f ms, files removed %.2f ms, typed on after a change %.2f ms against %.1f ms "
           "searched again, deleted back to after a change %.2f ms against %.1f ms\n",
           median(made), median(removed), median(narrowed), median(narrowed_fresh), median(back), median(again));
    follow_free(&f);
    return 0;
}
