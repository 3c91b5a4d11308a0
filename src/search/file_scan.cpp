#include "search/file_scan.h"

#include "config/settings.h"  // BinaryFiles, the request's binary_files
#include "core/text.h"
#include "core/utf8.h"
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

// Appends one hit whose text is already trimmed and cut (tabs become
// spaces), after the cut mark when windowed. False when memory ran out.
static bool hit_list_push_exact(HitList *list, u64 line, u64 column, u64 offset, const u8 *text, u64 len,
                                bool windowed = false) {
    u64 mark = windowed ? HIT_TEXT_CUT_MARK_LEN : 0;
    u64 need = mark + len + 1;
    if (!heap_grow((void **)&list->items, &list->cap, list->count + 1, sizeof(FoundHit), 16) ||
        !heap_grow((void **)&list->text, &list->text_cap, list->text_len + need, 1, 4096))
        return false;
    char *to = list->text + list->text_len;
    memcpy(to, HIT_TEXT_CUT_MARK, mark);
    to += mark;
    memcpy(to, text, len);
    // A trimmed text seldom holds a tab: memchr finds them faster than a test
    // of every byte (which took a quarter of the user time of a search with
    // hits on most lines).
    for (char *tab = to, *end = to + len; (tab = (char *)memchr(tab, '\t', (u64)(end - tab))); tab++) *tab = ' ';
    to[len] = 0;
    list->items[list->count++] =
        FoundHit{line, column, offset, Str{mark + len, (const char *)(uintptr_t)list->text_len}};
    list->text_len += need;
    return true;
}

// Appends one hit with the part of its line the result list shows (see
// hit_text_span), tabs made spaces. False when memory ran out.
static bool hit_list_push(HitList *list, u64 line, u64 column, u64 offset, const u8 *data, u64 start, u64 end,
                          u64 match, u64 match_len) {
    HitTextSpan span = hit_text_span(data, start, end, match, match_len);
    return hit_list_push_exact(list, line, column, offset, data + span.from, span.len, span.windowed);
}

static void collect_hit(void *context, const u8 *data, LineMatch m) {
    FileScan *s = (FileScan *)context;
    // The hit's line ends at a line feed unless it ends the block.
    s->seen_end = m.line_end + 1;
    s->seen_lines = m.line;
    if (s->max_hits && s->hits->count >= s->max_hits) return;
    u64 offset = s->view ? text_view_file_offset(s->view, m.position) : s->offset + m.position;
    hit_list_push(s->hits, s->line + m.line - 1, m.position - m.line_start + 1, offset, data, m.line_start,
                  m.line_end, m.position, s->query.len);
}

// A binary file's one hit: its place stays, its text says what it is.
static void make_binary_summary(HitList *hits) {
    if (!hits->count) return;
    FoundHit first = hits->items[0];
    hits->count = 0;
    hits->text_len = 0;
    char text[BINARY_MATCH_TEXT_MAX];
    Str t = binary_match_text(text, first.byte_offset);
    hit_list_push(hits, first.line, first.column, first.byte_offset, (const u8 *)t.data, 0, t.len, 0, 0);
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
    scan->seen_end = 0;
    scan->seen_lines = 0;
    fast_scan(data, size, scan->query, scan->case_sensitive, MatchReport{collect_hit, scan});
}

