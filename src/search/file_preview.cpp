#include "search/file_preview.h"

#include "core/utf8.h"
#include "platform/os.h"

void preview_text_free(PreviewText *p) {
    os_free(p->lines.items);
    os_free(p->raw);
    decode_buffer_free(&p->decoded);
    *p = PreviewText{};
    p->anchor = -1;
}

static bool raw_room(PreviewText *p, u64 n) {
    u64 need = n + FILE_PADDING;
    if (need <= p->raw_cap) return true;
    u8 *m = (u8 *)os_realloc(p->raw, need);
    if (!m) return false;
    p->raw = m;
    p->raw_cap = need;
    return true;
}

// Reads [at, at + n) whole unless the file ends first; the count read, -1 on failure.
static i64 read_range(OsFile *file, u64 at, u8 *into, u64 n) {
    u64 got = 0;
    while (got < n) {
        i64 r = os_file_read_at(file, at + got, into + got, n - got);
        if (r < 0) return -1;
        if (r == 0) break;
        got += (u64)r;
    }
    return (i64)got;
}

namespace {
struct FileFacts {
    OsFile *file;
    u64 size;
    TextEncoding encoding;
    u64 text_start;  // after the mark
    u64 unit;        // 2 for UTF-16, else 1
};
}  // namespace

static bool is_lf(const FileFacts &f, const u8 *p) {
    if (f.unit == 1) return *p == '\n';
    return f.encoding == TEXT_UTF16_BE ? (p[0] == 0 && p[1] == '\n') : (p[0] == '\n' && p[1] == 0);
}

// Offsets relative to the text's start stay whole units.
static u64 unit_floor(const FileFacts &f, u64 off) {
    if (off < f.text_start) return f.text_start;
    return off - ((off - f.text_start) % f.unit);
}

// The lines of the window around anchor_off (whose line is anchor_line, 0
// unknown). False when memory ran out.
static bool read_window(const FileFacts &f, u64 anchor_off, u64 anchor_line, u64 budget, PreviewText *p) {
    p->lines.count = 0;
    p->anchor = -1;
    p->anchor_at = 0;
    if (budget < 64) budget = 64;
    if (anchor_off > f.size) anchor_off = f.size;
    anchor_off = unit_floor(f, anchor_off);
    u64 half = budget / 2;
    u64 lo = anchor_off > f.text_start + half ? anchor_off - half : f.text_start;
    u64 hi = f.size - lo > budget ? lo + budget : f.size;
    // Near the end the window reaches back further, so it holds as much.
    if (hi - lo < budget) lo = hi - f.text_start > budget ? hi - budget : f.text_start;
    lo = unit_floor(f, lo);
    if (hi < f.size) hi = unit_floor(f, hi);
    // One unit more before the window tells whether its first line is whole.
    u64 pre = lo > f.text_start ? f.unit : 0;
    u64 want = hi - lo + pre;
    if (!raw_room(p, want)) return false;
    i64 got = read_range(f.file, lo - pre, p->raw, want);
    if (got < 0) got = 0;
    if ((u64)got < pre) pre = (u64)got;
    hi = lo - pre + (u64)got > lo ? lo - pre + (u64)got : lo;
    bool file_end = hi >= f.size || (u64)got < want;
    memset(p->raw + got, 0, FILE_PADDING);
    const u8 *raw = p->raw + pre;
    u64 n = hi - lo;
    bool first_whole = lo == f.text_start || (pre && is_lf(f, p->raw));
    p->at_start = lo == f.text_start;
    p->at_end = file_end;

    // The text the lines point into: the bytes themselves, or UTF-16 decoded.
    // A decoded text holds one line feed for each line feed unit, in order,
    // so the two are cut in step.
    u64 text_len = n;
    if (f.unit == 2) {
        if (!decode_utf16(raw, n, f.encoding == TEXT_UTF16_BE, &p->decoded)) return false;
        p->text = p->decoded.data;
        text_len = p->decoded.size;
    } else {
        p->text = raw;
    }

    u64 rs = 0, ts = 0;
    while (rs < n) {
        u64 re = rs;
        while (re + f.unit <= n && !is_lf(f, raw + re)) re += f.unit;
        bool has_lf = re + f.unit <= n;
        if (!has_lf) re = n;
        const u8 *lf = (const u8 *)memchr(p->text + ts, '\n', text_len - ts);
        u64 te = has_lf && lf ? (u64)(lf - p->text) : text_len;
        PreviewLine line{};
        line.file_offset = lo + rs;
        line.text_at = ts;
        line.text_len = te - ts;
        if (line.text_len && p->text[te - 1] == '\r') line.text_len--;
        line.cut_before = rs == 0 && !first_whole;
        line.cut_after = !has_lf && !file_end;
        u64 next = has_lf ? re + f.unit : n;
        bool holds_anchor = anchor_off >= lo + rs && (anchor_off < lo + next || (!has_lf && anchor_off <= lo + n));
        // A line the window cut shows only when it is the anchor's.
        if ((line.cut_before || line.cut_after) && !holds_anchor) {
            rs = next;
            ts = te + (has_lf ? 1 : 0);
            continue;
        }
        if (holds_anchor) {
            p->anchor = p->lines.count;
            u64 into = anchor_off - (lo + rs);
            p->anchor_at = f.unit == 1 ? into : utf16_decoded_length(raw + rs, into, f.encoding == TEXT_UTF16_BE);
            if (p->anchor_at > line.text_len) p->anchor_at = line.text_len;
        }
        if (!array_push(&p->lines, sizeof(PreviewLine), &line)) return false;
        rs = next;
        ts = te + (has_lf ? 1 : 0);
    }
    // An empty file, or one ending with a line feed at the anchor: an empty
    // last line stands for the spot.
    if (p->anchor < 0 && file_end && anchor_off >= lo + rs) {
        PreviewLine line{0, lo + n, text_len, 0, false, false};
        p->anchor = p->lines.count;
        if (!array_push(&p->lines, sizeof(PreviewLine), &line)) return false;
    }
    // Numbers count from the anchor's; they stop meaning anything when they
    // would go below 1 (the file changed above the anchor).
    bool numbered = anchor_line > 0 && p->anchor >= 0 && anchor_line > (u64)p->anchor;
    for (i64 i = 0; i < p->lines.count; i++) {
        PreviewLine *l = (PreviewLine *)array_at(&p->lines, sizeof(PreviewLine), i);
        l->number = numbered ? anchor_line - (u64)p->anchor + (u64)i : 0;
    }
    return true;
}

