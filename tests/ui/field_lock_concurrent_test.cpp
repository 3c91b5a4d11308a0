// The search thread copies both field texts while holding results_lock; the
// interface edits them only while holding it, star clicks included (their
// refresh of the marks cleans the path text in place). A reader thread doing
// what the search thread does must never see a half-made text.
#include <atomic>
#include <thread>

#include "config/saved_lists.h"
#include "ui/field_rows.h"
#include "ui_test_support.h"

using namespace ui_test;

namespace {

struct FieldLockConcurrentTest : UiTest {
    bool holds_lock() const override { return false; }
};

bool well_formed(const TextField &f) {
    if (f.len && !f.data) return false;
    if (f.data && f.data[f.len] != 0) return false;
    for (u64 i = 0; i < f.len; i++)
        if (f.data[i] == 0) return false;
    return true;
}

TEST_F(FieldLockConcurrentTest, EditsNeverShowAHalfMadeTextToTheSearchThread) {
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, reads{0};
    std::atomic<bool> started{false};
    std::thread reader([&] {
        started = true;
        while (!stop) {
            os_lock_enter(&results_lock);
            // What the search thread does when it takes a request.
            std::string path = text_of(ui->path_field), query = text_of(ui->query_field);
            if (!well_formed(ui->path_field) || !well_formed(ui->query_field)) bad++;
            hit_store.count = 0;
            os_lock_leave(&results_lock);
            reads++;
            std::this_thread::yield();
        }
    });
    recorded.has_clipboard = true;
    recorded.clipboard = std::string(3000, 'p');  // forces the buffers to grow
    while (!started) std::this_thread::yield();
    // At least 200 rounds, and on until the reader has looked often enough.
    for (int round = 0; round < 200 || (reads < 100 && round < 100000); round++) {
        type_text("ab/c");
        send(char_event(0x20AC));
        chord({KEY_CONTROL}, 'V');
        chord({KEY_CONTROL}, KEY_BACKSPACE);
        tap(KEY_BACKSPACE);
        chord({KEY_CONTROL}, 'A');
        chord({KEY_CONTROL}, 'X');
        tap(KEY_TAB);  // the path gets its slash while the reader runs
        // A click on the path row's star, and on an entry's star in its
        // popup, while the reader copies the fields.
        toggle_saved(&ui->path_field, &ui->saved_lists.paths, ui->saved_lists.path_is_saved);
        if (ui->saved_lists.paths.count) flip_saved_item(&ui->path_field, &ui->saved_lists.paths, 0);
    }
    stop = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(reads.load(), 0);
    clear_saved_list(&ui->saved_lists.paths);
}

}  // namespace
