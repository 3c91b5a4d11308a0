#include <gtest/gtest.h>

#include <string>

#include "search/file_scan.h"
#include "search/scan.h"  // HIT_TEXT_MAX
#include "search_test_support.h"

namespace {
bool run_file_job(const TempDir &d, const std::string &name, SearchQuery *q) {
    std::string folder = d.path();
    u64 size = read_file_text(folder + name).size();
    return search_file_job(q, to_str(folder), to_str(name), size, false);
}
}  // namespace

using FileJob = EngineTest;

TEST_F(FileJob, SizeLimitIsInclusiveAndZeroMeansNone) {
    TempDir d;
    d.write("100", std::string(99, 'x') + "q");
    d.write("101", std::string(100, 'x') + "q");
    SearchQuery q{STR_LIT("q"), true};
    struct Case {
        i64 limit;
        std::vector<std::string> read;
    };
    for (const Case &c : {Case{100, {"100"}}, Case{0, {"100", "101"}}, Case{101, {"100", "101"}}, Case{99, {}}}) {
        stores_empty_locked();
        engine_test_max_file_size = (u64)c.limit;
        run_file_job(d, "100", &q);
        run_file_job(d, "101", &q);
        Results r = snapshot_results();
        std::vector<std::string> names;
        for (const FileRecord &f : r.files) names.push_back(f.name);
        EXPECT_EQ(names, c.read) << "limit " << c.limit;
        EXPECT_EQ(r.line_hits().size(), c.read.size());
    }
}

// The walk lists files without their size; the read then holds the limit.
TEST_F(FileJob, SizeLimitHoldsForFilesListedWithoutTheirSize) {
    TempDir d;
    d.write("100", std::string(99, 'x') + "q");
    d.write("101", std::string(100, 'x') + "q");
    d.write("big", std::string(300000, 'x') + "q");  // beyond the read buffer's first room
    SearchQuery q{STR_LIT("q"), true};
    struct Case {
        i64 limit;
        std::vector<std::string> read;
    };
    for (const Case &c : {Case{100, {"100"}}, Case{0, {"100", "101", "big"}}, Case{101, {"100", "101"}},
                          Case{300000, {"100", "101"}}, Case{300001, {"100", "101", "big"}}, Case{99, {}}}) {
        stores_empty_locked();
        engine_test_max_file_size = (u64)c.limit;
        for (const char *n : {"100", "101", "big"})
            EXPECT_TRUE(search_file_job(&q, to_str(d.path()), str_cstr(n), FILE_SIZE_UNKNOWN, false));
        Results r = snapshot_results();
        std::vector<std::string> names;
        for (const FileRecord &f : r.files) names.push_back(f.name);
        EXPECT_EQ(names, c.read) << "limit " << c.limit;
        EXPECT_EQ(r.line_hits().size(), c.read.size());
    }
}

TEST_F(FileJob, FilesWithoutHitsAreRegisteredAndHeadersNameTheirFile) {
    TempDir d;
    d.write("a", "foo\nbar foo\n");
    d.write("b", "nothing here\n");
    d.write("c", "xfoo");
    SearchQuery q{STR_LIT("foo"), true};
    for (const char *n : {"a", "b", "c"}) EXPECT_TRUE(run_file_job(d, n, &q));
    Results r = snapshot_results();
    ASSERT_EQ(r.files.size(), 3u);
    EXPECT_EQ(r.files[1].folder, d.path());
    EXPECT_EQ(r.files[1].name, "b");
    ASSERT_EQ(r.hits.size(), 5u);
    struct Expected {
        bool header;
        int file, line, column, byte_offset;
        const char *text;
    };
    const Expected expected[] = {
        {true, 0, 0, 0, 0, ""}, {false, 0, 1, 1, 0, "foo"}, {false, 0, 2, 5, 8, "bar foo"},
        {true, 2, 0, 0, 0, ""}, {false, 2, 1, 2, 1, "xfoo"},
    };
    for (size_t i = 0; i < r.hits.size(); i++) {
        const HitRecord &h = r.hits[i];
        const Expected &e = expected[i];
        EXPECT_EQ(h.header, e.header) << i;
        EXPECT_EQ(h.file, e.file) << i;
        EXPECT_EQ(h.line, e.line) << i;
        EXPECT_EQ(h.column, e.column) << i;
        EXPECT_EQ(h.byte_offset, e.byte_offset) << i;
        EXPECT_EQ(h.text, e.text) << i;
    }
}