// The start of line `line` (1-based), counted from the file's start, into
// *start with its number in *number: the last line when the file has fewer.
// False when the count would read past PREVIEW_RECOUNT_MAX.
static bool find_line_start(const FileFacts &f, u64 line, u64 budget, PreviewText *p, u64 *start, u64 *number) {
    u64 block = budget - budget % 2;
    if (block < 4096) block = 4096;
    if (!raw_room(p, block)) return false;
    u64 at = f.text_start, seen = 1, last_start = f.text_start;
    while (at < f.size) {
        if (at - f.text_start > PREVIEW_RECOUNT_MAX) return false;
        i64 got = read_range(f.file, at, p->raw, block);
        if (got <= 0) break;
        u64 g = (u64)got - (u64)got % f.unit;
        if (g == 0) break;
        for (u64 i = 0; i + f.unit <= g; i += f.unit) {
            if (!is_lf(f, p->raw + i)) continue;
            if (at + i + f.unit >= f.size) continue;  // a last line feed starts no line
            seen++;
            last_start = at + i + f.unit;
            if (seen == line) {
                *start = last_start;
                *number = seen;
                return true;
            }
        }
        at += g;
    }
    *start = last_start;
    *number = seen;
    return line >= 1;
}

bool preview_read(Str path, PreviewSpot spot, const PreviewOptions &o, PreviewText *p) {
    p->lines.count = 0;
    p->anchor = -1;
    p->anchor_at = 0;
    p->changed = false;
    p->at_start = p->at_end = false;
    p->binary_offset = 0;
    p->file_size = 0;
    p->encoding = TEXT_BYTES;
    OsFile file;
    if (!os_file_open_read(path, &file)) {
        p->status = os_path_exists(path) ? PREVIEW_UNREADABLE : PREVIEW_GONE;
        return true;
    }
    FileFacts f{&file, 0, TEXT_BYTES, 0, 1};
    if (!os_file_size(&file, &f.size)) {
        os_file_close(&file);
        p->status = PREVIEW_UNREADABLE;
        return true;
    }
    p->file_size = f.size;
    u8 head[BINARY_CHECK_BYTES + 3];
    i64 head_len = read_range(&file, 0, head, sizeof(head));
    if (head_len < 0) {
        os_file_close(&file);
        p->status = PREVIEW_UNREADABLE;
        return true;
    }
    f.encoding = text_encoding_of(head, (u64)head_len);
    f.text_start = f.encoding == TEXT_UTF8_BOM ? 3 : f.encoding == TEXT_BYTES ? 0 : 2;
    f.unit = f.encoding == TEXT_UTF16_LE || f.encoding == TEXT_UTF16_BE ? 2 : 1;
    p->encoding = f.encoding;
    bool binary = f.unit == 1 && text_is_binary(head + f.text_start, (u64)head_len - f.text_start);
    if (binary && !o.binary_as_text) {
        p->status = PREVIEW_BINARY;
        p->binary_offset = spot.offset;
        os_file_close(&file);
        return true;
    }
    p->status = PREVIEW_TEXT;
    bool ok = read_window(f, spot.offset, spot.line, o.budget, p);
    bool holds = ok && p->anchor >= 0 && spot.offset <= f.size && spot.offset >= f.text_start;
    if (holds) {
        const PreviewLine *l = preview_line(p, p->anchor);
        if (spot.column > 0 && !l->cut_before && p->anchor_at + 1 != spot.column) holds = false;
        // With the file's start in the window the anchor's number is known.
        if (p->at_start && spot.line > 0 && spot.line != (u64)p->anchor + 1) holds = false;
        if (holds && o.holds_match && !o.holds_match(o.context, preview_line_text(p, l), p->anchor_at)) holds = false;
    }
    if (ok && !holds) {
        // The file changed: its current text around the hit's line, found
        // by counting from the start, or, when that is too far, around the
        // old offset without numbers.
        p->changed = true;
        u64 start = 0, number = 0;
        if (spot.line > 0 && find_line_start(f, spot.line, o.budget, p, &start, &number))
            ok = read_window(f, start, number, o.budget, p);
        else
            ok = read_window(f, spot.offset, 0, o.budget, p);
    }
    os_file_close(&file);
    if (!ok) {
        p->lines.count = 0;
        p->anchor = -1;
        p->status = PREVIEW_UNREADABLE;
    }
    return ok;
}

