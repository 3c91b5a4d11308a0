#include "search/file_scan.h"

#include "config/settings.h"  // BinaryFiles, the request's binary_files
#include "core/text.h"
#include "search/fast_scan.h"

void hit_list_free(HitList *list) {
    os_free(list->items);
    os_free(list->text);
    *list = HitList{};
}

u64 hit_list_bytes(const HitList *list) { return list->cap * sizeof(FoundHit) + list->text_cap; }

void hit_list_finish(HitList *list) {
    for (u64 i = 0; i < list->count; i++) {
        FoundHit *h = &list->items[i];
        if (h->text.len) h->text.data = list->text + (u64)(uintptr_t)h->text.data;
        else h->text.data = nullptr;
    }
}

static bool read_buffer_room(ReadBuffer *b, u64 need);

// Appends one hit with the line's text trimmed, cut and tabs made spaces,
// as the result list shows it. False when memory ran out.
static bool hit_list_push(HitList *list, u64 line, u64 column, u64 offset, const u8 *data, u64 start, u64 end) {
    while (end > start && is_whitespace(data[end - 1])) end--;
    while (start < end && is_whitespace(data[start])) start++;
    u64 len = end - start;
    if (len > HIT_TEXT_MAX) len = HIT_TEXT_MAX;
    if (list->count == list->cap) {
        u64 cap = list->cap ? list->cap * 2 : 16;
        FoundHit *items = (FoundHit *)os_realloc(list->items, cap * sizeof(FoundHit));
        if (!items) return false;
        list->items = items;
        list->cap = cap;
    }
    if (list->text_len + len + 1 > list->text_cap) {
        u64 cap = list->text_cap ? list->text_cap * 2 : 4096;
        while (cap < list->text_len + len + 1) cap *= 2;
        char *text = (char *)os_realloc(list->text, cap);
        if (!text) return false;
        list->text = text;
        list->text_cap = cap;
    }
    char *to = list->text + list->text_len;
    for (u64 i = 0; i < len; i++) to[i] = data[start + i] == '\t' ? ' ' : (char)data[start + i];
    to[len] = 0;
    list->items[list->count++] = FoundHit{line, column, offset, Str{len, (const char *)(uintptr_t)list->text_len}};
    list->text_len += len + 1;
    return true;
}

static void collect_hit(void *context, const u8 *data, LineMatch m) {
    FileScan *s = (FileScan *)context;
    if (s->max_hits && s->hits->count >= s->max_hits) return;
    u64 offset = s->view ? text_view_file_offset(s->view, m.position) : s->offset + m.position;
    hit_list_push(s->hits, s->line + m.line - 1, m.position - m.line_start + 1, offset, data, m.line_start,
                  m.line_end);
}

// A binary file's one hit: its place stays, its text says what it is.
static void make_binary_summary(HitList *hits) {
    if (!hits->count) return;
    FoundHit first = hits->items[0];
    hits->count = 0;
    hits->text_len = 0;
    char text[BINARY_MATCH_TEXT_MAX];
    Str t = binary_match_text(text, first.byte_offset);
    hit_list_push(hits, first.line, first.column, first.byte_offset, (const u8 *)t.data, 0, t.len);
}

// The rest of a UTF-16 file joins the block already read, so the whole text
// is decoded at once (its line feeds are two bytes, which the block split
// by single bytes would cut).
static FileOutcome read_whole_file(ReadBuffer *b, OsFile *file, u64 *held, bool at_end, u64 limit,
                                   const std::atomic<bool> *cancel) {
    while (!at_end) {
        if (!read_buffer_room(b, *held + READ_BLOCK + FILE_PADDING)) return FILE_UNREADABLE;
        u64 room = b->committed - FILE_PADDING - *held;
        i64 got = os_file_read(file, b->base + *held, room);
        if (got < 0) return FILE_UNREADABLE;
        *held += (u64)got;
        at_end = (u64)got < room;
        if (limit && *held > limit) return FILE_TOO_LARGE;
        if (cancel && cancel->load(std::memory_order_relaxed)) return FILE_CANCELLED;
    }
    return FILE_SEARCHED;
}

void scan_file_block(FileScan *scan, const u8 *data, u64 size) {
    fast_scan(data, size, scan->query, scan->case_sensitive, MatchReport{collect_hit, scan});
}

// Room for at least need bytes (padding included) in the buffer's commit.
static bool read_buffer_room(ReadBuffer *b, u64 need) {
    if (!b->base) {
        // Address space for the longest line read whole; pages are committed
        // only as a line needs them.
        b->reserved = sizeof(void *) == 8 ? ((u64)5 << 30) : ((u64)256 << 20);
        b->base = (u8 *)os_reserve(b->reserved);
        if (!b->base) {
            b->reserved = 0;
            return false;
        }
    }
    if (need <= b->committed) return true;
    u64 want = b->committed ? b->committed : READ_BLOCK + 64 * 1024;
    while (want < need) want *= 2;
    if (want > b->reserved) want = b->reserved;
    if (want < need || !os_commit(b->base, want)) return false;
    b->committed = want;
    return true;
}

