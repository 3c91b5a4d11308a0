#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os.h"
#include "test_support.h"

TEST(ReadEntireFile, PadsWithZerosAndFailsCleanly) {
    TempDir d;
    d.write("a.txt", "hello");
    FileContents f = os_read_entire_file(to_str(d.path() + "a.txt"));
    ASSERT_NE(f.data, nullptr);
    EXPECT_EQ(f.size, 5u);
    EXPECT_EQ(memcmp(f.data, "hello", 5), 0);
    for (int i = 0; i < FILE_PADDING; i++) EXPECT_EQ(f.data[5 + i], 0);
    os_free_file_contents(&f);
    EXPECT_EQ(f.data, nullptr);
    EXPECT_EQ(f.size, 0u);
    std::string missing[] = {d.path() + "nope", "", d.path(), std::string(5000, 'a')};
    for (const std::string &p : missing) {
        FileContents m = os_read_entire_file(to_str(p));
        EXPECT_EQ(m.data, nullptr) << p;
        EXPECT_EQ(m.size, 0u);
    }
}

TEST(WriteFile, ReplacesShortensAndReportsMissingFolder) {
    TempDir d;
    std::string p = d.path() + "f.txt";
    EXPECT_EQ(os_write_file(to_str(p), "a longer text", 13), 0);
    EXPECT_EQ(os_write_file(to_str(p), "abc", 3), 0);
    EXPECT_EQ(read_file_text(p), "abc");
    EXPECT_EQ(os_write_file(to_str(p), "", 0), 0);
    EXPECT_EQ(read_file_text(p), "");
    std::string q = d.path() + "no/such/f.txt";
    EXPECT_EQ(os_write_file(to_str(q), "x", 1), 1);
    EXPECT_FALSE(std::filesystem::exists(d.path() + "no"));
    // Nothing but the file itself is left in the folder.
    int entries = 0;
    for (auto &e : std::filesystem::directory_iterator(d.path())) (void)e, entries++;
    EXPECT_EQ(entries, 1);
}

TEST(PathExists, FilesFoldersAndFailures) {
    TempDir d;
    d.write("x/y.txt", "1");
    EXPECT_TRUE(os_path_exists(to_str(d.path() + "x")));
    EXPECT_TRUE(os_path_exists(to_str(d.path() + "x/")));
    EXPECT_TRUE(os_path_exists(to_str(d.path() + "x/y.txt")));
    EXPECT_FALSE(os_path_exists(to_str(d.path() + "z")));
    EXPECT_FALSE(os_path_exists(Str{0, nullptr}));
    EXPECT_FALSE(os_path_exists(to_str(std::string(5000, '/'))));
}

TEST(ExeInfo, FolderEndsWithOneSlashAndNameHasNone) {
    Str folder = os_exe_folder();
    Str name = os_exe_name();
    ASSERT_GT(folder.len, 0u);
    EXPECT_EQ(folder.data[folder.len - 1], '/');
    EXPECT_NE(folder.data[folder.len - 2], '/');
    EXPECT_EQ(from_str(name), "trawlix_tests");
    EXPECT_EQ(os_exe_folder().data, folder.data);  // computed once
    EXPECT_TRUE(os_path_exists(to_str(from_str(folder) + from_str(name))));
}

TEST(Clock, TicksToMicroseconds) {
    u64 a = os_now_ticks();
    os_sleep_ms(20);
    u64 us = os_ticks_to_us(os_now_ticks() - a);
    EXPECT_GE(us, 19000u);
    EXPECT_EQ(os_ticks_to_us(1000000000ull), 1000000u);  // one second of ticks
}
