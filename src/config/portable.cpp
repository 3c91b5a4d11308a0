#include "config/portable.h"

#include "platform/os.h"

bool portable = false;

bool name_is_portable(Str name) {
    static const char word[] = "portable";
    if (name.len < 8) return false;
    for (u64 i = 0; i + 8 <= name.len; i++) {
        u64 k = 0;
        // Setting bit 0x20 folds the capitals; it also folds a few other
        // bytes onto the letters, which does not matter for a file name.
        while (k < 8 && (u8)(name.data[i + k] | 0x20) == (u8)word[k]) k++;
        if (k == 8) return true;
    }
    return false;
}

void decide_portable(void) { portable = name_is_portable(os_exe_name()); }
