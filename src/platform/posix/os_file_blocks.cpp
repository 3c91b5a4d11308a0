// The services of the parallel search on POSIX: the processor count, the
// condition variable, decommitting pages and reading a file in blocks.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/os.h"
#include "platform/posix/posix_internal.h"

static_assert(sizeof(pthread_cond_t) <= sizeof(OsCond::storage), "OsCond too small");

u32 os_cpu_count(void) {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return (u32)n;
    }
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? (u32)n : 1;
}

void os_cond_init(OsCond *cond) {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init((pthread_cond_t *)cond->storage, &attr);
    pthread_condattr_destroy(&attr);
}

struct timespec posix_deadline_ms(u32 ms) {
    struct timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += ms / 1000;
    until.tv_nsec += (long)(ms % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec++;
        until.tv_nsec -= 1000000000L;
    }
    return until;
}

void os_cond_wait_ms(OsCond *cond, OsLock *lock, u32 ms) {
    struct timespec until = posix_deadline_ms(ms);
    pthread_cond_timedwait((pthread_cond_t *)cond->storage, (pthread_mutex_t *)lock->storage, &until);
}

void os_cond_broadcast(OsCond *cond) { pthread_cond_broadcast((pthread_cond_t *)cond->storage); }

void os_cond_signal(OsCond *cond) { pthread_cond_signal((pthread_cond_t *)cond->storage); }

bool os_decommit(void *p, u64 n) {
    if (!n) return true;
    // The pages go back at once; PROT_NONE keeps the range reserved, as
    // os_reserve left it, until os_commit opens it again.
    if (madvise(p, n, MADV_DONTNEED) != 0) return false;
    return mprotect(p, n, PROT_NONE) == 0;
}

bool os_file_open_read(Str path, OsFile *file) {
    char p[POSIX_PATH_MAX];
    file->handle = 0;
    if (!posix_path(path, p)) return false;
    int fd = open(p, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    file->handle = (u64)fd + 1;
    return true;
}

i64 os_file_read(OsFile *file, void *into, u64 n) {
    int fd = (int)(file->handle - 1);
    u64 got = 0;
    while (got < n) {
        ssize_t r = read(fd, (u8 *)into + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += (u64)r;
        // A regular file reads short only at its end: no further read is
        // needed to see it.
        if (got < n) break;
    }
    return (i64)got;
}

i64 os_file_read_at(OsFile *file, u64 offset, void *into, u64 n) {
    for (;;) {
        ssize_t r = pread((int)(file->handle - 1), into, n, (off_t)offset);
        if (r < 0 && errno == EINTR) continue;
        return r < 0 ? -1 : (i64)r;
    }
}

void os_file_prefetch(Str path) {
    OsFile file;
    if (!os_file_open_read(path, &file)) return;
    // The start only: a read that follows reads ahead of itself, and a large
    // file may be left out for its size.
    posix_fadvise((int)(file.handle - 1), 0, 256 << 10, POSIX_FADV_WILLNEED);
    os_file_close(&file);
}

bool os_file_seek(OsFile *file, u64 offset) {
    return lseek((int)(file->handle - 1), (off_t)offset, SEEK_SET) == (off_t)offset;
}

bool os_file_size(OsFile *file, u64 *size) {
    struct stat st;
    if (fstat((int)(file->handle - 1), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *size = (u64)st.st_size;
    return true;
}

void os_file_close(OsFile *file) {
    if (file->handle) close((int)(file->handle - 1));
    file->handle = 0;
}
