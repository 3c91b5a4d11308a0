#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "core/buffers.h"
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

// Here names that differ by case are different names: the path is its own
// spelling, even when a folder of another case is there.
TEST(PathOnDisk, IsThePathAsGiven) {
    TempDir d;
    d.write("Src/a.txt", "1");
    for (std::string p : {d.path() + "SRC/", d.path() + "src", d.path() + "Src/a.txt", std::string("")}) {
        StrBuf out{};
        ASSERT_TRUE(os_path_on_disk(to_str(p), &out));
        EXPECT_EQ(from_str(strbuf_str(&out)), p);
        os_free(out.data);
    }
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

// Standard output made a pipe for the test: widened to the size asked for;
// anything else (a file) is left as it is.
TEST(StdoutPipe, APipeIsWidenedAndAFileIsLeftAlone) {
    int saved = dup(1);
    ASSERT_GE(saved, 0);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(dup2(ends[1], 1), 1);
    EXPECT_TRUE(os_stdout_widen_pipe(256 << 10));
    EXPECT_GE(fcntl(ends[1], F_GETPIPE_SZ), 256 << 10);
    TempDir d;
    std::string file = d.path() + "out";
    int f = open(file.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(f, 0);
    ASSERT_EQ(dup2(f, 1), 1);
    EXPECT_FALSE(os_stdout_widen_pipe(256 << 10));
    dup2(saved, 1);
    close(saved);
    close(f);
    close(ends[0]);
    close(ends[1]);
}
