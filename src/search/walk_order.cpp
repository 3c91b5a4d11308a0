#include "search/walk_order.h"

#include "platform/os.h"

// The part of folder from at up to its next slash (a subfolder's name).
static Str next_part(Str folder, u64 at) {
    u64 end = at;
    while (end < folder.len && folder.data[end] != '/') end++;
    return Str{end - at, folder.data + at};
}

int walk_order_compare(Str folder_a, Str name_a, Str folder_b, Str name_b) {
    // The deepest folder the two share: up to the last slash of their
    // common beginning.
    u64 n = folder_a.len < folder_b.len ? folder_a.len : folder_b.len, shared = 0;
    for (u64 i = 0; i < n && folder_a.data[i] == folder_b.data[i]; i++)
        if (folder_a.data[i] == '/') shared = i + 1;
    bool a_here = shared == folder_a.len, b_here = shared == folder_b.len;
    // A folder's own files come before everything in its subfolders.
    if (a_here && b_here) return os_name_order(name_a, name_b);
    if (a_here) return -1;
    if (b_here) return 1;
    return os_name_order(next_part(folder_a, shared), next_part(folder_b, shared));
}
