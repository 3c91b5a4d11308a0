// Frame times of the interface while a big search runs: the search thread
// works on a large tree while this thread "types" one key per 16 ms (each
// keystroke restarts the search, as a user's typing does) and draws a whole
// frame into an in-memory window after each. Prints the distribution of
// draw_frame times, and the same for an empty tree for comparison.
//
//   build/frame-times [TREE-FOLDER]   (default: a generated tree)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_interface.h"
#include "config/portable.h"
#include "config/saved_lists.h"
#include "config/settings.h"
#include "core/arena.h"
#include "core/text.h"
#include "render/font.h"
#include "app/search_thread.h"
#include "search/shared.h"
#include "ui/frame.h"
#include "ui/input.h"
#include "ui/text_field.h"
#include "ui/ui_state.h"

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

static std::string make_tree(const std::string &root, int files, int lines) {
    fs::create_directories(root);
    std::string marker = root + "/.complete";
    if (fs::exists(marker)) return root;
    std::string line = "some ordinary text with a needle in the middle of it, and more text after it\n";
    std::string other = "a line without the word we look for, just filler to make the file longer...\n";
    for (int f = 0; f < files; f++) {
        std::string dir = root + "/d" + std::to_string(f / 100);
        fs::create_directories(dir);
        std::ofstream out(dir + "/f" + std::to_string(f) + ".txt", std::ios::binary);
        for (int i = 0; i < lines; i++) out << ((i % 4 == 0) ? line : other);
    }
    std::ofstream(marker) << "ok";
    return root;
}

struct Stats {
    double median, p99, max;
    size_t frames;
    i64 hits_seen;
};

static void set_text(TextField *f, const std::string &s) {
    os_lock_enter(&results_lock);
    strbuf_set(f, Str{s.size(), s.data()});
    os_lock_leave(&results_lock);
    restart_search();
}

// One paced frame: draws it, adds its time in microseconds and the most
// hits seen so far, then sleeps out the rest of a 60 Hz period.
static void timed_frame(Window *window, clock_type::time_point frame_start, std::vector<double> *times,
                        i64 *hits_seen) {
    arena_reset(&frame_arena);
    auto t0 = clock_type::now();
    draw_frame(window);
    auto t1 = clock_type::now();
    times->push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    os_lock_enter(&results_lock);
    *hits_seen = std::max(*hits_seen, hit_store.count);
    os_lock_leave(&results_lock);
    std::this_thread::sleep_until(frame_start + std::chrono::microseconds(16666));
}

static Stats stats_of(std::vector<double> times, i64 hits_seen) {
    std::sort(times.begin(), times.end());
    Stats s{};
    s.frames = times.size();
    s.median = times[times.size() / 2];
    s.p99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    s.max = times.back();
    s.hits_seen = hits_seen;
    return s;
}

// Frames drawn while one whole search of the tree runs, without typing.
static Stats run_one_search(Window *window, const std::string &tree, double *search_seconds) {
    set_text(&ui->path_field, tree + "/");
    set_text(&ui->query_field, "needle");
    std::vector<double> times;
    i64 hits_seen = 0;
    auto start = clock_type::now();
    // Wait for the thread to take the request, then until it is done.
    while (search_requested.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    do {
        timed_frame(window, clock_type::now(), &times, &hits_seen);
    } while (search_running.load() || search_requested.load());
    *search_seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    return stats_of(times, hits_seen);
}

static Stats run(Window *window, const std::string &tree, double seconds) {
    set_text(&ui->path_field, tree + "/");
    const char *queries[] = {"n", "ne", "nee", "need", "needl", "needle", "needl", "need", "nee", "ne"};
    std::vector<double> times;
    i64 hits_seen = 0;
    auto end = clock_type::now() + std::chrono::duration<double>(seconds);
    for (int k = 0; clock_type::now() < end; k++) {
        auto frame_start = clock_type::now();
        if (k % 2 == 0) set_text(&ui->query_field, queries[(k / 2) % 10]);
        timed_frame(window, frame_start, &times, &hits_seen);
    }
    return stats_of(times, hits_seen);
}

int main(int argc, char **argv) {
    bench_interface_init();

    std::string tree = argc > 1 ? argv[1] : make_tree("/tmp/trawlix-bench-tree-6000", 6000, 2000);
    std::string empty = "/tmp/trawlix-bench-empty";
    fs::create_directories(empty);

    std::vector<u32> pixels(1000 * 1000);
    Window window{};
    window.client_width = window.client_height = 1000;
    window.dpi = 96;
    window.pixel_buffer = PixelBuffer{1000, 1000, pixels.data(), pixels.size() * 4};
    window.flags = WINDOW_HAS_BUFFER;

    os_start_thread(search_thread_main, 0);
    Stats idle = run(&window, empty, 3);
    Stats busy = run(&window, tree, 6);
    double search_seconds = 0;
    Stats whole = run_one_search(&window, tree, &search_seconds);
    printf("draw_frame, 1000 x 1000, one keystroke per two frames\n");
    printf("  empty tree : %zu frames, median %.0f us, p99 %.0f us, max %.0f us\n", idle.frames, idle.median,
           idle.p99, idle.max);
    printf("  big search : %zu frames, median %.0f us, p99 %.0f us, max %.0f us (up to %lld records listed)\n",
           busy.frames, busy.median, busy.p99, busy.max, (long long)busy.hits_seen);
    printf("  one search : %.2f s to search the tree; %zu frames meanwhile, median %.0f us, p99 %.0f us, max %.0f us "
           "(%lld records)\n",
           search_seconds, whole.frames, whole.median, whole.p99, whole.max, (long long)whole.hits_seen);
    return 0;
}
