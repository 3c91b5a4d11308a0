// The auto-reset event: a signal wakes a waiter at once and is consumed by
// it; a signal given before the wait is kept for it; without a signal the
// wait ends at its bound with false.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/os.h"

TEST(EventThread, SignalBeforeTheWaitIsKeptAndConsumedOnce) {
    OsEvent e;
    os_event_init(&e);
    EXPECT_FALSE(os_event_wait_ms(&e, 0));
    EXPECT_FALSE(os_event_wait_ms(&e, 20));
    os_event_signal(&e);
    os_event_signal(&e);  // two signals before a wait make one
    EXPECT_TRUE(os_event_wait_ms(&e, 0));
    EXPECT_FALSE(os_event_wait_ms(&e, 0));
}

namespace {
struct Waiter {
    OsEvent *event;
    std::atomic<int> state;  // 0 starting, 1 about to wait, 2 woken, 3 timed out
};

void wait_long(OsThread *thread) {
    Waiter *w = (Waiter *)thread->argument;
    w->state.store(1);
    // A bound far beyond the test's own run: only the signal ends it early.
    bool signalled = os_event_wait_ms(w->event, 600000);
    w->state.store(signalled ? 2 : 3);
}
}  // namespace

TEST(EventThread, ASignalWakesAThreadInALongWait) {
    // Static: the thread's record stays reachable after it ends.
    static OsEvent e;
    os_event_init(&e);
    static Waiter w{&e, {0}};
    static OsThread *thread = os_start_thread(wait_long, (u64)&w);
    ASSERT_NE(thread, nullptr);
    while (w.state.load() == 0) os_sleep_ms(1);
    // Whether the signal comes before or during the wait, it ends it.
    os_sleep_ms(5);
    os_event_signal(&e);
    while (w.state.load() == 1) os_sleep_ms(1);
    EXPECT_EQ(w.state.load(), 2);
}
