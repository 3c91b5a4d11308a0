// The main loop's wait: a wake from another thread ends it at once, a wake
// given before it is kept for it, several make one, and without input or a
// wake it ends when its time is up.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/os.h"

namespace {
// Collects the wakes earlier tests may have left. In a one-process run (the
// Windows suite under Wine) the binary's search thread may still be finishing
// an earlier test's request and waking the interface as its results come, so
// the wait goes on until 100 ms pass without a wake (at most 5 s).
void drain_wakes() {
    for (int i = 0; i < 50; i++)
        if (!(os_wait_for_input(100000) & OS_WAIT_WAKE)) return;
}

struct Waiter {
    std::atomic<int> state;  // 0 starting, 1 about to wait, 2 woken, 3 ended without a wake
};

void wait_long(OsThread *thread) {
    Waiter *w = (Waiter *)thread->argument;
    w->state.store(1);
    // Far beyond the test's own run: only the wake ends it early.
    u32 r = os_wait_for_input(600ull * 1000 * 1000);
    w->state.store((r & OS_WAIT_WAKE) ? 2 : 3);
}
}  // namespace

TEST(InterfaceWakeThread, AWakeBeforeTheWaitIsKeptAndSeveralMakeOne) {
    drain_wakes();
    EXPECT_FALSE(os_wait_for_input(0) & OS_WAIT_WAKE);
    EXPECT_FALSE(os_wait_for_input(20000) & OS_WAIT_WAKE) << "a wait without a wake ends at its time";
    os_wake_interface();
    os_wake_interface();
    os_wake_interface();
    EXPECT_TRUE(os_wait_for_input(0) & OS_WAIT_WAKE);
    EXPECT_FALSE(os_wait_for_input(0) & OS_WAIT_WAKE) << "three wakes before the wait make one";
}

TEST(InterfaceWakeThread, AWakeFromAnotherThreadEndsALongWait) {
    drain_wakes();
    // Static: the thread's record stays reachable after it ends.
    static Waiter w{{0}};
    static OsThread *thread = os_start_thread(wait_long, (u64)&w);
    ASSERT_NE(thread, nullptr);
    while (w.state.load() == 0) os_sleep_ms(1);
    // Whether the wake comes before or during the wait, it ends it.
    os_sleep_ms(5);
    os_wake_interface();
    while (w.state.load() == 1) os_sleep_ms(1);
    EXPECT_EQ(w.state.load(), 2);
}
