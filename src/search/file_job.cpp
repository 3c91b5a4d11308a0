#include "search/file_job.h"

#include <stdint.h>

#include "config/settings.h"
#include "core/arena.h"
#include "core/text.h"
#include "search/fast_scan.h"
#include "search/text_decode.h"

// Every file of a search is read into this one buffer, so a walk allocates
// and faults in its memory once instead of once per file. Search thread only.
static FileBuffer file_read_buffer;
// UTF-16 files are decoded into this one, reused the same way.
static DecodeBuffer file_decode_buffer;
enum : u64 { FILE_BUFFER_KEEP = 16 << 20 };

namespace {
struct HitContext {
    i32 file_index;
    bool any_hit;
    bool binary_summary;  // one row for the first match, nothing after it
    TextView *view;
};
}  // namespace

// A hit past what 32 bits hold (a file or line beyond 2 GiB) keeps every
// number that fits exact; one that does not shows INT32_MAX rather than a
// wrapped, plausible-looking wrong number.
static i32 saturate_i32(u64 v) { return v > (u64)INT32_MAX ? INT32_MAX : (i32)v; }

static void record_hit(void *context, const u8 *data, LineMatch m) {
    HitContext *c = (HitContext *)context;
    if (c->binary_summary && c->any_hit) return;
    SearchHit hit{};
    hit.is_file_header = 0;
    hit.file = c->file_index;
    hit.line = saturate_i32(m.line);
    hit.column = saturate_i32(m.position - m.line_start + 1);
    u64 offset = text_view_file_offset(c->view, m.position);
    hit.byte_offset = saturate_i32(offset);
    if (c->binary_summary) {
        char text[BINARY_MATCH_TEXT_MAX];
        hit.text = arena_copy(&search_arena, binary_match_text(text, offset));
    } else {
        hit.text = hit_text(&search_arena, data, m.line_start, m.line_end);
    }
    append_line_hit(hit);
    if (!c->any_hit) search_status.files_with_hits.fetch_add(1);
    c->any_hit = true;
    search_status.hits.fetch_add(1);
    notify_interface();
}

void search_file_contents(const FileContents *contents, i32 file_index, const SearchQuery *query) {
    TextView view;
    text_view_of(contents->data, contents->size, &file_decode_buffer, &view);
    bool binary = view.encoding == TEXT_BYTES && query->binary_files != BINARY_TEXT &&
                  text_is_binary(view.data, view.size);
    if (binary && query->binary_files == BINARY_SKIP) return;
    HitContext c{file_index, false, binary, &view};
    fast_scan(view.data, view.size, query->text, query->case_sensitive, MatchReport{record_hit, &c});
}

bool search_file_job(void *context, Str folder, Str name, u64 size, bool is_folder) {
    if (search_requested.load()) return false;
    if (is_folder) return true;
    const SearchQuery *query = (const SearchQuery *)context;
    if (query->respect_ignore && ignore_skip_entry(query->rules, folder, name, false)) return true;
    // A file listed without its size is measured by its read instead.
    if (max_file_size != 0 && size != FILE_SIZE_UNKNOWN && size > (u64)max_file_size) {
        search_status.files_skipped_size.fetch_add(1);
        return true;
    }
    Str parts[] = {folder, name, Str{0, nullptr}};
    Str path = arena_join_texts(&search_arena, parts);
    if (!os_read_file_into(path, size, (u64)max_file_size, &file_read_buffer)) {
        // Unopenable, unreadable, or grown past the limit since it was listed.
        search_status.files_unreadable.fetch_add(1);
        return true;
    }
    search_status.files_searched.fetch_add(1);
    FileContents contents{file_read_buffer.size, file_read_buffer.data};
    SearchFile file{arena_copy(&search_arena, folder), arena_copy(&search_arena, name)};
    i32 index = append_file(file);
    // A file the store could not take gets no hits: they would name another.
    if (index >= 0) search_file_contents(&contents, index, query);
    return true;
}

void file_job_trim_buffer(void) {
    if (file_read_buffer.cap > FILE_BUFFER_KEEP) os_free_file_buffer(&file_read_buffer);
    if (file_decode_buffer.cap > FILE_BUFFER_KEEP) decode_buffer_free(&file_decode_buffer);
}
