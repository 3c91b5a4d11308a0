// The scanners against a plain byte-by-byte search, for any bytes and query
// in both case modes: the word loop gives the same matches (position, line,
// line start and end), every one inside the bytes read, and the file job,
// whichever scanner it uses, records the same hits. The data sits in a block of its size
// plus the zero padding the scanner may read, and no more.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "fuzz_support.h"
#include "platform/os.h"
#include "search/file_scan.h"
#include "search/scan.h"

namespace {
struct Hit {
    u64 position, line, line_start, line_end;
    bool operator==(const Hit &o) const {
        return position == o.position && line == o.line && line_start == o.line_start && line_end == o.line_end;
    }
};
}  // namespace

static void collect(void *context, const u8 *, LineMatch m) {
    ((std::vector<Hit> *)context)->push_back(Hit{m.position, m.line, m.line_start, m.line_end});
}

// Leftmost match of each line: a line feed is never the start of a match,
// and after a match the search goes on after the line feed that follows it.
static std::vector<Hit> reference(const u8 *data, u64 size, const std::string &query, bool case_sensitive) {
    std::vector<Hit> out;
    u64 line = 1, line_start = 0;
    for (u64 p = 0; p < size; p++) {
        if (data[p] == '\n') {
            line++;
            line_start = p + 1;
            continue;
        }
        if (p + query.size() > size) continue;
        bool match = true;
        for (u64 i = 0; i < query.size() && match; i++) {
            u8 c = data[p + i];
            match = (case_sensitive ? c : ascii_fold(c)) == (u8)query[i];
        }
        if (!match) continue;
        u64 end = p;
        while (end < size && data[end] != '\n') end++;
        out.push_back(Hit{p, line, line_start, end});
        line++;
        line_start = end + 1;
        p = end;  // the loop steps past the line feed
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_program_init();
    FuzzedDataProvider in(data, size);
    bool case_sensitive = in.ConsumeBool();
    std::string query = in.ConsumeRandomLengthString(40);
    std::string bytes = in.ConsumeRemainingBytesAsString();
    if (query.empty()) return 0;
    if (!case_sensitive)
        for (char &c : query) c = (char)ascii_fold((u8)c);

    u8 *block = (u8 *)malloc(bytes.size() + FILE_PADDING);
    memcpy(block, bytes.data(), bytes.size());
    memset(block + bytes.size(), 0, FILE_PADDING);
    std::vector<Hit> got;
    scan_word_loop(block, bytes.size(), Str{query.size(), query.data()}, case_sensitive, MatchReport{collect, &got});
    std::vector<Hit> want = reference(block, bytes.size(), query, case_sensitive);
    for (const Hit &h : got) {
        fuzz_check(h.position + query.size() <= bytes.size(), "hit past the bytes read");
        fuzz_check(h.line_start <= h.position && h.line_end <= bytes.size(), "line outside the bytes read");
    }
    fuzz_check(got == want, "the word loop and the byte-by-byte search disagree");

    // The engine's hits for the file: one per match, with its numbers and
    // text, whether the file comes as one block or as many.
    // Blocks end at line feeds, so the split form holds for queries without
    // one (the query field is one line).
    bool one_line = query.find('\n') == std::string::npos;
    for (int split = 0; split < (one_line ? 2 : 1); split++) {
        HitList hits{};
        FileScan scan{Str{query.size(), query.data()}, case_sensitive, 0, 0, 1, &hits};
        if (split == 0) {
            scan_file_block(&scan, block, bytes.size());
        } else {
            // Blocks of whole lines, each followed by zero padding, as the
            // block reader hands them.
            u64 at = 0;
            while (at < bytes.size()) {
                const u8 *lf = (const u8 *)memchr(block + at, '\n', bytes.size() - at);
                u64 end = lf ? (u64)(lf - block) + 1 : bytes.size();
                std::vector<u8> piece(block + at, block + end);
                piece.resize(piece.size() + FILE_PADDING, 0);
                scan_file_block(&scan, piece.data(), end - at);
                for (u64 i = at; i < end; i++) scan.line += block[i] == '\n';
                scan.offset = end;
                at = end;
            }
        }
        hit_list_finish(&hits);
        fuzz_check(hits.count == want.size(), "the engine's hit count differs");
        for (size_t i = 0; i < want.size() && i < hits.count; i++) {
            const FoundHit &h = hits.items[i];
            const Hit &w = want[i];
            fuzz_check(h.line == w.line && h.column == w.position - w.line_start + 1 && h.byte_offset == w.position,
                       "the engine's hit numbers differ");
            // The text of the match's whole line, pushed as the file job
            // pushes a hit.
            HitList line{};
            fuzz_check(hit_list_push(&line, 1, 1, 0, block, w.line_start, w.line_end, w.position, query.size()),
                       "no memory for a hit");
            hit_list_finish(&line);
            Str text = line.items[0].text;
            fuzz_check(h.text.len == text.len && (text.len == 0 || memcmp(h.text.data, text.data, text.len) == 0),
                       "the engine's hit text differs");
            hit_list_free(&line);
        }
        hit_list_free(&hits);
    }
    free(block);
    return 0;
}
