// Process heap and virtual memory on POSIX.
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/os.h"

void *os_alloc(u64 n) { return malloc(n ? n : 1); }
void *os_alloc_zeroed(u64 n) { return calloc(1, n ? n : 1); }
void *os_realloc(void *p, u64 n) { return realloc(p, n ? n : 1); }
void os_free(void *p) { free(p); }

#ifdef __GLIBC__
#include <malloc.h>
#endif

void os_heap_prepare_for_threads(void) {
#ifdef __GLIBC__
    // glibc gives each thread's heap one mprotect per page it grows by, all
    // of them queued on the process's one memory-map lock: fifteen workers
    // filling hit lists spent a third of their time there. Grown by 4 MiB at
    // a time instead.
    mallopt(M_TOP_PAD, 4 << 20);
#endif
}

void os_heap_trim(void) {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void *os_reserve(u64 n) {
    void *p = mmap(nullptr, n, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool os_commit(void *p, u64 n) { return mprotect(p, n, PROT_READ | PROT_WRITE) == 0; }

u64 os_page_size(void) {
    long n = sysconf(_SC_PAGESIZE);
    return n > 0 ? (u64)n : 4096;
}

u64 os_physical_memory(void) {
    long pages = sysconf(_SC_PHYS_PAGES);
    return pages > 0 ? (u64)pages * os_page_size() : (u64)1 << 32;
}

bool os_decommit(void *p, u64 n) {
    if (!n) return true;
    // The pages go back at once; PROT_NONE keeps the range reserved, as
    // os_reserve left it, until os_commit opens it again.
    if (madvise(p, n, MADV_DONTNEED) != 0) return false;
    return mprotect(p, n, PROT_NONE) == 0;
}
