// Heap-backed growable buffers: StrBuf for bytes, DynArray for fixed-size
// items. No locks: shared stores are guarded by results_lock (search/shared.h).
#pragma once

#include "core/base.h"

// Owning text, always NUL-terminated. Its first two fields read as a Str.
struct StrBuf {
    u64 len;
    char *data;  // cap + 1 bytes; data[len] == 0
    u64 cap;
};

static inline Str strbuf_str(const StrBuf *b) { return Str{b->len, b->data}; }

// Items of one size, given by every call.
struct DynArray {
    i64 count;
    u64 cap;
    void *items;  // cap * item_size bytes
};

// Makes cap at least needed (doubling below 64 MiB, then 64 MiB steps) and
// reallocates to cap + 1 bytes. On failure the buffer is unchanged and false
// is returned. A buffer of capacity 0 starts at 8.
bool strbuf_grow(StrBuf *b, u64 needed);

// Makes the heap block *p hold at least need items of item bytes, doubling
// its capacity (*cap items; first when it is 0). On failure the block and
// *cap are unchanged and false is returned.
bool heap_grow(void **p, u64 *cap, u64 need, u64 item, u64 first);
// Moves the heap block *p of *cap bytes into a new one of its first len
// bytes when they fill at most a quarter of it (a first block; one that
// heap_grow doubled never is), and frees the old one whole, for the next
// block of its size to reuse. True, with *cap = len, when it moved; false
// (nothing changed) when it is fuller, empty, or memory ran out.
bool heap_fit(void **p, u64 *cap, u64 len);

// A heap array with room for cap items; on failure it is empty with cap 0.
DynArray array_make(u64 item_size, u64 cap);
// Address of the new last slot (filled from item when item is not null), or
// null when the array could not grow: it is then emptied.
void *array_push(DynArray *a, u64 item_size, const void *item);
// Inserts before index; index >= count appends.
void *array_insert(DynArray *a, u64 item_size, i64 index, const void *item);
static inline void *array_at(const DynArray *a, u64 item_size, i64 index) {
    return (u8 *)a->items + (u64)index * item_size;
}
