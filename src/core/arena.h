// Arenas: reserved address space committed on demand, bump allocation, reset
// wholesale. frame_arena belongs to the interface thread, search_arena to the
// search thread; neither has a lock.
#pragma once

#include "core/base.h"

struct Arena {
    u8 *base;       // page aligned start of the reservation
    u64 used;       // bytes handed out since the last reset, headers included
    u64 committed;  // bytes committed from base
    u64 reserved;   // size of the reservation
};

extern Arena frame_arena;
extern Arena search_arena;

// Rounds both sizes up to the page size, reserves, commits the first part.
// Returns false when the reservation or the first commit fails; the arena is
// then left empty (reserved 0) and every push returns null.
bool arena_init(Arena *arena, u64 reserve_size, u64 first_commit);
// A fresh 8-aligned block of at least n bytes, or null. Not cleared.
void *arena_push(Arena *arena, u64 n);
void arena_reset(Arena *arena);
// Hands the committed pages beyond what is in use (and at least keep bytes,
// which may be less than the first commit) back to the system, so a later
// small use does not keep a past peak. Pushes commit them again as needed.
void arena_decommit_beyond(Arena *arena, u64 keep);
// The same a step at a time: at most most bytes (at least a page) from the
// top of the commit, which comes down to the smallest power-of-two number of
// pages that holds what is in use and keep (where arena_decommit_beyond
// leaves a commit of a power-of-two number of pages). True once it is
// there; between steps it lies anywhere between (pushes double it from
// there), and a later step or arena_decommit_beyond goes on from it.
bool arena_decommit_step(Arena *arena, u64 keep, u64 most);

// A text in an arena, and the bytes after it that go with it (its NUL, a
// spare byte).
struct ArenaText {
    Str *text;
    u64 after;
};
// Moves the texts named (each with the bytes after it; texts that share
// bytes keep sharing them) together at the arena's start, in the order
// they lie, repoints them and gives up everything else the arena held:
// for an arena whose other blocks are no longer used. Texts outside the
// arena are left alone; texts is sorted in place.
void arena_compact_texts(Arena *arena, ArenaText *texts, u64 count);
