// A sparse file past 4 GiB with no size limit, through the search thread:
// the 32-bit line, column and byte fields never wrap. A number that does
// not fit shows INT32_MAX; every number that fits stays exact.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdint.h>
#include <unistd.h>

#include <string>

#include "search/search_test_support.h"

TEST(HugeFileThreads, HitsPastTwoAndFourGiBKeepExactOrSaturatedNumbers) {
    // The file is read block by block, so memory is no bound; the file system
    // must hold the file sparse, or it would write 4 GiB of zeros.
    TempDir d;
    std::string path = d.path() + "huge";
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const u64 two_g = (u64)1 << 31, four_g = (u64)1 << 32;
    struct Piece {
        u64 at;
        const char *bytes;
    };
    // Line 1 holds a hit at byte 100; line 2 runs from 107 to a line feed
    // past 2 GiB; line 3 starts with a hit past INT32_MAX; line 4 is longer
    // than 2 GiB and holds a hit past 4 GiB, whose wrapped offset would be
    // a plausible 4000. A hit's text is its line from the start, so the
    // zeros before it come with it; past 512 bytes the text is a window from
    // 64 bytes before the match, after the cut mark.
    const Piece pieces[] = {{100, "needle\n"}, {two_g + 999, "\nneedle\n"}, {four_g + 4000, "needle"}};
    bool sparse = ftruncate(fd, (off_t)(four_g + 4096)) == 0;
    struct stat st;
    sparse = sparse && fstat(fd, &st) == 0 && (u64)st.st_blocks * 512 < ((u64)1 << 20);
    if (!sparse) {
        close(fd);
        unlink(path.c_str());
        GTEST_SKIP() << "the temporary folder's file system holds no sparse file past 4 GiB";
    }
    for (const Piece &p : pieces) ASSERT_EQ(pwrite(fd, p.bytes, strlen(p.bytes), (off_t)p.at), (ssize_t)strlen(p.bytes));
    close(fd);

    // The zeros make it a binary file; its lines are what is checked here.
    RequestFields req{Focus::query, d.path(), "needle"};
    req.settings.binary_files = BINARY_TEXT;
    req.settings.max_file_size = 0;
    Results r = run_request(req);
    std::vector<HitRecord> hits = r.line_hits();
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].line, 1);
    EXPECT_EQ(hits[0].column, 101);
    EXPECT_EQ(hits[0].byte_offset, 100);
    EXPECT_EQ(hits[1].line, 3);
    EXPECT_EQ(hits[1].column, 1);
    EXPECT_EQ(hits[1].byte_offset, INT32_MAX);
    EXPECT_EQ(hits[2].line, 4);
    EXPECT_EQ(hits[2].column, INT32_MAX);
    EXPECT_EQ(hits[2].byte_offset, INT32_MAX);
    EXPECT_EQ(hits[0].text, std::string(100, '\0') + "needle");
    EXPECT_EQ(hits[1].text, "needle");
    EXPECT_EQ(hits[2].text, "\xE2\x80\xA6" + std::string(64, '\0') + "needle" + std::string(4096 - 4006, '\0'));
}
