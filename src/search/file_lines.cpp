#include "search/file_lines.h"

#include "core/utf8.h"
#include "platform/os.h"
#include "search/file_scan.h"
#include "search/text_decode.h"

namespace {
// Bytes read at a time: far more than the 8 KiB the binary test looks at.
enum : u64 { LINES_BLOCK = 64 << 10 };

// The read's place: the line the next text byte belongs to and, when it is
// wanted, what is kept of it.
struct LinesReader {
    const FileLinesRequest *request;
    FileLineFn fn;
    void *context;
    u64 line;
    u64 range;    // the first range that does not end before line
    bool wanted;  // line lies in that range
    bool done;    // past the last range, or fn asked to stop
    u64 taken;    // bytes of the line so far
    u64 from;     // the window's start in the line
    u32 stepped;  // continuation bytes stepped over at the window's start
    bool last_cr; // the line's last byte so far is a carriage return
    u8 *kept;     // the window, and a few bytes more to cut it at a code point
    u64 kept_len;
};
}  // namespace

// Room kept past the window: a code point the window's end splits, and one
// byte that tells a line that goes on.
enum : u64 { KEPT_EXTRA = 4 };

static void lines_enter(LinesReader *r) {
    const FileLinesRequest *q = r->request;
    while (r->range < q->range_count && q->ranges[r->range].last < r->line) r->range++;
    r->done = r->done || r->range == q->range_count;
    r->wanted = !r->done && q->ranges[r->range].first <= r->line;
    r->taken = 0;
    r->from = 0;
    r->stepped = 0;
    r->last_cr = false;
    r->kept_len = 0;
    if (r->wanted && r->line == q->focus_line && q->focus_column) {
        u64 at = q->focus_column - 1;
        if (at + q->window / 4 > q->window) r->from = at - q->window / 4;
    }
}

// Takes the next n bytes of a wanted line (no line feed among them).
static void lines_take(LinesReader *r, const u8 *p, u64 n) {
    if (!n) return;
    u64 pos = r->taken;
    r->taken += n;
    r->last_cr = p[n - 1] == '\r';
    if (pos + n <= r->from) return;
    if (pos < r->from) {
        p += r->from - pos;
        n -= r->from - pos;
    }
    // A window placed inside the line starts at a code point.
    while (!r->kept_len && n && r->from && (*p & 0xC0) == 0x80 && r->stepped < 3) {
        p++;
        n--;
        r->from++;
        r->stepped++;
    }
    u64 room = r->request->window + KEPT_EXTRA - r->kept_len;
    if (n > room) n = room;
    memcpy(r->kept + r->kept_len, p, n);
    r->kept_len += n;
}

// Hands on the wanted line just ended; ended_by_lf: a line feed ended it.
static void lines_deliver(LinesReader *r, bool ended_by_lf) {
    u64 end = r->taken;  // the line's end, without a CR before its LF
    u64 len = r->kept_len;
    if (ended_by_lf && r->last_cr) {
        end--;
        if (r->from + len > end) len = end > r->from ? end - r->from : 0;
    }
    u64 window = r->request->window;
    if (len > window) len = utf8_cut(r->kept, len, window);
    FileLine l{r->line, Str{len, (const char *)r->kept}, r->from, r->from + len < end};
    if (!r->fn(r->context, &l)) r->done = true;
}

// Walks text bytes of the file (its lines in order, cut anywhere).
static void lines_walk(LinesReader *r, const u8 *text, u64 n) {
    u64 p = 0;
    while (p < n && !r->done) {
        const u8 *lf = (const u8 *)memchr(text + p, '\n', n - p);
        u64 end = lf ? (u64)(lf - text) : n;
        if (r->wanted) lines_take(r, text + p, end - p);
        if (!lf) return;
        if (r->wanted) lines_deliver(r, true);
        r->line++;
        lines_enter(r);
        p = end + 1;
    }
}

