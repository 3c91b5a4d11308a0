// The interface as the frame benchmarks drive it, without a window: the
// stores, the fields and their lists (portable, so nothing is saved), the
// default font beside the program at 96 DPI, and the keys in the query.
// Benchmark programs only.
#pragma once

#include <string>

#include "config/portable.h"
#include "config/saved_lists.h"
#include "core/arena.h"
#include "render/font.h"
#include "search/shared.h"
#include "ui/frame.h"
#include "ui/input.h"
#include "ui/text_field.h"
#include "ui/ui_state.h"

static inline void bench_interface_init(void) {
    arena_init(&frame_arena, (u64)1 << 30, 1 << 20);
    stores_init();
    fields_init();
    saved_lists_init(&ui->saved_lists, &ui->path_field, &ui->query_field, &ui->globs_field);
    cursor_list_init();
    portable = true;
    std::string font = std::string(os_exe_folder().data, os_exe_folder().len) + "source_code_pro.otf";
    the_font = load_font(Str{font.size(), font.data()});
    compute_scaled_metrics(96);
    ui->focused_field = &ui->query_field;
    set_single_cursor(0, 0);
}
