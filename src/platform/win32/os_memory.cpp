// Process heap and virtual memory on Win32.
#include "platform/win32/win32_internal.h"

void *os_alloc(u64 n) { return HeapAlloc(GetProcessHeap(), 0, n ? n : 1); }
void *os_alloc_zeroed(u64 n) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, n ? n : 1); }

void *os_realloc(void *p, u64 n) {
    if (!p) return os_alloc(n);
    return HeapReAlloc(GetProcessHeap(), 0, p, n ? n : 1);
}

void os_free(void *p) {
    if (p) HeapFree(GetProcessHeap(), 0, p);
}

// The process heap grows and shrinks by itself without a system-wide lock.
void os_heap_prepare_for_threads(void) {}

void os_heap_trim(void) { HeapCompact(GetProcessHeap(), 0); }

void *os_reserve(u64 n) { return VirtualAlloc(nullptr, n, MEM_RESERVE, PAGE_READWRITE); }

bool os_commit(void *p, u64 n) { return VirtualAlloc(p, n, MEM_COMMIT, PAGE_READWRITE) != nullptr; }

u64 os_page_size(void) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize ? info.dwPageSize : 4096;
}

u64 os_physical_memory(void) {
    ULONGLONG kib = 0;
    if (GetPhysicallyInstalledSystemMemory(&kib) && kib) return (u64)kib * 1024;
    // Some systems (virtual machines, Wine on some hosts) cannot say what is
    // installed; what the system can use is the next best answer.
    MEMORYSTATUSEX status;
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status) && status.ullTotalPhys) return status.ullTotalPhys;
    return (u64)1 << 32;
}

bool os_decommit(void *p, u64 n) {
    if (!n) return true;
    return VirtualFree(p, n, MEM_DECOMMIT) != 0;
}
