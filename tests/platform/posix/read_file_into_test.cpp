// os_read_file_into: one buffer reused across files of any size, always
// padded with zeros, kept when a read fails.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "platform/os.h"
#include "test_support.h"

namespace {
void expect_holds(const FileBuffer &b, const std::string &bytes) {
    ASSERT_NE(b.data, nullptr);
    ASSERT_EQ(b.size, bytes.size());
    EXPECT_EQ(std::string((const char *)b.data, b.size), bytes);
    EXPECT_GE(b.cap, b.size + FILE_PADDING);
    for (int i = 0; i < FILE_PADDING; i++) ASSERT_EQ(b.data[b.size + i], 0) << i;
}
}  // namespace

TEST(ReadFileInto, ReusesOneBufferForLargeAndSmallFiles) {
    TempDir d;
    std::string big(300000, 'x');
    big[123456] = '\n';
    d.write("big", big);
    d.write("small", "hello");
    d.write("empty", "");
    FileBuffer b{};
    ASSERT_TRUE(os_read_file_into(to_str(d.path() + "big"), &b));
    expect_holds(b, big);
    u8 *block = b.data;
    // A smaller file after a larger one: the old bytes after it are zeros now.
    ASSERT_TRUE(os_read_file_into(to_str(d.path() + "small"), &b));
    expect_holds(b, "hello");
    EXPECT_EQ(b.data, block);
    ASSERT_TRUE(os_read_file_into(to_str(d.path() + "empty"), &b));
    expect_holds(b, "");
    ASSERT_TRUE(os_read_file_into(to_str(d.path() + "big"), &b));
    expect_holds(b, big);
    os_free_file_buffer(&b);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.cap, 0u);
    // A first read into an empty buffer works too.
    ASSERT_TRUE(os_read_file_into(to_str(d.path() + "small"), &b));
    expect_holds(b, "hello");
    os_free_file_buffer(&b);
}

TEST(ReadFileInto, FailuresGiveSizeZeroAndKeepTheBuffer) {
    TempDir d;
    d.write("f", "some bytes");
    d.mkdir("sub");
    std::string fifo = d.path() + "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    FileBuffer b{};
    ASSERT_TRUE(os_read_file_into(to_str(d.path() + "f"), &b));
    u8 *block = b.data;
    // A FIFO must fail at once, not wait for a writer.
    std::string failing[] = {d.path() + "missing", "", d.path() + "sub", fifo, std::string(5000, 'a')};
    for (const std::string &p : failing) {
        EXPECT_FALSE(os_read_file_into(to_str(p), &b)) << p;
        EXPECT_EQ(b.size, 0u) << p;
        EXPECT_EQ(b.data, block) << p;
    }
    os_free_file_buffer(&b);
}