void read_buffer_trim(ReadBuffer *b) {
    if (b->decoded.cap > READ_BUFFER_KEEP) decode_buffer_free(&b->decoded);
    if (b->committed > READ_BUFFER_KEEP && os_decommit(b->base + READ_BUFFER_KEEP, b->committed - READ_BUFFER_KEEP))
        b->committed = READ_BUFFER_KEEP;
}

// Scans size bytes at data whose following FILE_PADDING bytes belong to the
// next block: they are zeroed for the scan and put back afterwards.
static void scan_piece(FileScan *scan, u8 *data, u64 size) {
    u8 saved[FILE_PADDING];
    memcpy(saved, data + size, FILE_PADDING);
    memset(data + size, 0, FILE_PADDING);
    scan_file_block(scan, data, size);
    memcpy(data + size, saved, FILE_PADDING);
}

FileOutcome search_one_file(ReadBuffer *buffer, Str path, u64 listed_size, const SearchRequest *request,
                            HitList *hits) {
    u64 limit = request->max_file_size;
    if (limit && listed_size != FILE_SIZE_UNKNOWN && listed_size > limit) return FILE_TOO_LARGE;
    if (!read_buffer_room(buffer, READ_BLOCK + (u64)FILE_PADDING)) return FILE_UNREADABLE;
    OsFile file;
    if (!os_file_open_read(path, &file)) return FILE_UNREADABLE;
    FileScan scan{request->query, request->case_sensitive, request->max_hits, 0, 1, hits};
    FileOutcome outcome = FILE_SEARCHED;
    u8 *data = buffer->base;
    u64 held = 0;   // bytes of an unfinished line kept at the buffer's start
    u64 total = 0;  // bytes read from the file
    bool sized = false;
    bool first = true;   // the first block decides how the file is read as text
    bool binary = false;
    for (;;) {
        u64 room = buffer->committed - FILE_PADDING - held;
        if (room > READ_BLOCK && held < READ_BLOCK) room = READ_BLOCK;  // blocks stay a block long
        i64 got = os_file_read(&file, data + held, room);
        if (got < 0) {
            outcome = FILE_UNREADABLE;
            break;
        }
        total += (u64)got;
        held += (u64)got;
        bool at_end = (u64)got < room;
        if (!at_end && !sized) {
            // More than a block: only now is the file asked for its size,
            // which also tells a regular file from anything else.
            u64 size;
            sized = true;
            if (!os_file_size(&file, &size)) {
                outcome = FILE_UNREADABLE;
                break;
            }
            if (limit && size > limit) {
                outcome = FILE_TOO_LARGE;
                break;
            }
        }
        if (limit && total > limit) {  // grown past the limit while read
            outcome = FILE_TOO_LARGE;
            break;
        }
        if (first) {
            first = false;
            TextEncoding encoding = text_encoding_of(data, held);
            if (encoding == TEXT_UTF16_LE || encoding == TEXT_UTF16_BE) {
                outcome = read_whole_file(buffer, &file, &held, at_end, limit, request->cancel);
                if (outcome != FILE_SEARCHED) break;
                TextView view;
                if (text_view_of(buffer->base, held, &buffer->decoded, &view)) {
                    scan.view = &view;
                    scan_file_block(&scan, view.data, view.size);
                } else {
                    outcome = FILE_UNREADABLE;
                }
                break;
            }
            if (encoding == TEXT_UTF8_BOM) {
                // The mark is no part of the first line.
                memmove(data, data + 3, held - 3);
                held -= 3;
                scan.offset = 3;
            }
            binary = request->binary_files != BINARY_TEXT && text_is_binary(data, held);
            if (binary && request->binary_files == BINARY_SKIP) break;
            // A binary file shows where it first matches, and no more.
            if (binary) scan.max_hits = 1;
        }
        if (at_end) {
            memset(data + held, 0, FILE_PADDING);
            scan_file_block(&scan, data, held);
            break;
        }
        if (request->cancel && request->cancel->load(std::memory_order_relaxed)) {
            outcome = FILE_CANCELLED;
            break;
        }
        // The block's whole lines are scanned; the unfinished last one moves
        // to the start and is completed by the next read.
        const u8 *lf = nullptr;
        for (u64 i = held; i > 0; i--)
            if (data[i - 1] == '\n') {
                lf = data + i - 1;
                break;
            }
        if (!lf) {
            // A line longer than the buffer: the buffer grows until it holds
            // the whole line, so its hit is reported as from a whole file.
            if (!read_buffer_room(buffer, buffer->committed * 2)) {
                outcome = FILE_UNREADABLE;
                break;
            }
            continue;
        }
        u64 piece = (u64)(lf - data) + 1;
        scan_piece(&scan, data, piece);
        if (binary && hits->count) break;
        scan.line += count_line_feeds(data, piece);
        scan.offset += piece;
        memmove(data, data + piece, held - piece);
        held -= piece;
    }
    os_file_close(&file);
    if (outcome != FILE_SEARCHED) hit_list_free(hits);
    else if (binary) make_binary_summary(hits);
    return outcome;
}
