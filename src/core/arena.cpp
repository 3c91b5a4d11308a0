#include "core/arena.h"

#include <stdlib.h>
#include <string.h>

#include "platform/os.h"

Arena frame_arena;
Arena search_arena;

static u64 round_up(u64 n, u64 to) { return to ? (n + to - 1) / to * to : n; }

bool arena_init(Arena *arena, u64 reserve_size, u64 first_commit) {
    u64 page = os_page_size();
    reserve_size = round_up(reserve_size, page);
    first_commit = round_up(first_commit, page);
    if (first_commit > reserve_size) first_commit = reserve_size;
    *arena = Arena{};
    u8 *base = (u8 *)os_reserve(reserve_size);
    if (!base) return false;
    if (!os_commit(base, first_commit)) return false;
    arena->base = base;
    arena->reserved = reserve_size;
    arena->committed = first_commit;
    return true;
}

void *arena_push(Arena *arena, u64 n) {
    u64 size = (n + 7) & ~(u64)7;
    if (size < n) return nullptr;  // n close to 2^64
    u64 end = arena->used + 8 + size;
    if (end < size) return nullptr;
    if (end > arena->committed) {
        if (end > arena->reserved || arena->committed == 0) return nullptr;
        u64 want = arena->committed;
        while (want < end) want *= 2;
        // The doubling that passes the reservation makes the commit fail.
        if (want > arena->reserved) return nullptr;
        if (!os_commit(arena->base, want)) return nullptr;
        arena->committed = want;
    }
    u8 *header = arena->base + arena->used;
    memcpy(header, &size, 8);
    arena->used = end;
    return header + 8;
}

void arena_reset(Arena *arena) { arena->used = 0; }

void arena_decommit_beyond(Arena *arena, u64 keep) {
    u64 need = arena->used > keep ? arena->used : keep;
    u64 target = arena->committed;
    // Halving keeps the commit a power-of-two multiple of the first one.
    u64 page = os_page_size();
    // Never below one page: a push needs a commit to double from.
    while (target / 2 >= need && target / 2 >= page && (target / 2) % page == 0) target /= 2;
    if (target >= arena->committed) return;
    if (os_decommit(arena->base + target, arena->committed - target)) arena->committed = target;
}

bool arena_decommit_step(Arena *arena, u64 keep, u64 most) {
    u64 need = arena->used > keep ? arena->used : keep;
    u64 page = os_page_size();
    // Halved from the power-of-two number of pages at or above the commit,
    // so that steps cut short end where steps in one go would.
    u64 target = page;
    while (target < arena->committed) target *= 2;
    while (target / 2 >= need && target / 2 >= page) target /= 2;
    if (target >= arena->committed) return true;
    most = most < page ? page : most / page * page;
    u64 from = arena->committed - target > most ? arena->committed - most : target;
    if (!os_decommit(arena->base + from, arena->committed - from)) return true;
    arena->committed = from;
    return from == target;
}

static int by_address(const void *a, const void *b) {
    const char *x = ((const ArenaText *)a)->text->data, *y = ((const ArenaText *)b)->text->data;
    return x < y ? -1 : x > y ? 1 : 0;
}

void arena_compact_texts(Arena *arena, ArenaText *texts, u64 count) {
    u8 *low = arena->base, *high = arena->base + arena->used;
    u64 n = 0;
    for (u64 i = 0; i < count; i++) {
        const u8 *d = (const u8 *)texts[i].text->data;
        if (d >= low && d < high) texts[n++] = texts[i];
    }
    qsort(texts, n, sizeof *texts, by_address);
    // One block of all of them, behind one header, as a push would leave it.
    u8 *out = arena->base + 8;
    u8 *from = nullptr, *to = nullptr, *end = nullptr;  // the run of bytes being moved
    for (u64 i = 0; i <= n; i++) {
        u8 *d = i < n ? (u8 *)texts[i].text->data : nullptr;
        // A text that begins past the run ends it: the run moves down (never
        // onto bytes still to be read, which lie above it).
        if (from && (i == n || d >= end)) {
            memmove(to, from, (u64)(end - from));
            out = to + (end - from);
            from = nullptr;
        }
        if (i == n) break;
        u8 *e = d + texts[i].text->len + texts[i].after;
        if (e > high) e = high;
        if (!from) {
            from = d;
            to = out;
            end = e;
        } else if (e > end) {
            end = e;
        }
        texts[i].text->data = (const char *)(to + (d - from));
    }
    u64 size = ((u64)(out - (arena->base + 8)) + 7) & ~(u64)7;
    memcpy(arena->base, &size, 8);
    arena->used = 8 + size;
}
