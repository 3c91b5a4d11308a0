// Whole-file reads into a reused buffer on Win32.
#include "platform/win32/win32_internal.h"

// Room for at least need bytes; the old bytes are not kept. Blocks start on
// a page, like the cached file pages copied into them.
static bool grow(FileBuffer *buffer, u64 need) {
    if (need <= buffer->cap) return true;
    u64 cap = buffer->cap * 2 > need ? buffer->cap * 2 : need;
    cap = (cap + 0xFFFF) & ~(u64)0xFFFF;
    void *block = VirtualAlloc(nullptr, cap, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!block) {
        cap = (need + 0xFFFF) & ~(u64)0xFFFF;
        block = VirtualAlloc(nullptr, cap, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (!block) return false;
    }
    if (buffer->data) VirtualFree(buffer->data, 0, MEM_RELEASE);
    buffer->data = (u8 *)block;
    buffer->cap = cap;
    return true;
}

bool os_read_file_into(Str path, u64 expected_size, u64 size_limit, FileBuffer *buffer) {
    (void)expected_size;  // the size comes with the open handle here
    buffer->size = 0;
    Win32Path wide;
    if (!win32_long_path(path, &wide)) return false;
    // Other programs may go on reading and writing the file meanwhile.
    HANDLE file = CreateFileW(wide.text, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) || size.QuadPart < 0 ||
        (u64)size.QuadPart > ((u64)1 << 62) || (size_limit && (u64)size.QuadPart > size_limit) ||
        !grow(buffer, (u64)size.QuadPart + FILE_PADDING)) {
        CloseHandle(file);
        return false;
    }
    // ReadFile counts in 32 bits; a file that shrinks meanwhile counts as
    // what could be read.
    u64 want = (u64)size.QuadPart, got = 0;
    while (got < want) {
        u64 chunk = want - got;
        if (chunk > (1u << 30)) chunk = 1u << 30;
        DWORD n = 0;
        if (!ReadFile(file, buffer->data + got, (DWORD)chunk, &n, nullptr)) {
            CloseHandle(file);
            return false;
        }
        if (n == 0) break;
        got += n;
    }
    CloseHandle(file);
    memset(buffer->data + got, 0, FILE_PADDING);
    buffer->size = got;
    return true;
}

void os_free_file_buffer(FileBuffer *buffer) {
    if (buffer->data) VirtualFree(buffer->data, 0, MEM_RELEASE);
    *buffer = FileBuffer{};
}
