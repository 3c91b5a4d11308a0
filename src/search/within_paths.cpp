#include "search/within_paths.h"

#include <stdlib.h>

#include "core/text.h"
#include "platform/os.h"

void within_add(WithinPaths *w, Str path) {
    while (path.len && path.data[path.len - 1] == '/') path.len--;
    if (!path.len) return;
    if (!w->starts.items) w->starts = array_make(sizeof(u64), 64);
    u64 at = w->text.len;
    if (!array_push(&w->starts, sizeof(u64), &at)) return;
    strbuf_append(&w->text, path.len, path.data);
    strbuf_append(&w->text, 1, "");
}

static int bytes_order(Str a, Str b) {
    u64 n = a.len < b.len ? a.len : b.len;
    int c = n ? memcmp(a.data, b.data, n) : 0;
    return c ? c : a.len < b.len ? -1 : a.len > b.len ? 1 : 0;
}

static int path_order(const void *a, const void *b) { return bytes_order(*(const Str *)a, *(const Str *)b); }

bool within_finish(WithinPaths *w) {
    os_free(w->paths);
    w->paths = nullptr;
    w->count = 0;
    u64 n = (u64)w->starts.count;
    // No path is still a list: a search held to it reads nothing.
    w->paths = (Str *)os_alloc((n + 1) * sizeof(Str));
    if (!w->paths) return false;
    const u64 *starts = (const u64 *)w->starts.items;
    for (u64 i = 0; i < n; i++) w->paths[i] = str_cstr(w->text.data + starts[i]);
    qsort(w->paths, n, sizeof(Str), path_order);
    for (u64 i = 0; i < n; i++)
        if (!w->count || !str_equal(w->paths[w->count - 1], w->paths[i])) w->paths[w->count++] = w->paths[i];
    return true;
}

void within_free(WithinPaths *w) {
    os_free(w->text.data);
    os_free(w->starts.items);
    os_free(w->paths);
    *w = WithinPaths{};
}

// Order of path against the first len bytes of folder + name (then, with
// slash, one more: '/').
static int order_against(Str path, Str folder, Str name, u64 len, bool slash) {
    u64 total = len + (slash ? 1 : 0);
    for (u64 i = 0; i < total; i++) {
        if (i == path.len) return -1;
        u8 c = i < len ? (u8)(i < folder.len ? folder.data[i] : name.data[i - folder.len]) : (u8)'/';
        u8 p = (u8)path.data[i];
        if (p != c) return p < c ? -1 : 1;
    }
    return path.len > total ? 1 : 0;
}

// The first path not before the first len bytes of folder + name (and a
// slash).
static u64 lower_bound(const Str *paths, u64 count, Str folder, Str name, u64 len, bool slash) {
    u64 lo = 0, hi = count;
    while (lo < hi) {
        u64 mid = (lo + hi) / 2;
        if (order_against(paths[mid], folder, name, len, slash) < 0) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

bool within_covers(const Str *paths, u64 count, Str folder, Str name) {
    u64 total = folder.len + name.len;
    for (u64 k = 1; k <= total; k++) {
        bool end = k == total;
        if (!end && (k >= folder.len || folder.data[k] != '/')) continue;
        u64 at = lower_bound(paths, count, folder, name, k, false);
        if (at < count && order_against(paths[at], folder, name, k, false) == 0) return true;
    }
    return false;
}

bool within_names(const Str *paths, u64 count, Str folder, Str name) {
    u64 total = folder.len + name.len;
    u64 at = lower_bound(paths, count, folder, name, total, false);
    return at < count && order_against(paths[at], folder, name, total, false) == 0;
}

bool within_leads_to(const Str *paths, u64 count, Str folder, Str name) {
    u64 total = folder.len + name.len;
    u64 at = lower_bound(paths, count, folder, name, total, true);
    if (at >= count) return false;
    // Every path that begins with folder + name + '/' sorts right here.
    const Str p = paths[at];
    if (p.len <= total) return false;
    for (u64 i = 0; i <= total; i++) {
        u8 c = i < total ? (u8)(i < folder.len ? folder.data[i] : name.data[i - folder.len]) : (u8)'/';
        if ((u8)p.data[i] != c) return false;
    }
    return true;
}
