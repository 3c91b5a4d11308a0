// Threads, the recursive lock, the condition variable, sleeping, the
// monotonic clock and the processor count on POSIX.
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "platform/os.h"
#include "platform/posix/posix_internal.h"

static_assert(sizeof(pthread_mutex_t) <= sizeof(OsLock::storage), "OsLock too small");

static void *thread_entry(void *p) {
    OsThread *t = (OsThread *)p;
    t->routine(t);
    return nullptr;
}

OsThread *os_start_thread(OsThreadRoutine routine, u64 argument) {
    OsThread *t = (OsThread *)calloc(1, sizeof(OsThread));
    if (!t) return nullptr;
    t->routine = routine;
    t->argument = argument;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // A folder descent as deep as the longest listable path fits easily.
    pthread_attr_setstacksize(&attr, (size_t)64 << 20);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t id;
    int rc = pthread_create(&id, &attr, thread_entry, t);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        free(t);
        return nullptr;
    }
    t->handle = (u64)id;
    return t;
}

void os_lock_init(OsLock *lock) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init((pthread_mutex_t *)lock->storage, &attr);
    pthread_mutexattr_destroy(&attr);
}

// A lock held for a few hundred instructions (the search's job lock, taken
// by every worker for each batch of files) is mostly free again within a
// few microseconds: a spin first saves the sleep and the wake-up.
static inline void spin_pause(void) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

void os_lock_enter(OsLock *lock) {
    pthread_mutex_t *m = (pthread_mutex_t *)lock->storage;
    // A pause is a few cycles on some processors, so a try follows a few
    // of them: about 50 us in all before the sleep, longer than a hold
    // of the job lock even when fifteen workers queue for it. Sleeping at
    // once left workers waiting milliseconds for a wake-up on a busy
    // machine while the lock was long free.
    for (int i = 0; i < 256; i++) {
        if (pthread_mutex_trylock(m) == 0) return;
        for (int k = 0; k < 16; k++) spin_pause();
    }
    pthread_mutex_lock(m);
}
void os_lock_leave(OsLock *lock) { pthread_mutex_unlock((pthread_mutex_t *)lock->storage); }

void os_sleep_ms(u32 ms) {
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = (long)(ms % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0) {
    }
}

// Ticks are nanoseconds of CLOCK_MONOTONIC.
u64 os_now_ticks(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (u64)ts.tv_sec * 1000000000ull + (u64)ts.tv_nsec;
}

u64 os_ticks_to_us(u64 ticks) { return ticks / 1000; }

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

bool os_cond_wait_ms(OsCond *cond, OsLock *lock, u32 ms) {
    struct timespec until = posix_deadline_ms(ms);
    return pthread_cond_timedwait((pthread_cond_t *)cond->storage, (pthread_mutex_t *)lock->storage, &until) !=
           ETIMEDOUT;
}

void os_cond_broadcast(OsCond *cond) { pthread_cond_broadcast((pthread_cond_t *)cond->storage); }

void os_cond_signal(OsCond *cond) { pthread_cond_signal((pthread_cond_t *)cond->storage); }
