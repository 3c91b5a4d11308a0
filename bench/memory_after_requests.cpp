// The program's resident size as a user's requests go by, with the search
// thread and the stores as the program has them: idle; a search with
// millions of hits (by default e over /usr, which stops at the 5,000,000-hit
// limit); the query emptied; the next search, one without a hit.
//   build/memory-after-requests [FOLDER] [QUERY]     (default /usr, e)
// Prints VmRSS after each step (and the hits of each search), then VmHWM.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "app/search_thread.h"
#include "config/settings.h"
#include "core/text.h"
#include "search/shared.h"
#include "ui/search_request.h"

namespace {
u64 status_kb(const char *key) {
    FILE *f = fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    u64 kb = 0;
    size_t n = strlen(key);
    while (fgets(line, sizeof line, f))
        if (!strncmp(line, key, n)) kb = strtoull(line + n, nullptr, 10);
    fclose(f);
    return kb;
}

// As the interface raises a request: the order posted and the list
// emptied under the lock, the request raised in the same hold; then waits
// until the search thread has served it. The limits are the settings'
// defaults.
void request_and_wait(const std::string &path, const std::string &query) {
    Settings defaults;
    SearchToggles modes;
    SearchOrder order = search_order_make(ORDER_CONTENTS, Str{path.size(), path.data()},
                                          Str{query.size(), query.data()}, Str{0, nullptr}, &modes, &defaults);
    os_lock_enter(&results_lock);
    post_order_locked(&order);
    hit_store.count = 0;
    request_search();
    u64 taken = search_requests_taken.load();
    os_lock_leave(&results_lock);
    while (search_requests_done.load() <= taken) os_sleep_ms(5);
}

void print_step(const char *what) {
    // Memory goes back after a request is marked done (and the helpers
    // trim the heap when idle): the figure waits for both.
    os_sleep_ms(300);
    os_lock_enter(&results_lock);
    i64 records = hit_store.count;
    os_lock_leave(&results_lock);
    printf("  %-36s VmRSS %6.1f MB   hits %llu%s, records in hit_store %lld\n", what, status_kb("VmRSS:") / 1024.0,
           (unsigned long long)search_status.hits.load(),
           search_status.stopped_at_limit.load() ? " (stopped at the hit limit)" : "", (long long)records);
    fflush(stdout);
}
}  // namespace

int main(int argc, char **argv) {
    if (argc > 3 || (argc > 1 && argv[1][0] == '-')) {
        fprintf(stderr, "usage: memory-after-requests [FOLDER] [QUERY]     (default /usr, e)\n");
        return 2;
    }
    std::string folder = argc > 1 ? argv[1] : "/usr";
    std::string query = argc > 2 ? argv[2] : "e";
    stores_init();
    // The first request (raised at start) is not waited for: idle.
    search_requested.store(false);
    if (!os_start_thread(search_thread_main, 0)) return 1;
    request_and_wait(folder, "");
    printf("folder %s, query %s, hit limit %lld, %u workers\n", folder.c_str(), query.c_str(),
           (long long)posted_order.search.max_hits, search_worker_count(0));
    print_step("idle");
    request_and_wait(folder, query);
    print_step("after the search");
    request_and_wait(folder, "");
    print_step("query emptied");
    request_and_wait(folder, "zq-no-such-text-qz");
    print_step("after the next search (no hit)");
    printf("  VmHWM %.1f MB\n", status_kb("VmHWM:") / 1024.0);
    return 0;
}
