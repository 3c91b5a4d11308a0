// What a click needs to know of a file before another program gets it: its
// first bytes (Windows files have no execute bits).
#include "platform/win32/win32_internal.h"

bool os_file_has_execute_bit(Str) { return false; }

u64 os_read_file_head(Str path, void *out, u64 cap) {
    wchar_t wide[WIN32_PATH_UNITS + 1];
    if (!win32_wide_path(path, wide)) return 0;
    HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    u64 got = 0;
    if (GetFileType(file) == FILE_TYPE_DISK) {
        // In pieces until cap or the end: a saved list is read up to 1 MiB.
        while (got < cap) {
            DWORD n = 0;
            u64 left = cap - got;
            DWORD want = left > 0x10000 ? 0x10000 : (DWORD)left;
            if (!ReadFile(file, (u8 *)out + got, want, &n, nullptr) || n == 0) break;
            got += n;
        }
    }
    CloseHandle(file);
    return got;
}
