#include "fuzz_support.h"

#include <stdio.h>
#include <stdlib.h>

#include "config/saved_lists.h"
#include "core/arena.h"
#include "search/shared.h"
#include "ui/ui_state.h"

void fuzz_program_init(void) {
    static bool done = false;
    if (done) return;
    done = true;
    arena_init(&frame_arena, (u64)1 << 30, 1 << 20);
    arena_init(&search_arena, (u64)1 << 30, 1 << 20);
    stores_init();
    fields_init();
    saved_lists_init(&ui->saved_lists, &ui->path_field, &ui->query_field, &ui->globs_field);
}

void fuzz_check(bool ok, const char *what) {
    if (ok) return;
    fprintf(stderr, "fuzz check failed: %s\n", what);
    abort();
}