// Reads the open file's text into the reader.
static FileLinesOutcome lines_read_file(LinesReader *r, OsFile *file, u8 *block, DecodeBuffer *decoded) {
    i64 got = os_file_read(file, block, LINES_BLOCK);
    if (got < 0) return FILE_LINES_UNREADABLE;
    bool at_end = (u64)got < LINES_BLOCK;
    FirstBlock first = first_block_of(block, (u64)got, r->request->binary_files);
    if (first.encoding == TEXT_UTF16_LE || first.encoding == TEXT_UTF16_BE) {
        // Decoded a block at a time; a pair or a byte the block cut waits
        // for the next.
        bool big_endian = first.encoding == TEXT_UTF16_BE;
        u64 held = (u64)got - 2;
        memmove(block, block + 2, held);
        for (;;) {
            u64 n = at_end ? held : utf16_whole_code_points(block, held, big_endian);
            if (!decode_utf16(block, n, big_endian, decoded)) return FILE_LINES_UNREADABLE;
            lines_walk(r, decoded->data, decoded->size);
            memmove(block, block + n, held - n);
            held -= n;
            if (at_end || r->done) break;
            got = os_file_read(file, block + held, LINES_BLOCK - held);
            if (got < 0) return FILE_LINES_UNREADABLE;
            at_end = (u64)got < LINES_BLOCK - held;
            held += (u64)got;
        }
    } else if (first.binary) {
        return FILE_LINES_BINARY;
    } else {
        u64 from = first.mark_len;
        const FileLinesRequest *q = r->request;
        if (q->start_line > 1 && q->start_offset > from) {
            r->line = q->start_line;
            lines_enter(r);
            from = q->start_offset;
            if (from > (u64)got) {
                if (at_end || !os_file_seek(file, from)) return FILE_LINES_READ;
                from = (u64)got;
            }
        }
        lines_walk(r, block + from, (u64)got - from);
        while (!at_end && !r->done) {
            got = os_file_read(file, block, LINES_BLOCK);
            if (got < 0) return FILE_LINES_UNREADABLE;
            at_end = (u64)got < LINES_BLOCK;
            lines_walk(r, block, (u64)got);
        }
    }
    // The last line, when no line feed ends it.
    if (r->wanted && !r->done && r->taken) lines_deliver(r, false);
    return FILE_LINES_READ;
}

FileLinesOutcome file_lines_read(const FileLinesRequest *request, FileLineFn fn, void *context) {
    if (!request->range_count) return FILE_LINES_READ;
    OsFile file;
    if (!os_file_open_read(request->path, &file)) return FILE_LINES_UNREADABLE;
    u8 *block = (u8 *)os_alloc(LINES_BLOCK);
    u8 *kept = (u8 *)os_alloc(request->window + KEPT_EXTRA);
    DecodeBuffer decoded{};
    FileLinesOutcome outcome = FILE_LINES_UNREADABLE;
    if (block && kept) {
        LinesReader r{request, fn, context, 1, 0, false, false, 0, 0, 0, false, kept, 0};
        lines_enter(&r);
        outcome = lines_read_file(&r, &file, block, &decoded);
    }
    os_file_close(&file);
    decode_buffer_free(&decoded);
    os_free(kept);
    os_free(block);
    return outcome;
}

bool file_line_start_before(Str path, u64 line_start, u64 line, u64 back, u64 *start_line, u64 *start) {
    *start_line = line;
    *start = line_start;
    if (!back || line <= 1) return true;
    if (!line_start) return false;  // a later line starts after a line feed
    OsFile file;
    if (!os_file_open_read(path, &file)) return false;
    u8 *block = (u8 *)os_alloc(LINES_BLOCK);
    bool ok = block != nullptr;
    u64 lo = 0, hi = 0;  // block holds the file's bytes [lo, hi)
    // The byte at p, read backwards a block at a time.
    auto byte_at = [&](u64 p, u8 *out) {
        if (p < lo || p >= hi) {
            hi = p + 1;
            lo = hi > LINES_BLOCK ? hi - LINES_BLOCK : 0;
            if (os_file_read_at(&file, lo, block, hi - lo) != (i64)(hi - lo)) return false;
        }
        *out = block[p - lo];
        return true;
    };
    u8 b = 0;
    // The line feed that ends the line above the known one.
    ok = ok && byte_at(line_start - 1, &b) && b == '\n';
    u64 at = line_start;
    while (ok && back && line > 1) {
        // The line above starts after the line feed before at - 1, or at 0.
        u64 p = at - 1;
        at = 0;
        while (p > 0) {
            if (!byte_at(--p, &b)) {
                ok = false;
                break;
            }
            if (b == '\n') {
                at = p + 1;
                break;
            }
        }
        line--;
        back--;
        // Line 1 starts at 0, and only line 1 does.
        if ((at == 0) != (line == 1)) ok = false;
    }
    os_file_close(&file);
    os_free(block);
    if (!ok) return false;
    *start_line = line;
    *start = at;
    return true;
}
