// The auto-reset event on POSIX: a flag under a mutex with a condition
// variable on the monotonic clock.
#include <errno.h>
#include <pthread.h>
#include <time.h>

#include "platform/os.h"
#include "platform/posix/posix_internal.h"

namespace {
struct PosixEvent {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    bool signalled;
};
}  // namespace
static_assert(sizeof(PosixEvent) <= sizeof(OsEvent::storage), "OsEvent too small");

void os_event_init(OsEvent *event) {
    PosixEvent *e = (PosixEvent *)event->storage;
    pthread_mutex_init(&e->mutex, nullptr);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Waits are bounded in elapsed time, whatever happens to the wall clock.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&e->cond, &attr);
    pthread_condattr_destroy(&attr);
    e->signalled = false;
}

void os_event_signal(OsEvent *event) {
    PosixEvent *e = (PosixEvent *)event->storage;
    pthread_mutex_lock(&e->mutex);
    e->signalled = true;
    pthread_cond_signal(&e->cond);
    pthread_mutex_unlock(&e->mutex);
}

bool os_event_wait_ms(OsEvent *event, u32 ms) {
    PosixEvent *e = (PosixEvent *)event->storage;
    struct timespec until = posix_deadline_ms(ms);
    pthread_mutex_lock(&e->mutex);
    // Spurious wake-ups go back to waiting until the deadline.
    while (!e->signalled) {
        if (pthread_cond_timedwait(&e->cond, &e->mutex, &until) == ETIMEDOUT) break;
    }
    bool signalled = e->signalled;
    e->signalled = false;
    pthread_mutex_unlock(&e->mutex);
    return signalled;
}
