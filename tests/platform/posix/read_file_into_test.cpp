// os_read_file_into: one buffer reused across files of any size, always
// padded with zeros, kept when a read fails; a size that no longer holds
// (the file grew or shrank since it was listed) still gives the whole file.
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

bool read_into(const std::string &path, u64 expected, FileBuffer *b, u64 limit = 0) {
    return os_read_file_into(to_str(path), expected, limit, b);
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
    ASSERT_TRUE(read_into(d.path() + "big", big.size(), &b));
    expect_holds(b, big);
    u8 *block = b.data;
    // A smaller file after a larger one: the old bytes after it are zeros now.
    ASSERT_TRUE(read_into(d.path() + "small", 5, &b));
    expect_holds(b, "hello");
    EXPECT_EQ(b.data, block);
    ASSERT_TRUE(read_into(d.path() + "empty", 0, &b));
    expect_holds(b, "");
    ASSERT_TRUE(read_into(d.path() + "big", big.size(), &b));
    expect_holds(b, big);
    os_free_file_buffer(&b);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.cap, 0u);
    // A first read into an empty buffer works too.
    ASSERT_TRUE(read_into(d.path() + "small", 5, &b));
    expect_holds(b, "hello");
    os_free_file_buffer(&b);
}

TEST(ReadFileInto, AFileThatChangedSinceItsListingIsReadWhole) {
    TempDir d;
    std::string text(100000, 'y');
    d.write("f", text);
    // Listed sizes that are too small (the file grew: the buffer must grow
    // while keeping what it holds), too large (it shrank) and exactly one
    // short of it.
    u64 listed[] = {0, 1, 4095, 99999, 100001, 1u << 20, FILE_SIZE_UNKNOWN};
    for (u64 expected : listed) {
        FileBuffer b{};
        ASSERT_TRUE(read_into(d.path() + "f", expected, &b)) << expected;
        expect_holds(b, text);
        // Again into the same buffer, after a small file.
        ASSERT_TRUE(read_into(d.path() + "f", expected == FILE_SIZE_UNKNOWN ? expected : expected / 3, &b)) << expected;
        expect_holds(b, text);
        os_free_file_buffer(&b);
    }
}

TEST(ReadFileInto, TheSizeLimitHoldsWhetherOrNotTheSizeWasListed) {
    TempDir d;
    std::string small(100, 's'), large(200000, 'l');
    d.write("small", small);
    d.write("large", large);
    struct Case {
        const char *file;
        u64 listed;
        u64 limit;
        bool read;
    } cases[] = {
        {"small", 100, 100, true},                 // exactly the limit is read
        {"small", 100, 99, false},
        {"small", FILE_SIZE_UNKNOWN, 100, true},
        {"small", FILE_SIZE_UNKNOWN, 99, false},   // measured by the read
        {"small", 50, 99, false},                  // grown past the limit since listed
        {"large", FILE_SIZE_UNKNOWN, 199999, false},  // beyond the buffer's first room
        {"large", FILE_SIZE_UNKNOWN, 200000, true},
        {"large", FILE_SIZE_UNKNOWN, 0, true},     // 0: no limit
        {"large", 200000, 0, true},
    };
    FileBuffer b{};
    for (const Case &c : cases) {
        bool ok = read_into(d.path() + c.file, c.listed, &b, c.limit);
        EXPECT_EQ(ok, c.read) << c.file << " listed " << c.listed << " limit " << c.limit;
        if (ok) expect_holds(b, c.file[0] == 's' ? small : large);
        else EXPECT_EQ(b.size, 0u);
    }
    os_free_file_buffer(&b);
}

TEST(ReadFileInto, FailuresGiveSizeZeroAndKeepTheBuffer) {
    TempDir d;
    d.write("f", "some bytes");
    d.mkdir("sub");
    FileBuffer b{};
    ASSERT_TRUE(read_into(d.path() + "f", 10, &b));
    u8 *block = b.data;
    std::string failing[] = {d.path() + "missing", "", d.path() + "sub", std::string(5000, 'a')};
    for (const std::string &p : failing) {
        EXPECT_FALSE(read_into(p, 10, &b)) << p;
        EXPECT_EQ(b.size, 0u) << p;
        EXPECT_EQ(b.data, block) << p;
    }
    // A FIFO without a writer gives nothing at once instead of waiting.
    std::string fifo = d.path() + "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (u64 expected : {(u64)0, (u64)10, (u64)FILE_SIZE_UNKNOWN}) {
        read_into(fifo, expected, &b);
        EXPECT_EQ(b.size, 0u);
    }
    os_free_file_buffer(&b);
}