TEST_F(FileJob, SkipsFoldersMissingFilesAndStopsForANewerRequest) {
    TempDir d;
    d.write("a", "foo");
    d.mkdir("sub");
    SearchQuery q{STR_LIT("foo"), true};
    EXPECT_TRUE(search_file_job(&q, to_str(d.path()), STR_LIT("sub"), 0, true));
    EXPECT_TRUE(search_file_job(&q, to_str(d.path()), STR_LIT("gone"), 3, false));
    // A folder reported as a file cannot be read: no record either.
    EXPECT_TRUE(search_file_job(&q, to_str(d.path()), STR_LIT("sub"), 3, false));
    EXPECT_TRUE(snapshot_results().files.empty());
    search_requested.store(true);
    EXPECT_FALSE(run_file_job(d, "a", &q));
    EXPECT_TRUE(snapshot_results().files.empty());
}

TEST_F(FileJob, CaseModeComesWithTheQuery) {
    TempDir d;
    d.write("a", "Foo\nfoo\nFOO\n");
    SearchQuery exact{STR_LIT("Foo"), true};
    run_file_job(d, "a", &exact);
    EXPECT_EQ(snapshot_results().line_hits().size(), 1u);
    stores_empty_locked();
    SearchQuery folded{STR_LIT("foo"), false};  // lower-cased by the thread
    run_file_job(d, "a", &folded);
    EXPECT_EQ(snapshot_results().line_hits().size(), 3u);
}

TEST_F(FileJob, HitStoreGrowsPastItsFirstCapacity) {
    TempDir d;
    const int lines = 150000;
    std::string text;
    for (int i = 0; i < lines; i++) text += "q" + std::to_string(i) + "\n";
    d.write("big", text);
    SearchQuery q{STR_LIT("q"), true};
    run_file_job(d, "big", &q);
    Results r = snapshot_results();
    ASSERT_EQ(r.hits.size(), (size_t)lines + 1);
    EXPECT_TRUE(r.hits[0].header);
    for (int i = 0; i < lines; i++) {
        const HitRecord &h = r.hits[i + 1];
        ASSERT_FALSE(h.header);
        ASSERT_EQ(h.line, i + 1);
        ASSERT_EQ(h.text, "q" + std::to_string(i));
    }
}

namespace {
// Searches text written to a file (read in blocks) and the same bytes as one
// padded buffer, and expects the same hits.
void expect_blocks_give_whole_file_hits(const std::string &text, Str q, bool case_sensitive, u64 at_least,
                                        u8 binary_files = BINARY_SUMMARY) {
    TempDir d;
    d.write("big", text);
    SearchRequest r{};
    r.query = q;
    r.case_sensitive = case_sensitive;
    r.binary_files = binary_files;
    ReadBuffer buffer{};
    HitList hits{};
    std::string path = d.path() + "big";
    ASSERT_EQ(search_one_file(&buffer, to_str(path), FILE_SIZE_UNKNOWN, &r, nullptr, &hits), FILE_SEARCHED);
    hit_list_finish(&hits);
    std::vector<u8> whole(text.begin(), text.end());
    whole.resize(text.size() + FILE_PADDING, 0);
    HitList want{};
    FileScan scan{q, case_sensitive, 0, 0, 1, &want};
    scan_file_block(&scan, whole.data(), text.size());
    hit_list_finish(&want);
    ASSERT_EQ(hits.count, want.count);
    ASSERT_GE(want.count, at_least);
    for (u64 i = 0; i < want.count; i++) {
        ASSERT_EQ(hits.items[i].line, want.items[i].line) << i;
        ASSERT_EQ(hits.items[i].column, want.items[i].column) << i;
        ASSERT_EQ(hits.items[i].byte_offset, want.items[i].byte_offset) << i;
        ASSERT_EQ(from_str(hits.items[i].text), from_str(want.items[i].text)) << i;
    }
    hit_list_free(&hits);
    hit_list_free(&want);
    EXPECT_LE(buffer.committed, (u64)READ_BUFFER_KEEP);
}
}  // namespace

