// A file read and scanned, in this order:
//   Hit lists       a file's hits and their texts, handed on in pieces
//   Scanning        scan_file_block: a block's bytes to hits (literal or pattern)
//   Read buffers    the worker's buffer, kept aligned for the next read, and
//                   a block scanned in place
//   Long lines      a line longer than the buffer, followed piece by piece
//   Parts           where a part of a large file starts and stops
//   The reader      FileReader's steps: read, size limit, line counts, whole
//                   lines, the last block, a long line, a pattern that stops
//   UTF-16          decoded block by block, and its long lines
//   First block     what the first read decides; a later part's start
//   Opening         by name in a held folder; search_one_file
#include "search/file_scan.h"

#include "core/buffers.h"
#include "core/text.h"
#include "core/utf8.h"
#include "search/fast_scan.h"
#include "search/word_chars.h"

// ---- Hit lists -------------------------------------------------------------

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

// A list grows by doubling from 16 hits and 4 KiB of text: a file with two
// hits waited for its turn with 4.7 KB of room, which 50,000 of them made
// most of a search's memory. A large list is at least half full: cutting
// every list cost a search with many hits on all threads 4-10 % more
// processor time (e over the include files), the large blocks giving pages
// back to the system. The remnant of a list's first block cut in place was
// too small for the next file's, so every file with a hit left a hole of
// 4 KiB in the worker's heap: the hits move into blocks of their length.
void hit_list_fit(HitList *list) {
    u64 item_bytes = list->cap * sizeof(FoundHit);
    if (heap_fit((void **)&list->items, &item_bytes, list->count * sizeof(FoundHit))) list->cap = list->count;
    heap_fit((void **)&list->text, &list->text_cap, list->text_len);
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

bool hit_list_push(HitList *list, u64 line, u64 column, u64 offset, const u8 *data, u64 start, u64 end,
                          u64 match, u64 match_len) {
    HitTextSpan span = hit_text_span(data, start, end, match, match_len);
    return hit_list_push_exact(list, line, column, offset, data + span.from, span.len, span.windowed);
}

// Hands the hits on once they are a piece's worth.
static void scan_hand_on(FileScan *s) {
    if (!s->hand_on || s->stopped || hit_list_bytes(s->hits) < (s->hand_on_bytes ? s->hand_on_bytes : HIT_PIECE_BYTES))
        return;
    s->handed += s->hits->count;
    if (!s->hand_on(s->hand_on_context, s->hits)) s->stopped = true;
}

// ---- Scanning --------------------------------------------------------------

// A literal's whole-word hit in the line of m: its first occurrence when
// that stands alone, else the next one that does (the scanner reports only
// the first). A pattern's wrapping already keeps to whole words.
static bool literal_word_hit(const FileScan *s, const u8 *data, LineMatch *m) {
    if (!s->whole_word || s->pattern) return true;
    if (word_bounded(data, m->line_start, m->line_end, m->position, s->query.len)) return true;
    return next_word_literal(data, m->line_start, m->line_end, m->position + 1, s->query, s->case_sensitive,
                             &m->position);
}

static void collect_hit(void *context, const u8 *data, LineMatch m) {
    FileScan *s = (FileScan *)context;
    // The hit's line ends at a line feed unless it ends the block.
    s->seen_end = m.line_end + 1;
    s->seen_lines = m.line;
    if (!literal_word_hit(s, data, &m)) return;
    if (s->stopped || (s->max_hits && s->handed + s->hits->count >= s->max_hits)) return;
    u64 offset = s->view ? text_view_file_offset(s->view, m.position) : s->offset + m.position;
    hit_list_push(s->hits, s->line + m.line - 1, m.position - m.line_start + 1, offset, data, m.line_start,
                  m.line_end, m.position, s->pattern ? m.length : s->query.len);
    if (s->hand_on_in_block) scan_hand_on(s);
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

void scan_file_block(FileScan *scan, const u8 *data, u64 size) {
    scan->seen_end = 0;
    scan->seen_lines = 0;
    if (scan->pattern) pattern_scan(scan->pattern, scan->pattern_worker, data, size, MatchReport{collect_hit, scan});
    else fast_scan(data, size, scan->query, scan->case_sensitive, MatchReport{collect_hit, scan});
}

// ---- Read buffers ----------------------------------------------------------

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

static void read_buffer_forget_folder(ReadBuffer *b) {
    os_folder_close(&b->folder);
    b->folder_run = 0;
    b->folder_len = 0;
}

void read_buffer_trim(ReadBuffer *b) {
    read_buffer_forget_folder(b);
    if (b->decoded.cap > READ_BUFFER_KEEP) decode_buffer_free(&b->decoded);
    if (b->committed > READ_BUFFER_KEEP && os_decommit(b->base + READ_BUFFER_KEEP, b->committed - READ_BUFFER_KEEP))
        b->committed = READ_BUFFER_KEEP;
}

void read_buffer_release(ReadBuffer *b) {
    read_buffer_forget_folder(b);
    os_free(b->folder_path);
    b->folder_path = nullptr;
    b->folder_cap = 0;
    decode_buffer_free(&b->decoded);
    if (b->committed && os_decommit(b->base, b->committed)) b->committed = 0;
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

// ---- Long lines ------------------------------------------------------------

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
    // A pattern's: where the next match may start (a match that may run on
    // into the next piece, or the end of what was searched).
    u64 judged;
    u64 match;       // offset of the leftmost match
    u64 match_len;
    bool leading;    // still inside the line's leading whitespace
    KeptBytes head;  // from trim_at
    bool windowing;  // the match may lie past the head: a window is kept
    KeptBytes window;
};

// A piece's first match. For whole words the piece's edges inside the line
// are no boundaries: a match near its start was judged with the piece
// before, one near its end is judged with the next (both see it whole).
struct FirstMatch {
    bool found;
    u64 position;
    const FileScan *scan;
    u64 min_pos, max_end;
};
}  // namespace

static void note_first(void *context, const u8 *data, LineMatch m) {
    FirstMatch *f = (FirstMatch *)context;
    const FileScan *s = f->scan;
    if (f->found) return;
    if (s->whole_word && !s->pattern) {
        u64 p = m.position;
        for (;;) {
            if (p >= f->min_pos && p + s->query.len <= f->max_end &&
                word_bounded(data, m.line_start, m.line_end, p, s->query.len))
                break;
            if (!next_literal(data, m.line_end, p + 1, s->query, s->case_sensitive, &p)) return;
        }
        m.position = p;
    }
    f->found = true;
    f->position = m.position;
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
static void long_line_search(LongLine *l, const FileScan *scan, u8 *data, u64 size, u64 at, bool line_goes_on) {
    if (l->found) return;
    u8 saved[FILE_PADDING];
    memcpy(saved, data + size, FILE_PADDING);
    memset(data + size, 0, FILE_PADDING);
    // A code point beside a match is at most 4 bytes.
    FirstMatch f{false, 0, scan, at > l->start ? 4u : 0u, line_goes_on && size >= 4 ? size - 4 : size};
    u64 match_len = scan->query.len;
    if (scan->pattern) {
        // From the first place not yet decided, the bytes before it in view
        // of lookbehind; a match that may go on is decided with more bytes.
        u64 start = l->judged > at ? l->judged - at : 0;
        if (start > size) start = size;
        u64 position = 0;
        PieceMatch m = pattern_piece_match(scan->pattern, scan->pattern_worker, data, size, start, line_goes_on,
                                           &position, &match_len);
        if (m == PIECE_PARTIAL && size - position > PATTERN_PARTIAL_KEEP_MAX) {
            // Too long to follow: what matches within the piece stands.
            m = pattern_piece_match(scan->pattern, scan->pattern_worker, data, size, start, false, &position,
                                    &match_len);
        }
        f.found = m == PIECE_FOUND;
        f.position = position;
        l->judged = m == PIECE_PARTIAL ? at + position : at + size;
    } else {
        fast_scan(data, size, scan->query, scan->case_sensitive, MatchReport{note_first, &f});
    }
    memcpy(data + size, saved, FILE_PADDING);
    if (!f.found) return;
    l->found = true;
    l->match = at + f.position;
    l->match_len = match_len;
    if (l->leading || l->match < l->trim_at || l->match + match_len <= l->trim_at + HIT_TEXT_MAX - 3) return;
    u64 from = l->match - l->trim_at > HIT_TEXT_CONTEXT ? l->match - HIT_TEXT_CONTEXT : l->trim_at;
    while (from < l->match && (data[from - at] & 0xC0) == 0x80) from++;
    l->windowing = true;
    kept_take(&l->window, data + (from - at), size - (from - at));
}

static void long_line_finish(LongLine *l, HitList *hits, u64 max_hits) {
    if (!l->found || (max_hits && hits->count >= max_hits)) return;
    u64 match_len = l->match_len;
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

// ---- Parts -----------------------------------------------------------------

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

FirstBlock first_block_of(const u8 *data, u64 size, u8 binary_files) {
    FirstBlock f{};
    f.encoding = text_encoding_of(data, size);
    if (f.encoding == TEXT_UTF16_LE || f.encoding == TEXT_UTF16_BE) return f;
    if (f.encoding == TEXT_UTF8_BOM) f.mark_len = 3;
    f.has_nul = text_is_binary(data + f.mark_len, size - f.mark_len);
    f.binary = binary_files != BINARY_TEXT && f.has_nul;
    return f;
}

// ---- The reader ------------------------------------------------------------

namespace {
// How a file's line numbers are known while it is read. Line feeds are
// counted block by block as the file is read, except in a file that looks
// binary: such files (libraries, images) are large, seldom match, and their
// line numbers mean little, so their count waits for a first hit and then
// reads what came before it again.
enum LineCount : u8 {
    LINES_COUNTED,    // every block's line feeds are counted as it is scanned
    LINES_WAITING,    // counted up to here, but a block without hits will not be
    LINES_UNCOUNTED,  // blocks went by uncounted: a block's lines count from 1
};

// One file, or one part of it, while it is read: the open file, the bytes
// read and not yet scanned, and where they lie in the file. Each step below
// takes one decision of the read and says whether the read goes on.
struct FileReader {
    const SearchRequest *request;
    ReadBuffer *buffer;
    FilePart *part;  // null: a file searched whole, never split
    OsFile file;
    FileScan scan;   // its offset and line are data[0]'s
    u8 *data;        // an unfinished line (or block), near the buffer's start
    u64 held;        // bytes at data
    u64 total;       // bytes read from the file
    u64 size;        // the file's size, once asked for (sized)
    bool sized;
    u64 stop;        // lines that start at or after it are a later part's
    bool binary;     // shows where it first matches, and no more
    LineCount lines;
    FileOutcome outcome;
};

enum ReadOn : u8 { READ_DONE, READ_ON };
}  // namespace

static ReadOn reader_fail(FileReader *r, FileOutcome outcome) {
    r->outcome = outcome;
    return READ_DONE;
}

static bool reader_cancelled(const FileReader *r) {
    return r->request->cancel && r->request->cancel->load(std::memory_order_relaxed);
}

// Reads what fits after the held bytes: a block, or up to a little past a
// part's stop. *at_end: the read came short, so the file ends here.
static bool reader_read(FileReader *r, bool *at_end, u64 *got_bytes) {
    ReadBuffer *b = r->buffer;
    u64 room = b->committed - FILE_PADDING - (u64)(r->data - b->base) - r->held;
    if (room > READ_BLOCK && r->held < READ_BLOCK) room = READ_BLOCK;  // blocks stay a block long
    if (r->stop != FILE_PART_END && r->total < r->stop && room > r->stop - r->total + PART_OVERREAD)
        room = r->stop - r->total + PART_OVERREAD;
    i64 got = os_file_read(&r->file, r->data + r->held, room);
    if (got < 0) {
        r->outcome = FILE_UNREADABLE;
        return false;
    }
    r->total += (u64)got;
    r->held += (u64)got;
    *at_end = (u64)got < room;
    *got_bytes = (u64)got;
    return true;
}

// The size limit as the read goes on: a file longer than a block is asked
// for its size only then (which also tells a regular file from anything
// else), and one that grows past the limit while it is read stops.
static bool reader_within_limit(FileReader *r, bool at_end) {
    u64 limit = r->request->max_file_size;
    if (!at_end && !r->sized) {
        r->sized = true;
        if (!os_file_size(&r->file, &r->size)) {
            r->outcome = FILE_UNREADABLE;
            return false;
        }
        if (limit && r->size > limit) {
            r->outcome = FILE_TOO_LARGE;
            return false;
        }
    }
    if (limit && r->total > limit) {
        r->outcome = FILE_TOO_LARGE;
        return false;
    }
    return true;
}

// Deferred line counts: the line feeds before file offset end, read again.
static bool reader_lines_before(FileReader *r, u64 end, u64 *count) {
    *count = count_line_feeds_before(&r->file, end);
    if (*count != ~(u64)0) return true;
    r->outcome = FILE_UNREADABLE;
    return false;
}

// After a scan: a pattern's worker that saw the cancel flag cancels the
// file; one that gave the file up ends its read where nothing after it
// needs the line count (a file read whole, or its last part). Its hits stand.
static bool reader_pattern_goes_on(FileReader *r) {
    PatternStop stop = pattern_worker_stop(r->scan.pattern_worker);
    if (stop == PATTERN_CANCELLED) r->outcome = FILE_CANCELLED;
    return stop == PATTERN_GOING || (stop == PATTERN_GAVE_UP && r->stop != FILE_PART_END);
}

// Scans size bytes of whole lines at data and moves the line count past
// them. last: the file's (or part's) final bytes, with room for the zero
// padding after them; otherwise the next block's bytes follow, and are put
// back after the scan. While counts are deferred a piece without hits is
// not counted, and the first hit after uncounted pieces has the lines
// before it counted from the file's start.
static bool reader_scan_lines(FileReader *r, u64 size, bool last) {
    HitList *hits = r->scan.hits;
    u64 before = hits->count;
    if (r->lines == LINES_UNCOUNTED) r->scan.line = 1;
    // Hits leave in the middle of a block only when their numbers are final.
    r->scan.hand_on_in_block = r->lines == LINES_COUNTED && !r->binary;
    if (last) {
        memset(r->data + size, 0, FILE_PADDING);
        scan_file_block(&r->scan, r->data, size);
    } else {
        scan_piece(&r->scan, r->data, size);
    }
    if (r->lines != LINES_COUNTED && hits->count == before) {
        r->lines = LINES_UNCOUNTED;
        return true;
    }
    if (r->lines == LINES_UNCOUNTED) {
        u64 base;
        if (!reader_lines_before(r, r->scan.offset, &base)) return false;
        for (u64 i = before; i < hits->count; i++) hits->items[i].line += base;
        r->scan.line = base + 1;
    }
    r->lines = LINES_COUNTED;
    // Past the last piece, only a file in parts numbers on (its later parts).
    if (!last || r->stop != FILE_PART_END) r->scan.line += block_line_feeds(&r->scan, r->data, size);
    if (!r->binary) scan_hand_on(&r->scan);
    if (r->scan.stopped) {
        r->outcome = FILE_CANCELLED;
        return false;
    }
    return reader_pattern_goes_on(r);
}

// The file's (or part's) last bytes.
static ReadOn reader_last_block(FileReader *r) {
    r->held = part_cut(r->data, r->held, r->scan.offset, r->stop);
    reader_scan_lines(r, r->held, true);
    return READ_DONE;
}

// The block's whole lines, up to its last line feed at lf, are scanned; the
// unfinished last one moves to the buffer's start and is completed by the
// next read.
static ReadOn reader_whole_lines(FileReader *r, const u8 *lf) {
    u64 piece = part_cut(r->data, (u64)(lf - r->data) + 1, r->scan.offset, r->stop);
    bool part_done = r->stop != FILE_PART_END && r->scan.offset + piece >= r->stop;
    if (!reader_scan_lines(r, piece, false)) return READ_DONE;
    // A binary file stops at its first match.
    if (r->binary && r->scan.hits->count) return READ_DONE;
    r->scan.offset += piece;
    r->data = keep_tail(r->buffer, r->data + piece, r->held - piece);
    r->held -= piece;
    return part_done ? READ_DONE : READ_ON;
}

// A line longer than the buffer: followed block by block, keeping only the
// last bytes a match could start in, and HIT_TEXT_CONTEXT more, so that a
// match found in the next block has its context there too. The rest of the
// block where the line ends starts the next line.
static ReadOn reader_long_line(FileReader *r) {
    const SearchRequest *request = r->request;
    // A literal's match that starts in the last bytes of a piece is looked
    // for again with the next; a pattern's next piece starts where its
    // match is still undecided (pattern_piece_match), with the bytes
    // lookbehind may see before it.
    const Pattern *pattern = r->scan.pattern;
    u64 keep = (pattern ? (u64)PATTERN_LONG_LINE_KEEP : request->query.len - 1) + HIT_TEXT_CONTEXT;
    if (keep >= r->held / 2) return reader_fail(r, FILE_UNREADABLE);
    LongLine l{};
    l.start = r->scan.offset;
    l.judged = l.start;
    l.line = r->scan.line;
    l.leading = true;
    u8 *data = r->data;
    u64 held = r->held;
    u64 at = r->scan.offset;  // file offset of data[0]
    long_line_take(&l, data, held);
    long_line_search(&l, &r->scan, data, held, at, true);
    const u8 *end;
    u64 line_end, more;
    for (;;) {
        if (pattern) {
            u64 piece_end = at + held;
            keep = (piece_end - (l.judged < piece_end ? l.judged : piece_end)) + pattern_lookbehind_bytes(pattern) +
                   HIT_TEXT_CONTEXT;
            if (keep > held) keep = held;
        }
        data = keep_tail(r->buffer, data + held - keep, keep);
        at += held - keep;
        held = keep;
        if (!read_buffer_room(r->buffer, READ_ALIGN + keep + READ_BLOCK + FILE_PADDING))
            return reader_fail(r, FILE_UNREADABLE);
        i64 got = os_file_read(&r->file, data + held, READ_BLOCK);
        if (got < 0) return reader_fail(r, FILE_UNREADABLE);
        more = (u64)got;
        r->total += more;
        if (request->max_file_size && r->total > request->max_file_size) return reader_fail(r, FILE_TOO_LARGE);
        end = (const u8 *)memchr(data + held, '\n', more);
        line_end = end ? (u64)(end - data) : held + more;
        long_line_take(&l, data + held, line_end - held);
        bool last = end || more != READ_BLOCK;
        long_line_search(&l, &r->scan, data, line_end, at, !last);
        if (last) break;
        held += more;
        if (reader_cancelled(r)) return reader_fail(r, FILE_CANCELLED);
    }
    if (l.found && r->lines == LINES_UNCOUNTED) {
        // Its number is needed now: count what came before.
        u64 base;
        if (!reader_lines_before(r, l.start, &base)) return READ_DONE;
        l.line = base + 1;
        r->lines = LINES_WAITING;
    }
    u64 max = r->scan.max_hits;
    if (!max || r->scan.handed < max) long_line_finish(&l, r->scan.hits, max ? max - r->scan.handed : 0);
    if (r->scan.hits->count) r->lines = LINES_COUNTED;
    held += more;
    u64 next = end ? line_end + 1 : held;
    r->scan.offset = at + next;
    r->scan.line = l.line + 1;
    r->data = keep_tail(r->buffer, data + next, held - next);
    r->held = held - next;
    return r->scan.offset >= r->stop ? READ_DONE : READ_ON;
}

// What a block just read leads to: the end of the file, its whole lines
// scanned, or a line longer than the buffer followed.
static ReadOn reader_block(FileReader *r, bool at_end) {
    if (at_end) return reader_last_block(r);
    if (reader_cancelled(r)) return reader_fail(r, FILE_CANCELLED);
    const u8 *lf = nullptr;
    for (u64 i = r->held; i > 0; i--)
        if (r->data[i - 1] == '\n') {
            lf = r->data + i - 1;
            break;
        }
    if (lf) return reader_whole_lines(r, lf);
    // A part's read may end short of a block inside a line: more is read
    // before the line counts as longer than the buffer.
    return r->held < READ_BLOCK ? READ_ON : reader_long_line(r);
}

static ReadOn reader_next_block(FileReader *r) {
    bool at_end;
    u64 got;
    if (!reader_read(r, &at_end, &got) || !reader_within_limit(r, at_end)) return READ_DONE;
    return reader_block(r, at_end);
}

// ---- UTF-16 ----------------------------------------------------------------

// Decodes size bytes of UTF-16 code units at data (whole lines, or the
// file's last bytes) and scans the text, numbering on past it unless last.
static bool reader_utf16_lines(FileReader *r, u64 size, bool big_endian, bool last) {
    TextView view;
    if (!text_view_of_utf16_block(r->data, size, big_endian, r->scan.offset, &r->buffer->decoded, &view)) {
        r->outcome = FILE_UNREADABLE;
        return false;
    }
    r->scan.view = &view;
    scan_file_block(&r->scan, view.data, view.size);
    r->scan.view = nullptr;
    if (!last) r->scan.line += block_line_feeds(&r->scan, view.data, view.size);
    scan_hand_on(&r->scan);
    if (r->scan.stopped) {
        r->outcome = FILE_CANCELLED;
        return false;
    }
    return reader_pattern_goes_on(r);
}

// A UTF-16 line longer than the buffer, followed block by block as a plain
// one is (reader_long_line), on its decoded text: each round decodes the
// code units held, and keeps for the next the units of the last text bytes
// a match could start in (and HIT_TEXT_CONTEXT more), so they are decoded
// again with the next block. The text offsets are the line's own, from 0;
// the match's file offset is mapped in the round that finds it.
static ReadOn reader_utf16_long_line(FileReader *r, bool big_endian) {
    const SearchRequest *request = r->request;
    u64 keep = (r->scan.pattern ? (u64)PATTERN_LONG_LINE_KEEP : request->query.len - 1) + HIT_TEXT_CONTEXT;
    LongLine l{};
    l.line = r->scan.line;
    l.leading = true;
    u64 match_offset = 0;
    u64 at = 0;     // the line's text offset of the decoded text's first byte
    u64 fresh = 0;  // decoded bytes at the start that an earlier round took
    bool at_end = false;
    for (;;) {
        // The line ends at a line feed unit among the units held, or at the
        // file's end; until then a unit the block cut waits for the next.
        u64 line_end = FILE_PART_END;
        for (u64 i = 0; i + 1 < r->held; i += 2)
            if (r->data[i + (big_endian ? 1 : 0)] == '\n' && r->data[i + (big_endian ? 0 : 1)] == 0) {
                line_end = i;
                break;
            }
        u64 n = line_end != FILE_PART_END ? line_end
                : at_end                  ? r->held
                                          : utf16_whole_code_points(r->data, r->held, big_endian);
        TextView view;
        if (!text_view_of_utf16_block(r->data, n, big_endian, r->scan.offset, &r->buffer->decoded, &view))
            return reader_fail(r, FILE_UNREADABLE);
        u8 *text = r->buffer->decoded.data;
        long_line_take(&l, text + fresh, view.size - fresh);
        bool found = l.found;
        long_line_search(&l, &r->scan, text, view.size, at, line_end == FILE_PART_END && !at_end);
        if (l.found && !found) match_offset = text_view_file_offset(&view, l.match - at);
        if (line_end != FILE_PART_END || at_end) {
            u64 max = r->scan.max_hits;
            u64 before = r->scan.hits->count;
            if (!max || r->scan.handed < max) long_line_finish(&l, r->scan.hits, max ? max - r->scan.handed : 0);
            if (r->scan.hits->count > before) r->scan.hits->items[before].byte_offset = match_offset;
            if (at_end && line_end == FILE_PART_END) return READ_DONE;
            u64 next = line_end + 2;
            r->scan.offset += next;
            r->scan.line = l.line + 1;
            r->data = keep_tail(r->buffer, r->data + next, r->held - next);
            r->held -= next;
            scan_hand_on(&r->scan);
            if (r->scan.stopped) return reader_fail(r, FILE_CANCELLED);
            return READ_ON;
        }
        if (reader_cancelled(r)) return reader_fail(r, FILE_CANCELLED);
        // The last units stay, enough of them for keep text bytes (a unit
        // gives at least one), from a code point's start: past a low
        // surrogate, which ends a pair or stands alone.
        u64 from = n > 2 * keep + 4 ? (n - 2 * keep - 4) & ~(u64)1 : 0;
        u32 unit = big_endian ? (u32)r->data[from] << 8 | r->data[from + 1] : (u32)r->data[from + 1] << 8 | r->data[from];
        if (from && unit >= 0xDC00 && unit < 0xE000) from += 2;
        fresh = utf16_decoded_length(r->data + from, n - from, big_endian);
        at += view.size - fresh;
        r->scan.offset += from;
        r->data = keep_tail(r->buffer, r->data + from, r->held - from);
        r->held -= from;
        if (!read_buffer_room(r->buffer, READ_ALIGN + r->held + READ_BLOCK + FILE_PADDING))
            return reader_fail(r, FILE_UNREADABLE);
        i64 got = os_file_read(&r->file, r->data + r->held, READ_BLOCK);
        if (got < 0) return reader_fail(r, FILE_UNREADABLE);
        r->total += (u64)got;
        r->held += (u64)got;
        at_end = (u64)got < READ_BLOCK;
        if (request->max_file_size && r->total > request->max_file_size) return reader_fail(r, FILE_TOO_LARGE);
    }
}

// A UTF-16 file, read in blocks as a plain one is: each block's whole lines
// (up to its last line feed unit) are decoded and scanned, and the rest,
// with any pair or unit the block cut, starts the next. Its line feeds are
// two bytes, so a CR LF is never split from its line. A line that fills
// half a block is followed on its own (reader_utf16_long_line).
static ReadOn reader_utf16(FileReader *r, bool at_end, bool big_endian) {
    // The mark is no part of the first line.
    r->data = keep_tail(r->buffer, r->data + 2, r->held - 2);
    r->held -= 2;
    r->scan.offset = 2;
    r->scan.hand_on_in_block = true;
    for (;;) {
        if (at_end) {
            reader_utf16_lines(r, r->held, big_endian, true);
            return READ_DONE;
        }
        if (reader_cancelled(r)) return reader_fail(r, FILE_CANCELLED);
        u64 piece = utf16_whole_lines(r->data, r->held, big_endian);
        if (piece) {
            if (!reader_utf16_lines(r, piece, big_endian, false)) return READ_DONE;
            r->scan.offset += piece;
            r->data = keep_tail(r->buffer, r->data + piece, r->held - piece);
            r->held -= piece;
        } else if (r->held >= READ_BLOCK / 2) {
            if (reader_utf16_long_line(r, big_endian) == READ_DONE) return READ_DONE;
            continue;
        }
        u64 at = (u64)(r->data - r->buffer->base);
        if (!read_buffer_room(r->buffer, at + r->held + READ_BLOCK + FILE_PADDING))
            return reader_fail(r, FILE_UNREADABLE);
        u64 got;
        if (!reader_read(r, &at_end, &got) || !reader_within_limit(r, at_end)) return READ_DONE;
    }
}

// ---- First block -----------------------------------------------------------

// The file's first block decides how it is read (first_block_of): decoded
// whole as UTF-16, as plain bytes after a UTF-8 mark, or as plain bytes;
// shown as binary or not; and, once it proves longer than a block and is
// plain, whether its later parts go to other workers.
static ReadOn reader_first_block(FileReader *r, u64 opened) {
    bool at_end;
    u64 got;
    if (!reader_read(r, &at_end, &got)) return READ_DONE;
    if (r->part) {
        r->part->first_read_us = os_ticks_to_us(os_now_ticks() - opened);
        r->part->first_read_bytes = got;
    }
    if (!reader_within_limit(r, at_end)) return READ_DONE;
    FirstBlock first = first_block_of(r->data, r->held, r->request->binary_files);
    if (first.encoding == TEXT_UTF16_LE || first.encoding == TEXT_UTF16_BE)
        return reader_utf16(r, at_end, first.encoding == TEXT_UTF16_BE);
    if (first.mark_len) {
        // The mark is no part of the first line.
        r->data = keep_tail(r->buffer, r->data + first.mark_len, r->held - first.mark_len);
        r->held -= first.mark_len;
        r->scan.offset = first.mark_len;
    }
    r->binary = first.binary;
    if (!at_end && !r->binary && r->part && r->part->split) r->stop = r->part->split(r->part->context, r->size);
    if (first.has_nul && r->stop == FILE_PART_END) r->lines = LINES_WAITING;
    if (r->binary && r->request->binary_files == BINARY_SKIP) return READ_DONE;
    if (r->binary) r->scan.max_hits = 1;
    return reader_block(r, at_end);
}

// A later part's first line starts after the first line feed at or after
// the byte before its start; with none before stop - 1 the part has no line
// of its own. What was read from that line on stays held.
static ReadOn reader_part_start(FileReader *r) {
    const FilePart *part = r->part;
    ReadBuffer *b = r->buffer;
    r->sized = true;
    r->stop = part->stop;
    u64 at = part->start - 1;
    if (!os_file_seek(&r->file, at)) return reader_fail(r, FILE_UNREADABLE);
    for (;;) {
        u64 want = READ_BLOCK;
        if (part->stop != FILE_PART_END && want > part->stop - at + PART_OVERREAD) want = part->stop - at + PART_OVERREAD;
        i64 got = os_file_read(&r->file, b->base, want);
        if (got < 0) return reader_fail(r, FILE_UNREADABLE);
        u64 look = (u64)got;
        if (part->stop != FILE_PART_END && look > part->stop - 1 - at) look = part->stop - 1 - at;
        const u8 *lf = (const u8 *)memchr(b->base, '\n', look);
        if (lf) {
            u64 from = (u64)(lf - b->base) + 1;
            r->held = (u64)got - from;
            r->data = keep_tail(b, b->base + from, r->held);
            r->total = at + (u64)got;
            r->scan.offset = at + from;
            return READ_ON;
        }
        at += (u64)got;
        r->total = at;
        if ((u64)got < want || (part->stop != FILE_PART_END && at >= part->stop - 1)) break;
        if (reader_cancelled(r)) return reader_fail(r, FILE_CANCELLED);
    }
    r->scan.offset = FILE_PART_END;
    return READ_DONE;
}

// ---- Opening ---------------------------------------------------------------

// Files read by path from one folder before the folder is held: a folder
// of two or three files does not repay its own open (measured on a source
// tree of 78,000 files, one worker: 3-11 % less time than holding it from
// the second file on).
enum : u32 { FOLDER_HOLD_AFTER = 3 };

// Opens the file at path, by its name in its folder when the folder is held
// (ReadBuffer::folder). The folder is the same either way: its path text is.
static bool reader_open(ReadBuffer *b, Str path, OsFile *file) {
    u64 name_at = path.len;
    while (name_at && path.data[name_at - 1] != '/') name_at--;
    if (!b->hold_folders || name_at == 0 || name_at == path.len) return os_file_open_read(path, file);
    if (b->folder_len != name_at || memcmp(b->folder_path, path.data, name_at) != 0) {
        read_buffer_forget_folder(b);
        if (heap_grow((void **)&b->folder_path, &b->folder_cap, name_at, 1, 256)) {
            memcpy(b->folder_path, path.data, name_at);
            b->folder_len = name_at;
        }
        return os_file_open_read(path, file);
    }
    if (++b->folder_run == FOLDER_HOLD_AFTER) os_folder_open(Str{name_at, path.data}, &b->folder);
    if (!b->folder.handle) return os_file_open_read(path, file);
    return os_file_open_read_in(&b->folder, path, name_at, file);
}

FileOutcome search_one_file(ReadBuffer *buffer, Str path, u64 listed_size, const SearchRequest *request,
                            const Pattern *pattern, HitList *hits, FilePart *part) {
    u64 limit = request->max_file_size;
    if (limit && listed_size != FILE_SIZE_UNKNOWN && listed_size > limit) return FILE_TOO_LARGE;
    if (!read_buffer_room(buffer, READ_BLOCK + (u64)FILE_PADDING)) return FILE_UNREADABLE;
    u64 opened = os_now_ticks();
    FileReader r{};
    if (!reader_open(buffer, path, &r.file)) return FILE_UNREADABLE;
    r.request = request;
    r.buffer = buffer;
    r.part = part;
    // One hit past the limit is kept, so the engine can tell a file that
    // passes the limit from one that ends exactly at it.
    r.scan = FileScan{request->query, request->case_sensitive, request->max_hits ? request->max_hits + 1 : 0, 0, 1, hits};
    r.scan.whole_word = request->whole_word;
    if (part) {
        r.scan.hand_on = part->hand_on;
        r.scan.hand_on_context = part->hand_on_context;
        r.scan.hand_on_bytes = part->hand_on_bytes;
    }
    if (pattern) {
        if (!buffer->pattern_worker) buffer->pattern_worker = pattern_worker_new();
        if (!buffer->pattern_worker) {
            os_file_close(&r.file);
            return FILE_UNREADABLE;
        }
        r.scan.pattern = pattern;
        r.scan.pattern_worker = buffer->pattern_worker;
        pattern_worker_start_file(buffer->pattern_worker, request->cancel);
    }
    r.data = buffer->base;
    r.stop = FILE_PART_END;
    r.lines = LINES_COUNTED;
    r.outcome = FILE_SEARCHED;
    ReadOn on = part && part->start ? reader_part_start(&r) : reader_first_block(&r, opened);
    while (on == READ_ON) on = reader_next_block(&r);
    os_file_close(&r.file);
    if (r.outcome != FILE_SEARCHED) hit_list_free(hits);
    else if (r.binary) make_binary_summary(hits);
    if (part) part->lines = r.scan.line - 1;
    return r.outcome;
}
