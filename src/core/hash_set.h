// A set of pairs of 64-bit words (an identity made of two numbers, such as
// a volume and a file index) in one open-addressed table on the heap. Plain
// data: one owner at a time, no lock of its own.
#pragma once

#include "core/base.h"

struct PairSet {
    u64 *slots;  // pairs (a, b); b = ~0 marks a free slot
    u64 cap, count;
};

enum PairAdd : u8 {
    PAIR_ADDED,
    PAIR_PRESENT,    // the pair was in the set already
    PAIR_NO_MEMORY,  // the table could not grow; the pair is not kept
};
// Adds the pair (a, b); b must not be ~0, which marks a free slot.
PairAdd pair_set_add(PairSet *set, u64 a, u64 b);
// True when the pair (a, b) is in the set.
bool pair_set_has(const PairSet *set, u64 a, u64 b);
// Hands the table back; the set is then empty.
void pair_set_free(PairSet *set);