// A file several read blocks long, with lines of every length around the
// block boundaries and one line longer than a block: read in blocks, it
// gives exactly the hits of a scan over the whole file at once.
TEST(FileBlocks, BlockReadsGiveTheWholeFileHits) {
    TempDir d;
    std::string text;
    for (int i = 0; text.size() < 5 * READ_BLOCK; i++) {
        size_t len = (size_t)(i * 7919) % 3000;
        text += std::string(len, i % 3 ? 'a' : '\t') + (i % 4 ? "needle" : "NEEDLE") + std::string(i % 50, ' ') + "\n";
        if (i == 300) text += std::string(READ_BLOCK + 12345, 'L') + "needle past a block\n";
    }
    text += "last needle";  // no line feed at the end
    d.write("big", text);
    expect_blocks_give_whole_file_hits(text, STR_LIT("NEEDLE"), true, 100);
    expect_blocks_give_whole_file_hits(text, STR_LIT("needle"), false, 100);
    // The size limit holds for a file read in blocks too.
    SearchRequest limited{};
    limited.query = STR_LIT("needle");
    limited.case_sensitive = true;
    limited.max_file_size = text.size() - 1;
    ReadBuffer buffer{};
    HitList hits{};
    EXPECT_EQ(search_one_file(&buffer, to_str(d.path() + "big"), FILE_SIZE_UNKNOWN, &limited, nullptr, &hits),
              FILE_TOO_LARGE);
    EXPECT_EQ(hits.count, 0u);
}

