// The remembered-state reader over any bytes: the window never opens
// smaller than its minimum, and a version-1 record reads back as written.
#include <string.h>

#include <vector>

#include "config/remembered_state.h"
#include "fuzz_support.h"
#include "search/shared.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_program_init();
    std::vector<u8> bytes(data, data + size);
    window_start_x = window_start_y = WINDOW_POS_DEFAULT;
    window_start_width = window_start_height = 500;
    state_loaded = false;
    apply_remembered_state(bytes.data(), bytes.size());
    fuzz_check(state_loaded, "state not marked loaded");
    fuzz_check(window_start_width >= 500 && window_start_height >= 500, "window below its minimum size");

    u8 record[REMEMBERED_STATE_SIZE] = {};
    memcpy(record, data, size < sizeof(record) ? size : sizeof(record));
    if (record[0] == 1 && !record[1] && !record[2] && !record[3]) {
        // What was read, written again, reads the same.
        Window window{};
        window.client_x = window_start_x;
        window.client_y = window_start_y;
        window.client_width = window_start_width;
        window.client_height = window_start_height;
        u8 again[REMEMBERED_STATE_SIZE];
        encode_remembered_state(&window, search_modes.case_sensitive.load(), again);
        i32 x = window_start_x, y = window_start_y, w = window_start_width, h = window_start_height;
        bool c = search_modes.case_sensitive.load();
        apply_remembered_state(again, sizeof(again));
        fuzz_check(x == window_start_x && y == window_start_y && w == window_start_width &&
                       h == window_start_height && c == search_modes.case_sensitive.load(),
                   "state does not read back as written");
    }
    return 0;
}
