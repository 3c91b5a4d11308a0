#include "config/portable.h"

bool portable = false;

bool name_is_portable(Str name) {
    static const char word[] = "portable";
    if (name.len < 8) return false;
    for (u64 i = 0; i + 8 <= name.len; i++) {
        u64 k = 0;
        while (k < 8 && (u8)(name.data[i + k] | 0x20) == (u8)word[k]) k++;
        if (k == 8) return true;
    }
    return false;
}
