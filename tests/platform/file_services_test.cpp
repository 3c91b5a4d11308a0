// The file services every platform gives alike: whole-file reads with their
// zero padding, and whole-file writes. Platform forms (backslashes, sharing,
// links) are tested beside their backend.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/os.h"
#include "test_support.h"

TEST(ReadEntireFile, PadsWithZerosAndFailsCleanly) {
    TempDir d;
    d.write("a.txt", "hello");
    d.write("empty", "");
    FileContents f = os_read_entire_file(to_str(d.path() + "a.txt"));
    ASSERT_NE(f.data, nullptr);
    EXPECT_EQ(f.size, 5u);
    EXPECT_EQ(memcmp(f.data, "hello", 5), 0);
    for (int i = 0; i < FILE_PADDING; i++) EXPECT_EQ(f.data[5 + i], 0);
    os_free_file_contents(&f);
    EXPECT_EQ(f.data, nullptr);
    EXPECT_EQ(f.size, 0u);
    FileContents e = os_read_entire_file(to_str(d.path() + "empty"));
    ASSERT_NE(e.data, nullptr);
    EXPECT_EQ(e.size, 0u);
    for (int i = 0; i < FILE_PADDING; i++) EXPECT_EQ(e.data[i], 0);
    os_free_file_contents(&e);

    std::string failing[] = {d.path() + "nope", "", d.path(), d.path() + std::string(1100, 'a'),
                             std::string(5000, 'a')};
    for (const std::string &p : failing) {
        FileContents m = os_read_entire_file(to_str(p));
        EXPECT_EQ(m.data, nullptr) << p;
        EXPECT_EQ(m.size, 0u);
    }
}

TEST(WriteFile, ReplacesShortensAndReportsMissingFolder) {
    TempDir d;
    std::string p = d.path() + "f.txt";
    EXPECT_EQ(os_write_file(to_str(p), "a longer text", 13), 0);
    EXPECT_EQ(read_file_text(p), "a longer text");
    EXPECT_EQ(os_write_file(to_str(p), "abc", 3), 0);
    EXPECT_EQ(read_file_text(p), "abc");
    EXPECT_EQ(std::filesystem::file_size(p), 3u);
    EXPECT_EQ(os_write_file(to_str(p), "", 0), 0);
    EXPECT_EQ(read_file_text(p), "");
    std::string q = d.path() + "no/such/f.txt";
    EXPECT_EQ(os_write_file(to_str(q), "x", 1), 1);
    EXPECT_FALSE(std::filesystem::exists(d.path() + "no"));
    EXPECT_EQ(os_write_file(Str{0, nullptr}, "x", 1), 1);
    EXPECT_EQ(os_write_file(to_str(d.path() + std::string(1100, 'a')), "x", 1), 1);
    // Nothing but the file itself is left in the folder: no temporary file.
    int entries = 0;
    for (auto &entry : std::filesystem::directory_iterator(d.path())) (void)entry, entries++;
    EXPECT_EQ(entries, 1);
}
