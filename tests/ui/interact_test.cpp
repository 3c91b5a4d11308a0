// ui_interact is the one place a click is taken: the press edges of both
// buttons go with it, and a click that starts another program releases its
// button at once.
#include <gtest/gtest.h>

#include "ui/interact.h"
#include "ui/ui_fixture.h"

namespace {

struct InteractTest : UiTest {};

TEST_F(InteractTest, TakingAClickClearsBothPressEdges) {
    struct Case {
        const char *what;
        u32 flags;
        bool taken;
        u8 left_after;  // KEY_MOUSE_LEFT's flags after the call
    } cases[] = {
        {"taken", HIT_LEFT, true, KEY_DOWN},
        {"taken, released for another program", HIT_LEFT | HIT_RELEASES, true, KEY_RELEASED},
        {"only reported", HIT_LEFT | HIT_NO_TAKE, false, KEY_PRESSED | KEY_DOWN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        MemoryWindow w(100, 100, 96);
        w.point(15, 15);
        press_button(KEY_MOUSE_LEFT);
        press_button(KEY_MOUSE_RIGHT);
        FrameLayout l = w.layout();
        Interaction it = ui_interact(&l, Rect{10, 10, 20, 20}, c.flags);
        EXPECT_EQ(it.clicked, KEY_MOUSE_LEFT);
        EXPECT_EQ(l.click_taken, c.taken);
        EXPECT_EQ(key_states[KEY_MOUSE_LEFT].flags, c.left_after);
        EXPECT_EQ((key_states[KEY_MOUSE_RIGHT].flags & KEY_PRESSED) != 0, !c.taken);
        // Whatever is drawn next under the pointer sees no click.
        Interaction next = ui_interact(&l, Rect{10, 10, 20, 20}, HIT_LEFT | HIT_RIGHT);
        EXPECT_EQ(next.clicked, c.taken ? 0 : KEY_MOUSE_LEFT);
    }
}

}  // namespace
