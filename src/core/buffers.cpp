#include "core/buffers.h"

#include "platform/os.h"

static const u64 STRBUF_STEP = 67108864;  // 64 MiB
static const u64 ARRAY_DOUBLING_LIMIT = 1048575;
static const u64 ARRAY_STEP_ITEMS = 1048576;
static const u64 ARRAY_FIRST_CAP = 16;

bool heap_grow(void **p, u64 *cap, u64 need, u64 item, u64 first) {
    if (need <= *cap) return true;
    u64 c = *cap ? *cap : first;
    while (c < need) c *= 2;
    void *q = os_realloc(*p, c * item);
    if (!q) return false;
    *p = q;
    *cap = c;
    return true;
}

bool heap_fit(void **p, u64 *cap, u64 len) {
    if (!len || len > *cap / 4) return false;
    void *fit = os_alloc(len);
    if (!fit) return false;
    memcpy(fit, *p, len);
    os_free(*p);
    *p = fit;
    *cap = len;
    return true;
}

bool strbuf_grow(StrBuf *b, u64 needed) {
    if (needed <= b->cap && b->data) return true;
    u64 cap = b->cap ? b->cap : 8;
    while (cap < needed) {
        u64 next = cap < STRBUF_STEP ? cap * 2 : cap + STRBUF_STEP;
        if (next < cap) return false;
        cap = next;
    }
    char *p = (char *)os_realloc(b->data, cap + 1);
    if (!p) return false;
    if (!b->data) p[0] = 0;
    b->data = p;
    b->cap = cap;
    return true;
}

DynArray array_make(u64 item_size, u64 cap) {
    DynArray a{};
    if (cap == 0) return a;
    a.items = os_alloc(cap * item_size);
    if (a.items) a.cap = cap;
    return a;
}

static bool array_grow_for_one(DynArray *a, u64 item_size) {
    if (a->cap >= (u64)a->count + 1 && a->items) return true;
    u64 cap = a->cap;
    if (cap == 0) cap = ARRAY_FIRST_CAP;
    while (cap < (u64)a->count + 1) {
        cap = cap * item_size <= ARRAY_DOUBLING_LIMIT ? cap * 2 : cap + ARRAY_STEP_ITEMS;
    }
    void *p = os_realloc(a->items, cap * item_size);
    if (!p) {
        os_free(a->items);
        a->items = nullptr;
        a->count = 0;
        a->cap = 0;
        return false;
    }
    a->items = p;
    a->cap = cap;
    return true;
}

void *array_push(DynArray *a, u64 item_size, const void *item) {
    if (!array_grow_for_one(a, item_size)) return nullptr;
    void *slot = (u8 *)a->items + (u64)a->count * item_size;
    if (item) memcpy(slot, item, item_size);
    a->count++;
    return slot;
}

void *array_insert(DynArray *a, u64 item_size, i64 index, const void *item) {
    if (index < 0) index = 0;
    if (index >= a->count) return array_push(a, item_size, item);
    if (!array_grow_for_one(a, item_size)) return nullptr;
    u8 *slot = (u8 *)a->items + (u64)index * item_size;
    memmove(slot + item_size, slot, (u64)(a->count - index) * item_size);
    if (item) memcpy(slot, item, item_size);
    a->count++;
    return slot;
}
