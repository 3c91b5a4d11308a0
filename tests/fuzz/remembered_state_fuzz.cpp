// The remembered-state reader over any bytes: the window never opens
// smaller than its minimum, and a version-1 record reads back as written.
#include <string.h>

#include <vector>

#include "config/remembered_state.h"
#include "fuzz_support.h"
#include "search/shared.h"
#include "ui/ui_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_program_init();
    std::vector<u8> bytes(data, data + size);
    remembered_start = RememberedStart{};
    apply_remembered_state(bytes.data(), bytes.size(), &ui->search_modes);
    fuzz_check(remembered_start.loaded, "state not marked loaded");
    fuzz_check(remembered_start.width >= 500 && remembered_start.height >= 500, "window below its minimum size");

    u8 record[REMEMBERED_STATE_SIZE] = {};
    memcpy(record, data, size < sizeof(record) ? size : sizeof(record));
    if (record[0] == 1 && !record[1] && !record[2] && !record[3]) {
        // What was read, written again, reads the same.
        Window window{};
        window.client_x = remembered_start.x;
        window.client_y = remembered_start.y;
        window.client_width = remembered_start.width;
        window.client_height = remembered_start.height;
        u8 again[REMEMBERED_STATE_SIZE];
        encode_remembered_state(&window, ui->search_modes, Settings{}, RememberedPane{}, again);
        i32 x = remembered_start.x, y = remembered_start.y, w = remembered_start.width, h = remembered_start.height;
        bool c = ui->search_modes.case_sensitive;
        apply_remembered_state(again, sizeof(again), &ui->search_modes);
        fuzz_check(x == remembered_start.x && y == remembered_start.y && w == remembered_start.width &&
                       h == remembered_start.height && c == ui->search_modes.case_sensitive,
                   "state does not read back as written");
    }
    return 0;
}
