// Reading a file in blocks on Win32.
#include "platform/win32/win32_internal.h"

bool os_file_open_read(Str path, OsFile *file) {
    file->handle = 0;
    Win32Path wide;
    if (!win32_long_path(path, &wide)) return false;
    HANDLE h = CreateFileW(wide.text, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return false;
    }
    file->handle = (u64)(uintptr_t)h;
    return true;
}

// Files are opened by their whole path here: nothing is held.
bool os_folder_open(Str, OsFolder *folder) {
    folder->handle = 0;
    return false;
}

void os_folder_close(OsFolder *folder) { folder->handle = 0; }

bool os_file_open_read_in(const OsFolder *, Str path, u64, OsFile *file) { return os_file_open_read(path, file); }

i64 os_file_read(OsFile *file, void *into, u64 n) {
    HANDLE h = (HANDLE)(uintptr_t)file->handle;
    u64 got = 0;
    while (got < n) {
        // ReadFile counts in 32 bits.
        u64 chunk = n - got;
        if (chunk > (1u << 30)) chunk = 1u << 30;
        DWORD r = 0;
        if (!ReadFile(h, (u8 *)into + got, (DWORD)chunk, &r, nullptr)) return -1;
        if (r == 0) break;
        got += r;
        if (r < chunk) break;
    }
    return (i64)got;
}

i64 os_file_read_at(OsFile *file, u64 offset, void *into, u64 n) {
    HANDLE h = (HANDLE)(uintptr_t)file->handle;
    LARGE_INTEGER zero{}, here{}, at{};
    if (!SetFilePointerEx(h, zero, &here, FILE_CURRENT)) return -1;
    at.QuadPart = (LONGLONG)offset;
    if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN)) return -1;
    i64 got = os_file_read(file, into, n);
    SetFilePointerEx(h, here, nullptr, FILE_BEGIN);
    return got;
}

// Windows reads ahead on its own for a file opened for sequential reading,
// and has no hint for a file not yet opened.
void os_file_prefetch(Str path) { (void)path; }

bool os_file_seek(OsFile *file, u64 offset) {
    LARGE_INTEGER at{};
    at.QuadPart = (LONGLONG)offset;
    return SetFilePointerEx((HANDLE)(uintptr_t)file->handle, at, nullptr, FILE_BEGIN) != 0;
}

bool os_file_size(OsFile *file, u64 *size) {
    LARGE_INTEGER s;
    if (!GetFileSizeEx((HANDLE)(uintptr_t)file->handle, &s) || s.QuadPart < 0) return false;
    *size = (u64)s.QuadPart;
    return true;
}

void os_file_close(OsFile *file) {
    if (file->handle) CloseHandle((HANDLE)(uintptr_t)file->handle);
    file->handle = 0;
}
