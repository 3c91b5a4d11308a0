// How the search side asks for frames: every call raises redraw_requested;
// the first results of each request wake the interface's wait at once, and
// a stream of results within one wake gap wakes it no more.
#include <gtest/gtest.h>

#include "search/shared.h"

namespace {
bool wake_pending() { return (os_wait_for_input(0) & OS_WAIT_WAKE) != 0; }
void drain_wakes() {
    while (wake_pending()) {
    }
}
}  // namespace

TEST(NotifyInterfaceThread, FirstResultsOfEachRequestWakeAtOnceThenTheRateIsBounded) {
    u64 kept_request = search_status.request.load();
    drain_wakes();
    for (u64 request : {1001ull, 1002ull, 1003ull}) {
        SCOPED_TRACE(request);
        search_status.request.store(request);
        redraw_requested = false;
        // A new request wakes at once, however recent the last wake was.
        notify_interface();
        EXPECT_TRUE(redraw_requested.load());
        EXPECT_EQ(interface_woken_request.load(), request);
        EXPECT_TRUE(wake_pending());

        // More results of the same request right after: the flag again, but
        // no wake while the last one is recent.
        u64 start = os_now_ticks();
        redraw_requested = false;
        for (int i = 0; i < 1000; i++) notify_interface();
        bool within_gap = os_ticks_to_us(os_now_ticks() - start) < INTERFACE_WAKE_GAP_US;
        EXPECT_TRUE(redraw_requested.load());
        // Only a machine that took a whole gap for the loop may have woken.
        if (within_gap) {
            EXPECT_FALSE(wake_pending());
        }
        drain_wakes();
    }
    // Once the gap has passed, results of the same request wake again.
    os_sleep_ms(INTERFACE_WAKE_GAP_US / 1000 + 2);
    notify_interface();
    EXPECT_TRUE(wake_pending());
    search_status.request.store(kept_request);
    redraw_requested = false;
}

// The end of a request wakes the interface even right after a wake for its
// results: its totals and the border going off are drawn in the next frame.
TEST(NotifyInterfaceThread, TheEndOfARequestWakesWhateverCameJustBefore) {
    u64 kept_request = search_status.request.load();
    drain_wakes();
    search_status.request.store(2001);
    notify_interface();
    drain_wakes();
    redraw_requested = false;
    notify_interface_now();
    EXPECT_TRUE(redraw_requested.load());
    EXPECT_TRUE(wake_pending());
    drain_wakes();
    search_status.request.store(kept_request);
    redraw_requested = false;
}
