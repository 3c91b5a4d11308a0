// The file writer under the saved lists and the remembered state: each write
// has a temporary of its own, so writers of one file never mix their bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "platform/os.h"
#include "test_support.h"

TEST(AtomicWrite, ConcurrentWritersLeaveOneWholeVersion) {
    TempDir d;
    std::string path = d.path() + "saved_queries.txt";
    auto version = [](int writer, int round) {
        return std::string(1000 + writer * 997 + round, (char)('a' + writer)) + std::to_string(round);
    };
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (int w = 0; w < 4; w++) {
        writers.emplace_back([&, w] {
            for (int r = 0; r < 200; r++) {
                std::string text = version(w, r);
                if (os_write_file(to_str(path), text.data(), (u32)text.size()) != 0) failures++;
            }
        });
    }
    for (std::thread &t : writers) t.join();
    EXPECT_EQ(failures.load(), 0);
    std::string left = read_file_text(path);
    bool whole = false;
    for (int w = 0; w < 4; w++)
        for (int r = 0; r < 200; r++) whole = whole || left == version(w, r);
    EXPECT_TRUE(whole);
    // No temporary is left behind, hidden or not.
    int entries = 0;
    for (auto &e : std::filesystem::directory_iterator(d.path())) (void)e, entries++;
    EXPECT_EQ(entries, 1);
}

TEST(AtomicWrite, FailedWriteKeepsTheOldFile) {
    TempDir d;
    std::string path = d.path() + "saved_paths.txt";
    ASSERT_EQ(os_write_file(to_str(path), "old bytes", 9), 0);
    // A read-only folder: no temporary can be made, the old file stays.
    chmod(d.path().c_str(), 0555);
    i32 rc = os_write_file(to_str(path), "new", 3);
    chmod(d.path().c_str(), 0755);
    if (geteuid() != 0) {
        EXPECT_EQ(rc, 1);  // root writes anyway
    }
    if (rc != 0) {
        EXPECT_EQ(read_file_text(path), "old bytes");
    }
    // A name as long as the system allows still gets its temporary.
    std::string longest = d.path() + std::string(255, 'n');
    EXPECT_EQ(os_write_file(to_str(longest), "x", 1), 0);
    EXPECT_EQ(read_file_text(longest), "x");
}
