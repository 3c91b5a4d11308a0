// Threads, the lock (a critical section), the condition variable, sleeping,
// the performance counter and the processor count on Win32.
#include "platform/win32/win32_internal.h"

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(OsLock::storage), "OsLock too small");

static u64 timer_frequency;

void win32_timer_init(void) {
    LARGE_INTEGER f;
    if (QueryPerformanceFrequency(&f) && f.QuadPart > 0) timer_frequency = (u64)f.QuadPart;
}

static DWORD WINAPI thread_entry(void *p) {
    OsThread *t = (OsThread *)p;
    t->routine(t);
    return 0;
}

OsThread *os_start_thread(OsThreadRoutine routine, u64 argument) {
    OsThread *t = (OsThread *)os_alloc_zeroed(sizeof(OsThread));
    if (!t) return nullptr;
    t->routine = routine;
    t->argument = argument;
    // Address space for the recursive folder descent: one listing frame of a
    // few kilobytes per level, as deep as the longest listable path. Only
    // what is touched gets committed.
    HANDLE h = CreateThread(nullptr, (SIZE_T)64 << 20, thread_entry, t, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!h) {
        os_free(t);
        return nullptr;
    }
    t->handle = (u64)(uintptr_t)h;
    return t;
}

// A short spin before sleeping, as the POSIX lock does: the search's job
// lock is held briefly and taken often.
void os_lock_init(OsLock *lock) { InitializeCriticalSectionAndSpinCount((CRITICAL_SECTION *)lock->storage, 1000); }
void os_lock_enter(OsLock *lock) { EnterCriticalSection((CRITICAL_SECTION *)lock->storage); }
void os_lock_leave(OsLock *lock) { LeaveCriticalSection((CRITICAL_SECTION *)lock->storage); }

void os_sleep_ms(u32 ms) { SleepEx(ms, TRUE); }

u64 os_now_ticks(void) {
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return (u64)c.QuadPart;
}

u64 os_ticks_to_us(u64 ticks) {
    if (!timer_frequency) win32_timer_init();
    if (!timer_frequency) return 0;
    return ticks * 1000000ull / timer_frequency;
}

static_assert(sizeof(CONDITION_VARIABLE) <= sizeof(OsCond::storage), "OsCond too small");

u32 os_cpu_count(void) {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process) {
        u32 n = 0;
        for (; process; process &= process - 1) n++;
        return n;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors ? (u32)info.dwNumberOfProcessors : 1;
}

void os_cond_init(OsCond *cond) { InitializeConditionVariable((CONDITION_VARIABLE *)cond->storage); }

bool os_cond_wait_ms(OsCond *cond, OsLock *lock, u32 ms) {
    return SleepConditionVariableCS((CONDITION_VARIABLE *)cond->storage, (CRITICAL_SECTION *)lock->storage, ms) ||
           GetLastError() != ERROR_TIMEOUT;
}

void os_cond_broadcast(OsCond *cond) { WakeAllConditionVariable((CONDITION_VARIABLE *)cond->storage); }

void os_cond_signal(OsCond *cond) { WakeConditionVariable((CONDITION_VARIABLE *)cond->storage); }
