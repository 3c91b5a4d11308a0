// Time from a change of the selected hit to the preview pane drawn with the
// new hit's lines: each round moves the selection with the Down key (as the
// keyboard does, through on_input_event) and draws frames into an
// in-memory window until the pane shows the read it posted, timing the
// whole of it (the key, the read on the pane's reader thread, the frames).
// Runs on a small file and on a 1 GB file, hits spread over all of it, so
// each selection reads a window at another place of the file.
//
//   build/preview-latency [FOLDER]   (default: /tmp/trawlix-bench-preview)
//
// The files are made once and then kept; the 1 GB one is in the page cache
// after it is written (a cold figure needs the cache dropped, bench/evict).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_interface.h"
#include "config/portable.h"
#include "config/saved_lists.h"
#include "core/arena.h"
#include "core/text.h"
#include "render/font.h"
#include "search/shared.h"
#include "ui/frame.h"
#include "ui/input.h"
#include "ui/preview_pane.h"
#include "ui/result_selection.h"
#include "ui/text_field.h"
#include "ui/ui_state.h"

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

enum : u64 { LINE = 100 };  // every line of the files is this long, its line feed included

// A file of `lines` lines of LINE bytes; every `every`-th line holds "needle"
// at column 11. Written once.
static void make_file(const std::string &path, u64 lines, u64 every) {
    if (fs::exists(path) && fs::file_size(path) == lines * LINE) return;
    std::ofstream out(path, std::ios::binary);
    std::string plain(LINE - 1, 'x'), hit = plain;
    plain += '\n';
    hit.replace(10, 6, "needle");
    hit += '\n';
    std::string block;
    for (u64 i = 0; i < lines; i++) {
        block += (i % every == 0) ? hit : plain;
        if (block.size() >= (1 << 20)) {
            out.write(block.data(), (std::streamsize)block.size());
            block.clear();
        }
    }
    out.write(block.data(), (std::streamsize)block.size());
}

// The file's hits in the stores, as the search would have put them.
static void fill_stores(const std::string &folder, const std::string &name, u64 lines, u64 every) {
    os_lock_enter(&results_lock);
    hit_store.count = 0;
    file_store.count = 0;
    static std::string keep_folder, keep_name;
    keep_folder = folder;
    keep_name = name;
    SearchFile f{Str{keep_folder.size(), keep_folder.data()}, Str{keep_name.size(), keep_name.data()}};
    array_push(&file_store, sizeof(SearchFile), &f);
    SearchHit header{1, 0, 0, 0, 0, (u32)search_status.request.load(), Str{0, nullptr}};
    array_push(&hit_store, sizeof(SearchHit), &header);
    for (u64 i = 0; i < lines; i += every) {
        SearchHit h{0, 0, (i32)(i + 1), 11, (i32)(i * LINE + 10), (u32)search_status.request.load(),
                    STR_LIT("xxxxxxxxxxneedlexxxx")};
        array_push(&hit_store, sizeof(SearchHit), &h);
    }
    result_selection_set_locked(1);
    ui->list_focused = true;
    os_lock_leave(&results_lock);
}

struct Figures {
    double median, p90, max;
    size_t rounds;
    double frames_per_round;
};

static Figures measure(Window *window, int rounds) {
    std::vector<double> times;
    u64 frames = 0;
    for (int r = 0; r < rounds; r++) {
        arena_reset(&frame_arena);
        auto t0 = clock_type::now();
        InputEvent e{};
        e.type = EVENT_KEY;
        e.window = window;
        e.key = r % 2 ? KEY_ARROW_UP : KEY_ARROW_DOWN;
        // Down, Down, Up, Down, Down, Up ... walks on through the file.
        if (r % 3 != 2) e.key = KEY_ARROW_DOWN;
        e.action = ACTION_PRESSED;
        on_input_event(&e);
        e.action = ACTION_RELEASED;
        on_input_event(&e);
        for (;;) {
            arena_reset(&frame_arena);
            draw_frame(window);
            end_input_frame();
            frames++;
            const PreviewPane &p = ui->preview;
            if (p.text_serial >= p.hit_serial) break;
        }
        times.push_back(std::chrono::duration<double, std::micro>(clock_type::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    Figures f{};
    f.rounds = times.size();
    f.median = times[times.size() / 2];
    f.p90 = times[times.size() * 9 / 10];
    f.max = times.back();
    f.frames_per_round = (double)frames / (double)times.size();
    return f;
}

int main(int argc, char **argv) {
    bench_interface_init();
    strbuf_set(&ui->query_field, STR_LIT("needle"));
    ui->preview.shown = true;

    std::string folder = argc > 1 ? argv[1] : "/tmp/trawlix-bench-preview";
    fs::create_directories(folder);
    if (folder.back() != '/') folder += '/';
    const u64 small_lines = 2000, small_every = 20;        // 200 KB, 100 hits
    const u64 big_lines = 10000000, big_every = 50000;     // 1 GB, 200 hits
    make_file(folder + "small.txt", small_lines, small_every);
    make_file(folder + "big.txt", big_lines, big_every);

    std::vector<u32> pixels(1000 * 1000);
    Window window{};
    window.client_width = window.client_height = 1000;
    window.dpi = 96;
    window.pixel_buffer = PixelBuffer{1000, 1000, pixels.data(), pixels.size() * 4};
    window.flags = WINDOW_HAS_BUFFER;
    ui->window = &window;

    printf("selection change to the pane drawn with the new hit, 1000 x 1000 window, Down/Up keys\n");
    struct Run {
        const char *name;
        u64 lines, every;
    } runs[] = {{"small.txt", small_lines, small_every}, {"big.txt", big_lines, big_every}};
    for (const Run &r : runs) {
        fill_stores(folder, r.name, r.lines, r.every);
        draw_frame(&window);  // the first hit's read, and the reader's thread started
        preview_settle(5000);
        Figures f = measure(&window, 150);
        // The same frame with nothing changed, for what drawing alone costs.
        std::vector<double> idle;
        for (int i = 0; i < 100; i++) {
            arena_reset(&frame_arena);
            auto t0 = clock_type::now();
            draw_frame(&window);
            idle.push_back(std::chrono::duration<double, std::micro>(clock_type::now() - t0).count());
        }
        std::sort(idle.begin(), idle.end());
        printf("  %-9s %6.1f MB, %3llu hits: %zu changes, median %.0f us, p90 %.0f us, max %.0f us, %.1f frames each; "
               "an unchanged frame %.0f us\n",
               r.name, (double)(r.lines * LINE) / 1e6, (unsigned long long)(r.lines / r.every), f.rounds, f.median,
               f.p90, f.max, f.frames_per_round, idle[idle.size() / 2]);
    }
    return 0;
}
