// The condition variable's timed wait says how it ended: false when its
// time ran out, true when another thread woke it, which the engine counts
// to tell a lost wake-up from a wait that was signalled.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/os.h"

namespace {
struct Sleeper {
    OsLock lock;
    OsCond cond;
    bool ready;                // under lock: the waker has something to say
    std::atomic<int> state;    // 0 starting, 1 waiting, 2 woken, 3 timed out
};

void wait_for_ready(OsThread *thread) {
    Sleeper *s = (Sleeper *)thread->argument;
    os_lock_enter(&s->lock);
    s->state.store(1);
    bool woken = false;
    // A bound far beyond the test's own run: only the broadcast ends it early.
    while (!s->ready) woken = os_cond_wait_ms(&s->cond, &s->lock, 600000);
    os_lock_leave(&s->lock);
    s->state.store(woken ? 2 : 3);
}
}  // namespace

TEST(CondThread, AWaitSaysWhetherItWasWokenOrTimedOut) {
    OsLock lock;
    OsCond cond;
    os_lock_init(&lock);
    os_cond_init(&cond);
    os_lock_enter(&lock);
    EXPECT_FALSE(os_cond_wait_ms(&cond, &lock, 1));
    EXPECT_FALSE(os_cond_wait_ms(&cond, &lock, 20));
    os_lock_leave(&lock);

    // Static: the thread's record stays reachable after it ends.
    static Sleeper s;
    os_lock_init(&s.lock);
    os_cond_init(&s.cond);
    static OsThread *thread = os_start_thread(wait_for_ready, (u64)&s);
    ASSERT_NE(thread, nullptr);
    while (s.state.load() == 0) os_sleep_ms(1);
    os_lock_enter(&s.lock);  // the waiter is inside its wait now
    s.ready = true;
    os_cond_broadcast(&s.cond);
    os_lock_leave(&s.lock);
    while (s.state.load() == 1) os_sleep_ms(1);
    EXPECT_EQ(s.state.load(), 2);
}