// Room for at least need bytes (padding included) in the buffer's commit.
static bool read_buffer_room(ReadBuffer *b, u64 need) {
    if (!b->base) {
        b->reserved = READ_BUFFER_RESERVE;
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

// The kernel copies a read into a destination aligned to 32 bytes several
// times faster than into one that is not (a 40 MiB file: 4 ms against 25 ms),
// so what is kept of a block moves to where the next read lands aligned.
enum : u64 { READ_ALIGN = 64 };

// Moves the len bytes at from to the buffer's start, ending on a READ_ALIGN
// boundary, where the next read goes; returns where they start.
static u8 *keep_tail(ReadBuffer *b, const u8 *from, u64 len) {
    u8 *to = b->base + (READ_ALIGN - len % READ_ALIGN) % READ_ALIGN;
    memmove(to, from, len);
    return to;
}

// The line feeds in a block just scanned: those before its last hit's line
// end were counted by the scan.
static u64 block_line_feeds(const FileScan *scan, const u8 *data, u64 size) {
    if (scan->seen_end > size) return scan->seen_lines - 1;
    return scan->seen_lines + count_line_feeds(data + scan->seen_end, size - scan->seen_end);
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

namespace {
// A line longer than the read buffer, met block by block: the first match
// found so far and what its text will be, kept without holding the line:
// the trimmed line's head (HIT_TEXT_MAX bytes and three more, so that a
// character straddling the limit can be told from one that ends before it)
// and, once a match lies past the head, a window of the same length from
// shortly before the match. Both become the text hit_text_span gives a
// whole line.
enum : u64 { LONG_LINE_KEPT = HIT_TEXT_MAX + 3 };
// The first bytes of a run of a long line, and whether a byte that is not
// whitespace follows them (so the run's trailing whitespace is inside the
// line, not at its end).
struct KeptBytes {
    u8 bytes[LONG_LINE_KEPT];
    u64 len;
    bool more;
};
struct LongLine {
    u64 start;       // offset of the line's first byte in the file
    u64 line;
    u64 taken;       // bytes of the line taken so far
    u64 trim_at;     // offset of its first byte that is not whitespace
    bool found;
    u64 match;       // offset of the leftmost match
    bool leading;    // still inside the line's leading whitespace
    KeptBytes head;  // from trim_at
    bool windowing;  // the match may lie past the head: a window is kept
    KeptBytes window;
};

struct FirstMatch {
    bool found;
    u64 position;
};
}  // namespace

static void note_first(void *context, const u8 *data, LineMatch m) {
    (void)data;
    FirstMatch *f = (FirstMatch *)context;
    if (!f->found) *f = FirstMatch{true, m.position};
}

static void kept_take(KeptBytes *k, const u8 *p, u64 n) {
    for (u64 i = 0; i < n && !k->more; i++) {
        if (k->len < sizeof(k->bytes)) k->bytes[k->len++] = p[i];
        else if (!is_whitespace(p[i])) k->more = true;
    }
}

// The kept bytes as a cut of the whole line gives them, at most max: cut at
// the limit the text keeps its trailing whitespace when the line goes on.
static u64 kept_text_len(const KeptBytes *k, u64 max) {
    u64 len = k->len;
    if (!k->more)
        while (len && is_whitespace(k->bytes[len - 1])) len--;
    return utf8_cut(k->bytes, len, max);
}

// Takes the next bytes of a long line (none of them a line feed) into its
// text.
static void long_line_take(LongLine *l, const u8 *p, u64 n) {
    if (l->windowing) kept_take(&l->window, p, n);
    u64 i = 0;
    if (l->leading) {
        while (i < n && is_whitespace(p[i])) i++;
        if (i < n) {
            l->leading = false;
            l->trim_at = l->start + l->taken + i;
        }
    }
    if (!l->leading) kept_take(&l->head, p + i, n - i);
    l->taken += n;
}

// Looks for the first match in data[0, size) (no line feed inside), where
// data starts at file offset at; its following FILE_PADDING bytes are put
// back afterwards. A match that may lie past the head starts the window,
// from bytes of data: at least HIT_TEXT_CONTEXT of them precede any match
// found here.
static void long_line_search(LongLine *l, const SearchRequest *r, u8 *data, u64 size, u64 at) {
    if (l->found) return;
    u8 saved[FILE_PADDING];
    memcpy(saved, data + size, FILE_PADDING);
    memset(data + size, 0, FILE_PADDING);
    FirstMatch f{};
    fast_scan(data, size, r->query, r->case_sensitive, MatchReport{note_first, &f});
    memcpy(data + size, saved, FILE_PADDING);
    if (!f.found) return;
    l->found = true;
    l->match = at + f.position;
    if (l->leading || l->match < l->trim_at || l->match + r->query.len <= l->trim_at + HIT_TEXT_MAX - 3) return;
    u64 from = l->match - l->trim_at > HIT_TEXT_CONTEXT ? l->match - HIT_TEXT_CONTEXT : l->trim_at;
    while (from < l->match && (data[from - at] & 0xC0) == 0x80) from++;
    l->windowing = true;
    kept_take(&l->window, data + (from - at), size - (from - at));
}

static void long_line_finish(LongLine *l, HitList *hits, u64 max_hits, u64 match_len) {
    if (!l->found || (max_hits && hits->count >= max_hits)) return;
    u64 len = kept_text_len(&l->head, HIT_TEXT_MAX);
    u64 match_end = l->match + match_len;
    u64 trimmed_end = l->trim_at + len;  // where the head's text ends, when the line does
    if (!l->head.more && match_end > trimmed_end) match_end = trimmed_end;
    u64 column = l->match - l->start + 1;
    if (l->windowing && match_end > l->trim_at + len) {
        u64 wlen = kept_text_len(&l->window, HIT_TEXT_MAX - HIT_TEXT_CUT_MARK_LEN);
        hit_list_push_exact(hits, l->line, column, l->match, l->window.bytes, wlen, true);
        return;
    }
    hit_list_push_exact(hits, l->line, column, l->match, l->head.bytes, len);
}

// The line feeds in the file's first `end` bytes, read again; ~0 when the
// read fails.
static u64 count_line_feeds_before(OsFile *file, u64 end) {
    alignas(READ_ALIGN) u8 scratch[64 << 10];
    const u64 scratch_len = sizeof(scratch);
    u64 count = 0;
    for (u64 at = 0; at < end;) {
        u64 n = end - at < scratch_len ? end - at : scratch_len;
        i64 got = os_file_read_at(file, at, scratch, n);
        if (got <= 0) return ~(u64)0;
        count += count_line_feeds(scratch, (u64)got);
        at += (u64)got;
    }
    return count;
}

// The length of data (whole lines from file offset `offset`, which lies
// before stop) that holds the lines starting before stop: up to the first
// line feed at or after stop - 1, or all of it.
static u64 part_cut(const u8 *data, u64 len, u64 offset, u64 stop) {
    if (stop == FILE_PART_END || offset + len < stop) return len;
    u64 from = stop - 1 - offset;
    const u8 *lf = (const u8 *)memchr(data + from, '\n', len - from);
    return lf ? (u64)(lf - data) + 1 : len;
}

// A part reads at most this far past its stop before it goes on by whole
// blocks: most lines end within it, and a small part reads little more than
// itself.
enum : u64 { PART_OVERREAD = 64 << 10 };

// A later part's first line starts after the first line feed at or after
// the byte before its start; with none before stop - 1 the part has no line
// of its own (*line_start FILE_PART_END). Leaves what was read from that
// line on at *data, *held bytes; *next_read is where reading goes on.
static FileOutcome part_first_line(ReadBuffer *b, OsFile *file, const FilePart *part,
                                   const std::atomic<bool> *cancel, u8 **data, u64 *held, u64 *next_read,
                                   u64 *line_start) {
    u64 at = part->start - 1;
    *line_start = FILE_PART_END;
    *data = b->base;
    *held = 0;
    if (!os_file_seek(file, at)) return FILE_UNREADABLE;
    for (;;) {
        u64 want = READ_BLOCK;
        if (part->stop != FILE_PART_END && want > part->stop - at + PART_OVERREAD) want = part->stop - at + PART_OVERREAD;
        i64 got = os_file_read(file, b->base, want);
        if (got < 0) return FILE_UNREADABLE;
        u64 look = (u64)got;
        if (part->stop != FILE_PART_END && look > part->stop - 1 - at) look = part->stop - 1 - at;
        const u8 *lf = (const u8 *)memchr(b->base, '\n', look);
        if (lf) {
            u64 from = (u64)(lf - b->base) + 1;
            *held = (u64)got - from;
            *data = keep_tail(b, b->base + from, *held);
            *next_read = at + (u64)got;
            *line_start = at + from;
            return FILE_SEARCHED;
        }
        at += (u64)got;
        *next_read = at;
        if ((u64)got < want || (part->stop != FILE_PART_END && at >= part->stop - 1)) return FILE_SEARCHED;
        if (cancel && cancel->load(std::memory_order_relaxed)) return FILE_CANCELLED;
    }
}

FileOutcome search_one_file(ReadBuffer *buffer, Str path, u64 listed_size, const SearchRequest *request,
                            HitList *hits, FilePart *part) {
    u64 limit = request->max_file_size;
    if (limit && listed_size != FILE_SIZE_UNKNOWN && listed_size > limit) return FILE_TOO_LARGE;
    if (!read_buffer_room(buffer, READ_BLOCK + (u64)FILE_PADDING)) return FILE_UNREADABLE;
    u64 opened = os_now_ticks();
    OsFile file;
    if (!os_file_open_read(path, &file)) return FILE_UNREADABLE;
    // One hit past the limit is kept, so the engine can tell a file that
    // passes the limit from one that ends exactly at it.
    u64 max_hits = request->max_hits ? request->max_hits + 1 : 0;
    FileScan scan{request->query, request->case_sensitive, max_hits, 0, 1, hits};
    FileOutcome outcome = FILE_SEARCHED;
    u8 *data = buffer->base;
    u64 held = 0;   // bytes of an unfinished line kept at the buffer's start
    u64 total = 0;  // bytes read from the file
    bool sized = false;
    u64 size = 0;
    bool first = true;   // the first block decides how the file is read as text
    bool binary = false;
    // Line feeds are counted block by block as the file is read, except in
    // a file that looks binary: such files (libraries, images) are large,
    // seldom match, and their line numbers mean little, so their count
    // waits for a first hit and then reads what came before it again.
    bool defer_counts = false;
    LongLine long_line;
    bool lines_known = true;
    // Lines that start at or after stop are a later part's.
    u64 stop = FILE_PART_END;
    bool done = false;
    if (part && part->start) {
        // A later part of a file its first part found to be plain bytes.
        first = false;
        sized = true;
        stop = part->stop;
        u64 line_start;
        outcome = part_first_line(buffer, &file, part, request->cancel, &data, &held, &total, &line_start);
        scan.offset = line_start;
        done = line_start == FILE_PART_END;
    }
    while (!done && outcome == FILE_SEARCHED) {
        u64 room = buffer->committed - FILE_PADDING - (u64)(data - buffer->base) - held;
        if (room > READ_BLOCK && held < READ_BLOCK) room = READ_BLOCK;  // blocks stay a block long
        if (stop != FILE_PART_END && total < stop && room > stop - total + PART_OVERREAD) room = stop - total + PART_OVERREAD;
        i64 got = os_file_read(&file, data + held, room);
        if (got < 0) {
            outcome = FILE_UNREADABLE;
            break;
        }
        total += (u64)got;
        held += (u64)got;
        if (first && part) {
            part->first_read_us = os_ticks_to_us(os_now_ticks() - opened);
            part->first_read_bytes = (u64)got;
        }
        bool at_end = (u64)got < room;
        if (!at_end && !sized) {
            // More than a block: only now is the file asked for its size,
            // which also tells a regular file from anything else.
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
                data = keep_tail(buffer, data + 3, held - 3);
                held -= 3;
                scan.offset = 3;
            }
            bool nul = text_is_binary(data, held);
            binary = request->binary_files != BINARY_TEXT && nul;
            // Read as plain bytes and longer than a block, the file may be
            // split: the rest of it goes to other workers.
            if (!at_end && !binary && part && part->split) stop = part->split(part->context, size);
            defer_counts = nul && stop == FILE_PART_END;
            if (binary && request->binary_files == BINARY_SKIP) break;
            // A binary file shows where it first matches, and no more.
            if (binary) scan.max_hits = 1;
        }
        if (at_end) {
            u64 before = hits->count;
            if (!lines_known) scan.line = 1;
            held = part_cut(data, held, scan.offset, stop);
            memset(data + held, 0, FILE_PADDING);
            scan_file_block(&scan, data, held);
            if (stop != FILE_PART_END) scan.line += block_line_feeds(&scan, data, held);
            if (!lines_known && hits->count != before) {
                u64 base = count_line_feeds_before(&file, scan.offset);
                if (base == ~(u64)0) outcome = FILE_UNREADABLE;
                for (u64 i = before; i < hits->count; i++) hits->items[i].line += base;
            }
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
        // A part's read may end short of a block inside a line: more is read
        // before the line counts as longer than the buffer.
        if (!lf && held < READ_BLOCK) continue;
        if (!lf) {
            // A line longer than the buffer: followed block by block, keeping
            // only the last bytes a match could start in.
            // A match found in the next block has HIT_TEXT_CONTEXT bytes
            // before it there too.
            u64 keep = request->query.len - 1 + HIT_TEXT_CONTEXT;
            if (keep >= held / 2) {
                outcome = FILE_UNREADABLE;
                break;
            }
            LongLine *l = &long_line;
            *l = LongLine{};
            l->start = scan.offset;
            l->line = scan.line;
            l->leading = true;
            u64 at = scan.offset;  // file offset of data[0]
            long_line_take(l, data, held);
            long_line_search(l, request, data, held, at);
            for (;;) {
                data = keep_tail(buffer, data + held - keep, keep);
                at += held - keep;
                held = keep;
                if (!read_buffer_room(buffer, READ_ALIGN + keep + READ_BLOCK + FILE_PADDING)) {
                    outcome = FILE_UNREADABLE;
                    break;
                }
                i64 more = os_file_read(&file, data + held, READ_BLOCK);
                if (more < 0) {
                    outcome = FILE_UNREADABLE;
                    break;
                }
                total += (u64)more;
                if (limit && total > limit) {
                    outcome = FILE_TOO_LARGE;
                    break;
                }
                const u8 *end = (const u8 *)memchr(data + held, '\n', (u64)more);
                u64 line_end = end ? (u64)(end - data) : held + (u64)more;
                long_line_take(l, data + held, line_end - held);
                long_line_search(l, request, data, line_end, at);
                if (!end && (u64)more == READ_BLOCK) {
                    held += (u64)more;
                    if (request->cancel && request->cancel->load(std::memory_order_relaxed)) {
                        outcome = FILE_CANCELLED;
                        break;
                    }
                    continue;
                }
                if (l->found && !lines_known) {
                    // Its number is needed now: count what came before.
                    u64 base = count_line_feeds_before(&file, l->start);
                    if (base == ~(u64)0) {
                        outcome = FILE_UNREADABLE;
                        break;
                    }
                    l->line = base + 1;
                    lines_known = true;
                }
                long_line_finish(l, hits, scan.max_hits, request->query.len);
                // The rest of the block starts the next line.
                held += (u64)more;
                u64 next = end ? line_end + 1 : held;
                scan.offset = at + next;
                scan.line = l->line + 1;
                data = keep_tail(buffer, data + next, held - next);
                held -= next;
                done = scan.offset >= stop;
                break;
            }
            continue;
        }
        u64 piece = part_cut(data, (u64)(lf - data) + 1, scan.offset, stop);
        done = stop != FILE_PART_END && scan.offset + piece >= stop;
        if (hits->count || !defer_counts) {
            scan_piece(&scan, data, piece);
            scan.line += block_line_feeds(&scan, data, piece);
        } else {
            if (!lines_known) scan.line = 1;
            scan_piece(&scan, data, piece);
            if (hits->count) {
                if (!lines_known) {
                    u64 base = count_line_feeds_before(&file, scan.offset);
                    if (base == ~(u64)0) {
                        outcome = FILE_UNREADABLE;
                        break;
                    }
                    for (u64 i = 0; i < hits->count; i++) hits->items[i].line += base;
                    scan.line = base + 1;
                    lines_known = true;
                }
                scan.line += block_line_feeds(&scan, data, piece);
            } else {
                lines_known = false;
            }
        }
        // A binary file stops at its first match.
        if (binary && hits->count) break;
        scan.offset += piece;
        data = keep_tail(buffer, data + piece, held - piece);
        held -= piece;
    }
    os_file_close(&file);
    if (outcome != FILE_SEARCHED) hit_list_free(hits);
    else if (binary) make_binary_summary(hits);
    if (part) part->lines = scan.line - 1;
    return outcome;
}