// Lines longer than a block, followed block by block: the text is the
// line's trimmed start cut to 512 bytes, as from a whole line.
// Line numbers are counted only from a file's first hit on; before it they
// are counted again, so every number stays exact.
TEST(FileBlocks, LinesLongerThanABlockKeepTheirWholeLineText) {
    const u64 B = READ_BLOCK;
    struct Case {
        const char *what;
        std::string text;
    };
    const Case cases[] = {
        {"leading whitespace longer than a block", std::string(B + 100, ' ') + "\tneedle   \nneedle\n"},
        {"trailing whitespace after a short text", "needle" + std::string(3 * B, ' ') + "\n"},
        {"spaces inside the cut, text after it", "needle" + std::string(600, ' ') + "x" + std::string(2 * B, 'y') + "\n"},
        {"a match across a block boundary", std::string(B - 3, 'z') + "needle" + std::string(B, 'z') + "\nneedle"},
        {"a window whose start lies in the block before", std::string(B + 20, 'z') + "needle" + std::string(B, 'w')},
        {"a window ending in the next block, by characters", std::string(B - 100, ' ') + std::string(520, 'k') +
                                                                  "needle" + std::string(200, 'v') + "\xC3\xA9" +
                                                                  std::string(B, 'u') + "\n"},
        {"the match only in the last block, no final line feed", std::string(3 * B + 7, 'q') + "needle"},
        {"hits only after blocks of short lines", [] {
             std::string t;
             while (t.size() < 3 * READ_BLOCK + 99) t += "short line " + std::to_string(t.size()) + "\n";
             return t + "needle\nx\n\tneedle again";
         }()},
        {"two long lines", std::string(B + 1, 'a') + "needle\n" + std::string(2 * B, 'b') + "needle\n\tneedle"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expect_blocks_give_whole_file_hits(c.text, STR_LIT("needle"), true, 1);
    }
}

// A file whose first block holds a zero byte has its line feeds counted
// only from its first hit on, and the lines before that hit counted again:
// searched as text, its numbers are those of a scan of the whole file,
// whether the first hit comes in a block of short lines, inside a line
// longer than a block, or in the last block.
TEST(FileBlocks, DeferredLineCountsGiveExactNumbers) {
    const u64 B = READ_BLOCK;
    std::string short_lines;
    while (short_lines.size() < 2 * B + 777) short_lines += "short " + std::to_string(short_lines.size()) + "\n";
    const std::string nul(1, '\0');
    struct Case {
        const char *what;
        std::string text;
    };
    const Case cases[] = {
        {"first hit after blocks of short lines", nul + short_lines + "needle\n" + short_lines + "x needle"},
        {"first hit inside a long line", nul + short_lines + std::string(2 * B + 99, 'z') + "needle\nneedle\n"},
        {"a long line without a hit, then hits", nul + short_lines + std::string(2 * B, 'w') + "\n" + short_lines +
                                                     "\tneedle\n"},
        {"first hit in the last block", nul + short_lines + "needle"},
        {"no hit at all", nul + short_lines},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expect_blocks_give_whole_file_hits(c.text, STR_LIT("needle"), true, 0, BINARY_TEXT);
    }
}

namespace {
// A UTF-16 file's bytes (mark first) from its code units.
std::string utf16_file(const std::vector<u16> &units, bool big_endian) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (u16 u : units) {
        char hi = (char)(u >> 8), lo = (char)(u & 0xFF);
        out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

// Searches the UTF-16 file of units (both byte orders, both case modes)
// read in blocks, and expects the hits of one decode of the whole file; the
// read buffer and the decoded text stay within what a worker keeps.
void expect_utf16_blocks_give_whole_file_hits(const std::vector<u16> &units, u64 at_least_exact, u64 at_least_folded) {
    for (bool be : {false, true}) {
        SCOPED_TRACE(be ? "BE" : "LE");
        std::string file = utf16_file(units, be);
        TempDir d;
        d.write("u16", file);
        for (bool case_sensitive : {true, false}) {
            SearchRequest r{};
            r.query = STR_LIT("needle");  // folded, as search_run gives it when case is ignored
            r.case_sensitive = case_sensitive;
            ReadBuffer buffer{};
            HitList hits{};
            ASSERT_EQ(search_one_file(&buffer, to_str(d.path() + "u16"), FILE_SIZE_UNKNOWN, &r, nullptr, &hits),
                      FILE_SEARCHED);
            hit_list_finish(&hits);
            EXPECT_LE(buffer.committed, (u64)READ_BUFFER_KEEP);
            EXPECT_LE(buffer.decoded.cap, (u64)READ_BUFFER_KEEP);
            DecodeBuffer whole{};
            TextView view;
            ASSERT_TRUE(text_view_of((const u8 *)file.data(), file.size(), &whole, &view));
            HitList want{};
            FileScan scan{r.query, case_sensitive, 0, 0, 1, &want};
            scan.view = &view;
            scan_file_block(&scan, view.data, view.size);
            hit_list_finish(&want);
            ASSERT_EQ(hits.count, want.count);
            ASSERT_GE(want.count, case_sensitive ? at_least_exact : at_least_folded);
            for (u64 i = 0; i < want.count; i++) {
                ASSERT_EQ(hits.items[i].line, want.items[i].line) << i;
                ASSERT_EQ(hits.items[i].column, want.items[i].column) << i;
                ASSERT_EQ(hits.items[i].byte_offset, want.items[i].byte_offset) << i;
                ASSERT_EQ(from_str(hits.items[i].text), from_str(want.items[i].text)) << i;
            }
            hit_list_free(&hits);
            hit_list_free(&want);
            decode_buffer_free(&whole);
            decode_buffer_free(&buffer.decoded);
        }
    }
}
}  // namespace

// A UTF-16 file several read blocks long is decoded block by block, yet
// gives exactly the hits of one decode of the whole file: a surrogate pair
// is cut by every odd block boundary and a CR LF by every even one, the line
// across each boundary holds a hit, and lines mix ASCII, two- and
// three-byte characters and pairs. The read buffer and the decoded text stay
// within what a worker keeps.
TEST(FileBlocks, Utf16DecodedBlockByBlockGivesTheWholeFileHits) {
    const u64 blocks = 6;
    std::vector<u16> units;
    u64 next = 1;  // the boundary to cut next: the unit at file offset next * READ_BLOCK
    // What goes around a boundary, and its last unit before the boundary.
    const std::vector<u16> cut_pair = {0xD83D, 0xDE00, 'n', 'e', 'e', 'd', 'l', 'e'};
    const std::vector<u16> cut_crlf = {'N', 'e', 'e', 'd', 'l', 'e', '\r', '\n', 'n', 'e', 'e', 'd', 'l', 'e'};
    auto push = [&](u16 u) {
        const std::vector<u16> &cut = next % 2 ? cut_pair : cut_crlf;
        u64 last = next % 2 ? 0 : 6;
        if (next <= blocks && units.size() + last + 1 == (next * READ_BLOCK - 2) / 2) {
            for (u16 c : cut) units.push_back(c);
            next++;
        }
        units.push_back(u);
    };
    const std::vector<u16> heads[] = {{'a', 'b'}, {0xE9, ' '}, {0x65E5, 0x672C}, {0xD83D, 0xDE00}, {'\t', ' '}};
    for (u64 i = 0; 2 * units.size() < blocks * READ_BLOCK + 12345; i++) {
        for (u64 k = 0; k < (i * 7919) % 700; k++)
            for (u16 u : heads[(i + k) % 5]) push(u);
        if (i % 3 == 0)
            for (u16 u : std::vector<u16>{'n', 'e', 'E', 'd', 'l', 'e'}) push(u);
        for (u64 k = 0; k < i % 9; k++) push(' ');
        if (i % 2) push('\r');
        push('\n');
    }
    for (u16 u : std::vector<u16>{'n', 'e', 'e', 'd', 'l', 'e', 0xD800}) units.push_back(u);  // a lone unit, no line end
    for (bool be : {false, true}) {
        std::string file = utf16_file(units, be);
        for (u64 k = 1; k <= blocks; k++) {
            // The cut is where it was meant to be.
            u16 last = be ? (u16)((u8)file[k * READ_BLOCK - 2] << 8 | (u8)file[k * READ_BLOCK - 1])
                          : (u16)((u8)file[k * READ_BLOCK - 1] << 8 | (u8)file[k * READ_BLOCK - 2]);
            ASSERT_EQ(last, k % 2 ? 0xD83D : '\r') << k;
        }
    }
    expect_utf16_blocks_give_whole_file_hits(units, blocks, 300);
}

// UTF-16 lines longer than a block are followed block by block too, with
// the whole line's text and numbers, and without holding the line.
TEST(FileBlocks, Utf16LinesLongerThanABlockKeepTheirWholeLineText) {
    const u64 B = READ_BLOCK / 2;  // units in a block
    auto units = [](std::initializer_list<std::vector<u16>> parts) {
        std::vector<u16> out;
        for (const std::vector<u16> &p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    auto run = [](u64 n, u16 u) { return std::vector<u16>(n, u); };
    const std::vector<u16> needle = {'n', 'e', 'e', 'd', 'l', 'e'}, lf = {'\r', '\n'};
    struct Case {
        const char *what;
        std::vector<u16> units;
    };
    const Case cases[] = {
        {"leading whitespace longer than a block", units({run(B + 100, ' '), needle, run(3, ' '), lf, needle, lf})},
        {"a match far into a long line of pairs", units({run(3 * B, 0xD83D), run(1, 0xDE00), run(B, 0x65E5), needle, lf})},
        {"a match across each block boundary", units({run(B - 4, 'z'), needle, run(B - 6, 0xE9), needle, run(B, 'w'), lf,
                                                      needle})},
        {"a pair cut by a boundary before the match", units({run(B - 2, 'q'), {0xD83D, 0xDE00}, needle, run(B, 'q')})},
        {"zero units only, then a match, no line end", units({run(3 * B + 1, 0), needle})},
        {"no match in a long line, then short lines", units({run(2 * B + 5, 'x'), lf, needle, lf, {'a'}, needle})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expect_utf16_blocks_give_whole_file_hits(c.units, 1, 1);
    }
}

// The first block decides how a file is read.
TEST(FileBlocks, TheFirstBlockNamesEncodingMarkAndBinary) {
    struct Case {
        const char *what;
        std::string bytes;
        TextEncoding encoding;
        u64 mark_len;
        bool has_nul;
    };
    const Case cases[] = {
        {"plain text", "int x;\n", TEXT_BYTES, 0, false},
        {"a zero byte", std::string("ab\0c", 4), TEXT_BYTES, 0, true},
        {"a UTF-8 mark", "\xEF\xBB\xBFtext\n", TEXT_UTF8_BOM, 3, false},
        {"a UTF-8 mark, then a zero byte", std::string("\xEF\xBB\xBF" "a\0", 5), TEXT_UTF8_BOM, 3, true},
        {"UTF-16 LE with its mark", std::string("\xFF\xFEh\0i\0", 6), TEXT_UTF16_LE, 0, false},
        {"UTF-16 BE with its mark", std::string("\xFE\xFF\0h\0i", 6), TEXT_UTF16_BE, 0, false},
        {"empty", "", TEXT_BYTES, 0, false},
    };
    for (const Case &c : cases) {
        for (u8 mode : {(u8)BINARY_SUMMARY, (u8)BINARY_TEXT, (u8)BINARY_SKIP}) {
            FirstBlock f = first_block_of((const u8 *)c.bytes.data(), c.bytes.size(), mode);
            EXPECT_EQ(f.encoding, c.encoding) << c.what;
            EXPECT_EQ(f.mark_len, c.mark_len) << c.what;
            EXPECT_EQ(f.has_nul, c.has_nul) << c.what;
            EXPECT_EQ(f.binary, c.has_nul && mode != BINARY_TEXT) << c.what << ", mode " << (int)mode;
        }
    }
}

// A hit's text is cut at HIT_TEXT_MAX bytes, but never inside a character:
// a character straddling the limit is left out whole, one ending at it is
// kept, for lines that fit a block and lines longer than one.
TEST(FileBlocks, HitTextsAreCutBetweenCharacters) {
    struct Case {
        const char *what;
        u64 before;     // bytes of "needle" and 'a's before the character
        const char *ch;
        u64 kept;       // the text's length
    };
    const Case cases[] = {
        {"two bytes across the limit", HIT_TEXT_MAX - 1, "\xC3\xA9", HIT_TEXT_MAX - 1},
        {"two bytes ending at the limit", HIT_TEXT_MAX - 2, "\xC3\xA9", HIT_TEXT_MAX},
        {"three bytes, one inside", HIT_TEXT_MAX - 1, "\xE6\x97\xA5", HIT_TEXT_MAX - 1},
        {"three bytes, two inside", HIT_TEXT_MAX - 2, "\xE6\x97\xA5", HIT_TEXT_MAX - 2},
        {"four bytes, three inside", HIT_TEXT_MAX - 3, "\xF0\x9F\x98\x80", HIT_TEXT_MAX - 3},
        {"four bytes ending at the limit", HIT_TEXT_MAX - 4, "\xF0\x9F\x98\x80", HIT_TEXT_MAX},
        {"an invalid byte at the limit stays", HIT_TEXT_MAX - 1, "\xE6\x41", HIT_TEXT_MAX},
    };
    for (const Case &c : cases) {
        for (bool long_line : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (long_line ? ", a line longer than a block" : ""));
            std::string line = "needle" + std::string(c.before - 6, 'a') + c.ch + "bbbb";
            if (long_line) line += std::string(READ_BLOCK + 5, 'z');
            TempDir d;
            d.write("f", "\t" + line + "\nnext\n");
            SearchRequest r{};
            r.query = STR_LIT("needle");
            r.case_sensitive = true;
            ReadBuffer buffer{};
            HitList hits{};
            std::string path = d.path() + "f";
            ASSERT_EQ(search_one_file(&buffer, to_str(path), FILE_SIZE_UNKNOWN, &r, nullptr, &hits), FILE_SEARCHED);
            hit_list_finish(&hits);
            ASSERT_EQ(hits.count, 1u);
            EXPECT_EQ(from_str(hits.items[0].text), line.substr(0, c.kept));
            EXPECT_EQ(hits.items[0].column, 2u);
            hit_list_free(&hits);
            if (long_line) expect_blocks_give_whole_file_hits("\t" + line + "\n", STR_LIT("needle"), true, 1);
        }
    }
}

// Tabs inside a hit's text become spaces, each one, wherever they stand;
// the column still counts the file's bytes.
TEST(FileBlocks, TabsInsideAHitTextBecomeSpaces) {
    struct Case {
        std::string line, text;
        u64 column;
    };
    const Case cases[] = {
        {"\tint\tx = needle;\t// a\tb", "int x = needle; // a b", 10},
        {"needle\t\t\tend", "needle   end", 1},
        {"a\t\tneedle\t", "a  needle", 4},
        {"needle", "needle", 1},
    };
    TempDir d;
    std::string text;
    for (const Case &c : cases) text += c.line + "\n";
    d.write("tabs", text);
    SearchRequest r{};
    r.query = STR_LIT("needle");
    r.case_sensitive = true;
    ReadBuffer buffer{};
    HitList hits{};
    ASSERT_EQ(search_one_file(&buffer, to_str(d.path() + "tabs"), FILE_SIZE_UNKNOWN, &r, nullptr, &hits),
              FILE_SEARCHED);
    hit_list_finish(&hits);
    ASSERT_EQ(hits.count, std::size(cases));
    for (u64 i = 0; i < hits.count; i++) {
        EXPECT_EQ(from_str(hits.items[i].text), cases[i].text) << i;
        EXPECT_EQ(hits.items[i].line, i + 1);
        EXPECT_EQ(hits.items[i].column, cases[i].column) << i;
    }
    hit_list_free(&hits);
    read_buffer_trim(&buffer);
}

namespace {
bool count_entry(void *context, Str, Str, u64, bool) {
    ++*(u64 *)context;
    return true;
}
// The process's open descriptors where the system lists them (Linux);
// 0 elsewhere.
u64 open_descriptors() {
    u64 n = 0;
    os_list_folder(STR_LIT("/proc/self/fd/"), FolderEntryCallback{count_entry, &n});
    return n;
}
}  // namespace

// One worker's buffer goes from folder to folder and back, holding the
// folder of the files it reads in a row: each file still gives its own
// bytes (its text names it), an empty file and one of exactly a page with
// the match in its last bytes read as any other, a file removed after its
// folder is held is unreadable, and trimming the buffer lets the folder go.
TEST(FileBlocks, FilesReadInARowFromOneFolderGiveTheirOwnHits) {
    TempDir d;
    struct Case {
        std::string name, text, hit;  // hit: the hit's text, "" for none
        FileOutcome outcome;
    };
    std::string page(4096 - 4, 'x');
    std::vector<Case> cases = {
        {"a/1", "hit a/1\n", "hit a/1", FILE_SEARCHED},
        {"a/2", "hit a/2", "hit a/2", FILE_SEARCHED},
        {"a/empty", "", "", FILE_SEARCHED},
        {"a/page", page + "\nhit", "hit", FILE_SEARCHED},  // the folder is held from here
        {"a/gone", "hit gone\n", "", FILE_UNREADABLE},
        {"b/1", "hit b/1\n", "hit b/1", FILE_SEARCHED},
        {"b/2", "x\nhit b/2\n", "hit b/2", FILE_SEARCHED},
        {"a/b/1", "hit a/b/1\n", "hit a/b/1", FILE_SEARCHED},
        {"a/b/2", "hit a/b/2\n", "hit a/b/2", FILE_SEARCHED},
        {"a/3", "hit a/3\n", "hit a/3", FILE_SEARCHED},
        {"a/4", "hit a/4\n", "hit a/4", FILE_SEARCHED},
        {"a/5", "hit a/5\n", "hit a/5", FILE_SEARCHED},
        {"a/6", "hit a/6\n", "hit a/6", FILE_SEARCHED},
        {"a/7", "hit a/7\n", "hit a/7", FILE_SEARCHED},
    };
    for (const Case &c : cases) d.write(c.name, c.text);
    // Where files open by path alone (Windows), no folder is held.
    OsFolder probe;
    bool holds = os_folder_open(to_str(d.path()), &probe);
    os_folder_close(&probe);
    u64 before = open_descriptors();
    SearchRequest r{};
    r.query = STR_LIT("hit");
    r.case_sensitive = true;
    ReadBuffer buffer{};
    buffer.hold_folders = true;
    for (const Case &c : cases) {
        if (c.name == "a/gone") {
            ASSERT_TRUE(os_delete_file(to_str(d.path() + c.name)));
        }
        HitList hits{};
        std::string path = d.path() + c.name;
        ASSERT_EQ(search_one_file(&buffer, to_str(path), c.text.size(), &r, nullptr, &hits), c.outcome) << c.name;
        hit_list_finish(&hits);
        if (c.hit.empty()) {
            EXPECT_EQ(hits.count, 0u) << c.name;
        } else {
            ASSERT_EQ(hits.count, 1u) << c.name;
            EXPECT_EQ(from_str(hits.items[0].text), c.hit) << c.name;
            EXPECT_EQ(hits.items[0].byte_offset, c.text.find("hit")) << c.name;
        }
        hit_list_free(&hits);
        // Where the descriptors can be counted: one folder held at most.
        if (before) {
            EXPECT_LE(open_descriptors(), before + 1) << c.name;
            if (c.name == "a/page") {
                EXPECT_EQ(open_descriptors(), before + (holds ? 1 : 0));
            }
        }
    }
    read_buffer_trim(&buffer);
    if (before) {
        EXPECT_EQ(open_descriptors(), before);
    }
    read_buffer_release(&buffer);
}
