// From a request raised to the search thread taking it: request_search
// (flag and wake-up) against the flag alone (the thread's 100 ms poll).
// The thread is started once and served requests with no field focused, so
// each is taken and finished at once; every measured request is raised
// while the thread waits.
#include <benchmark/benchmark.h>

#include "platform/os.h"
#include "app/search_thread.h"
#include "search/shared.h"

namespace {

void start_search_thread(void) {
    static bool started = [] {
        // The posted order asks for nothing (ORDER_NOTHING) until changed.
        stores_init();
        os_start_thread(search_thread_main, 0);
        // The first request (the flag starts set) is served at start.
        while (search_requests_done.load() < 1) os_sleep_ms(1);
        return true;
    }();
    (void)started;
}

void request_taken(benchmark::State &state, bool wake) {
    start_search_thread();
    for (auto _ : state) {
        // Surely back in its wait after the last request.
        os_sleep_ms(2);
        u64 taken = search_requests_taken.load();
        u64 start = os_now_ticks();
        if (wake) request_search();
        else search_requested.store(true);
        while (search_requests_taken.load() == taken) {
        }
        u64 us = os_ticks_to_us(os_now_ticks() - start);
        state.SetIterationTime((double)us / 1e6);
        while (search_requests_done.load() < taken + 1) {
        }
    }
}

}  // namespace

BENCHMARK_CAPTURE(request_taken, request_search, true)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK_CAPTURE(request_taken, flag_only_poll, false)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

BENCHMARK_MAIN();