// ---- The shown form --------------------------------------------------------

static u64 tab_stop(u64 col, u32 tab_width) {
    u64 w = tab_width ? tab_width : 1;
    return (col / w + 1) * w;
}

u64 preview_column_of(Str text, u64 at, u32 tab_width) {
    const u8 *t = (const u8 *)text.data;
    u64 col = 0;
    for (u64 i = 0; i < text.len && i < at;) {
        if (t[i] == '\t') {
            col = tab_stop(col, tab_width);
            i++;
            continue;
        }
        i += utf8_decode(t + i, text.len - i).len;
        col++;
    }
    return col;
}

u64 preview_byte_at_column(Str text, u64 want, u32 tab_width) {
    const u8 *t = (const u8 *)text.data;
    u64 col = 0;
    for (u64 i = 0; i < text.len;) {
        u64 next = t[i] == '\t' ? tab_stop(col, tab_width) : col + 1;
        if (want < next) return i;
        col = next;
        i += t[i] == '\t' ? 1 : utf8_decode(t + i, text.len - i).len;
    }
    return text.len;
}

u64 preview_shown_text(Str text, u32 tab_width, u64 skip, u64 max_cols, char *out, u64 cap, const u64 *marks,
                       u64 *shown_marks, u64 n) {
    const u8 *t = (const u8 *)text.data;
    u64 col = 0, len = 0, k = 0;
    u64 end_col = skip + max_cols;
    u64 i = 0;
    for (; i < text.len && col < end_col;) {
        while (k < n && marks[k] <= i) shown_marks[k++] = len;
        if (t[i] == '\t') {
            u64 next = tab_stop(col, tab_width);
            for (u64 c = col; c < next && c < end_col; c++)
                if (c >= skip && len < cap) out[len++] = ' ';
            col = next;
            i++;
            continue;
        }
        u64 step = utf8_decode(t + i, text.len - i).len;
        if (col >= skip) {
            if (len + step > cap) break;
            memcpy(out + len, t + i, step);
            len += step;
        }
        col++;
        i += step;
    }
    while (k < n) shown_marks[k++] = len;
    return len;
}
