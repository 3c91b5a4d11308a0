// Frames drawn while a search thread fills the stores: the list, the
// suggestions and the completion remainder are read only under
// results_lock (run under ThreadSanitizer with the thread tests).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/arena.h"
#include "app/search_thread.h"
#include "search/search_test_support.h"
#include "test_support.h"
#include "ui/ui_fixture.h"

namespace {

// The frames need the search thread to get the lock between them.
struct FrameConcurrentTest : UiTest {
    void SetUp() override {
        UiTest::SetUp();
        holding = false;
        os_lock_leave(&results_lock);
    }
    void TearDown() override {
        os_lock_enter(&results_lock);
        holding = true;
        UiTest::TearDown();
    }
};

void set_locked(TextField *f, const std::string &text) {
    os_lock_enter(&results_lock);
    strbuf_set(f, Str{text.size(), text.data()});
    os_lock_leave(&results_lock);
    restart_search();
}

TEST_F(FrameConcurrentTest, FramesDrawWhileTheSearchThreadFillsTheStores) {
    TempDir tree;
    std::string body;
    for (int i = 0; i < 200; i++) body += "a line with a needle in it\nand one without\n";
    for (int f = 0; f < 60; f++) tree.write("d" + std::to_string(f % 6) + "/f" + std::to_string(f) + ".txt", body);
    tree.mkdir("needles");

    // The binary's one search thread serves; this thread plays the
    // interface thread.
    ensure_search_thread();
    MemoryWindow w(600, 400, 96);
    w.point(100, 200);
    set_locked(&ui->path_field, tree.path());
    set_locked(&ui->query_field, "needle");
    const char *queries[] = {"n", "ne", "nee", "needle", "need"};
    for (int k = 0; k < 150; k++) {
        if (k % 10 == 0) set_locked(&ui->query_field, queries[(k / 10) % 5]);
        if (k == 60) {
            // The path field focused: suggestions and the completion remainder.
            ui->focused_field = &ui->path_field;
            set_locked(&ui->path_field, tree.path() + "ne");
        }
        if (k == 90) {
            ui->focused_field = &ui->query_field;
            set_locked(&ui->path_field, tree.path());
        }
        arena_reset(&frame_arena);
        draw_frame(&w.window);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    os_lock_enter(&results_lock);
    strbuf_set(&ui->query_field, STR_LIT("needle"));
    hit_store.count = 0;
    post_search_order_locked();
    request_search();
    u64 taken = search_requests_taken.load();
    os_lock_leave(&results_lock);
    ASSERT_TRUE(wait_served(taken));

    draw_frame(&w.window);
    os_lock_enter(&results_lock);
    i64 records = hit_store.count;
    os_lock_leave(&results_lock);
    EXPECT_EQ(records, 60 * 201);  // a header and 200 hits per file
    EXPECT_GT(w.ink(0xFF00FFFF, 0xFF1A1A1A, 0, 58, 600, 400), 0);
}

}  // namespace
