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
#include "core/arena.h"
#include "platform/os.h"
#include "search/file_job.h"
#include "search/shared.h"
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

    // The file job's records: a header, then one hit per match.
    stores_empty_locked();
    arena_reset(&search_arena);
    fuzz_check(append_file(SearchFile{STR_LIT("/f/"), STR_LIT("f")}) == 0, "the file was not registered");
    FileContents contents{bytes.size(), block};
    SearchQuery sq{Str{query.size(), query.data()}, case_sensitive};
    search_file_contents(&contents, 0, &sq);
    fuzz_check(hit_store.count == (want.empty() ? 0 : (i64)want.size() + 1), "the file job's hit count differs");
    for (size_t i = 0; i < want.size(); i++) {
        const SearchHit *h = (const SearchHit *)array_at(&hit_store, sizeof(SearchHit), (i64)i + 1);
        const Hit &w = want[i];
        fuzz_check(!h->is_file_header && h->file == 0, "a hit record is not the file's");
        fuzz_check(h->line == (i32)w.line && h->column == (i32)(w.position - w.line_start + 1) &&
                       h->byte_offset == (i32)w.position,
                   "the file job's hit numbers differ");
        Str text = hit_text(&search_arena, block, w.line_start, w.line_end);
        fuzz_check(h->text.len == text.len && (text.len == 0 || memcmp(h->text.data, text.data, text.len) == 0),
                   "the file job's hit text differs");
    }
    free(block);
    return 0;
}
