// What every fuzz target shares: the program's arenas, stores and fields
// made once, as start-up makes them, and a failed check that stops the run
// with a message (the fuzzer then saves the input).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/base.h"

// Makes frame_arena, search_arena, the stores, the fields and the saved
// lists; idempotent.
void fuzz_program_init(void);

// Prints the message and aborts when ok is false.
void fuzz_check(bool ok, const char *what);
