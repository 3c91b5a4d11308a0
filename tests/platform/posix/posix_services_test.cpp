#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os.h"
#include "test_support.h"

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
