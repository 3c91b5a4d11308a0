#include "core/hash_set.h"

#include "platform/os.h"

static const u64 FREE = ~(u64)0;

static u64 hash_pair(u64 a, u64 b) {
    u64 h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6));
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
}

// Doubles the table (1024 slots at first), keeping it at most half full.
static bool pair_set_grow(PairSet *s) {
    u64 cap = s->cap ? s->cap * 2 : 1024;
    u64 *slots = (u64 *)os_alloc(cap * 2 * sizeof(u64));
    if (!slots) return false;
    for (u64 i = 0; i < cap; i++) slots[i * 2 + 1] = FREE;
    for (u64 i = 0; i < s->cap; i++) {
        if (s->slots[i * 2 + 1] == FREE) continue;
        u64 at = hash_pair(s->slots[i * 2], s->slots[i * 2 + 1]) & (cap - 1);
        while (slots[at * 2 + 1] != FREE) at = (at + 1) & (cap - 1);
        slots[at * 2] = s->slots[i * 2];
        slots[at * 2 + 1] = s->slots[i * 2 + 1];
    }
    os_free(s->slots);
    s->slots = slots;
    s->cap = cap;
    return true;
}

PairAdd pair_set_add(PairSet *s, u64 a, u64 b) {
    if ((s->count + 1) * 2 > s->cap && !pair_set_grow(s)) return PAIR_NO_MEMORY;
    u64 at = hash_pair(a, b) & (s->cap - 1);
    while (s->slots[at * 2 + 1] != FREE) {
        if (s->slots[at * 2] == a && s->slots[at * 2 + 1] == b) return PAIR_PRESENT;
        at = (at + 1) & (s->cap - 1);
    }
    s->slots[at * 2] = a;
    s->slots[at * 2 + 1] = b;
    s->count++;
    return PAIR_ADDED;
}

bool pair_set_has(const PairSet *s, u64 a, u64 b) {
    if (!s->cap) return false;
    for (u64 at = hash_pair(a, b) & (s->cap - 1); s->slots[at * 2 + 1] != FREE; at = (at + 1) & (s->cap - 1))
        if (s->slots[at * 2] == a && s->slots[at * 2 + 1] == b) return true;
    return false;
}

void pair_set_free(PairSet *s) {
    os_free(s->slots);
    *s = PairSet{};
}
