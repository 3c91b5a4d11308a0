#include "ui/result_rows.h"

#include "config/settings.h"
#include "core/path_text.h"
#include "render/text_draw.h"
#include "search/scan.h"  // the mark of a windowed hit text
#include "ui/search_request.h"
#include "ui/style.h"
#include "ui/ui_state.h"

i64 row_text_at(FrameLayout *l, i64 x, i64 row_top, u32 colour, Str text) {
    return draw_text_line(l->buffer, x, (i32)(row_top + ui->text_y_offset_px), ui->font_size_px, ui->line_height_px, colour, text).width;
}

i64 row_text_width(Str text) { return draw_text_line(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, text).width; }

static Str sub(Str s, u64 lo, u64 hi) { return Str{hi - lo, s.data + lo}; }

// ---- Matches ----------------------------------------------------------------

// Enough for a one-letter query across a wide screen.
static const i64 MATCHES_PER_ROW = 256;

u64 hit_text_view_start(Str text, MatchSpan first, i64 avail, i64 lead) {
    if (first.hi > text.len || first.lo > first.hi) return 0;
    if (row_text_width(sub(text, 0, first.hi)) <= avail) return 0;
    u64 start = first.lo;
    while (start > 0) {
        u64 s = start - 1;
        // Back over continuation bytes: a view never starts inside a code point.
        while (s > 0 && ((u8)text.data[s] & 0xC0) == 0x80) s--;
        if (row_text_width(sub(text, s, first.lo)) > lead) break;
        start = s;
    }
    return start;
}

i64 hit_text_matches(Str text, MatchSpan *out, i64 max) {
    SearchOrder order = search_order_of_ui();
    match_rule_for(&ui->highlight, &order.search);
    return match_rule_find(&ui->highlight, text, out, max);
}

i64 span_highlight_rects(Str text, const MatchSpan *spans, i64 found, i64 x, i64 row_top, i64 row_h, i64 right,
                         i64 pad, Rect *out, i64 max) {
    if (found > max) found = max;
    // Widths are summed piece by piece, so the text is measured once.
    i64 pen = x;
    u64 at = 0;
    i64 n = 0;
    for (i64 k = 0; k < found; k++) {
        pen += row_text_width(sub(text, at, spans[k].lo));
        if (pen >= right) break;
        i64 w = row_text_width(sub(text, spans[k].lo, spans[k].hi));
        out[n++] = Rect{pen - pad, row_top, w + 2 * pad, row_h};
        pen += w;
        at = spans[k].hi;
    }
    return n;
}

// ---- Line numbers -----------------------------------------------------------

static i32 digits_of(i32 v) {
    i32 d = 1;
    for (u32 u = v < 0 ? 0 : (u32)v; u >= 10; u /= 10) d++;
    return d;
}

i32 group_line_digits(const DynArray *hits, i64 index) {
    if (index < 0 || index >= hits->count) return 1;
    const SearchHit *h = (const SearchHit *)hits->items;
    i32 file = h[index].file;
    // Files follow one another in the store in the order they were
    // registered, so their indices only grow: the group ends where the next
    // file's records begin, found by halving. Within a group the lines grow,
    // so its last record has the widest number.
    i64 lo = index, hi = hits->count;  // h[lo].file == file; h[hi] is past the group
    while (hi - lo > 1) {
        i64 mid = lo + (hi - lo) / 2;
        if (h[mid].file <= file) lo = mid;
        else hi = mid;
    }
    i32 widest = h[lo].line > h[index].line ? h[lo].line : h[index].line;
    return digits_of(widest);
}

static i32 digits_for_hit(const SearchHit *hit) {
    const SearchHit *first = (const SearchHit *)hit_store.items;
    if (!first || hit < first || hit >= first + hit_store.count) return digits_of(hit->line);
    return group_line_digits(&hit_store, hit - first);
}

// ":<line> " in a caller's buffer of at least 16 bytes; with zeros for digits
// when line is negative (the widest prefix of a given digit count).
static Str line_prefix(char *buf, i32 line, i32 zeros) {
    char digits[12];
    u32 n = 0;
    if (zeros > 0) {
        while (n < (u32)zeros && n < 11) digits[n++] = '0';
    } else {
        u32 v = line < 0 ? 0 : (u32)line;
        do {
            digits[n++] = (char)('0' + v % 10);
            v /= 10;
        } while (v);
    }
    u64 len = 0;
    buf[len++] = ':';
    while (n) buf[len++] = digits[--n];
    buf[len++] = ' ';
    return Str{len, buf};
}

// ---- Rows -------------------------------------------------------------------

void draw_header_row(FrameLayout *l, const ListGeometry *, i64 y, const SearchFile *file, Str path_text) {
    i64 w = row_text_at(l, l->px.list_margin, y, ui_colour(COL_HEADER_NAME), file->name);
    Str folder = path_shown(&frame_arena, header_folder_text(file->folder, path_text, ui->settings.show_full_paths));
    row_text_at(l, l->px.list_margin + ui->font_size_px / 2 + w, y, ui_colour(COL_HEADER_FOLDER), folder);
}

void draw_hit_row(FrameLayout *l, const ListGeometry *g, i64 y, const SearchHit *hit, bool hovered) {
    const UiLengths &px = l->px;
    char prefix[16], widest[16];
    // The prefix is right-aligned to the group's widest one, so the texts
    // of a file's hits start in one column.
    Str own = line_prefix(prefix, hit->line, 0);
    i64 column_w = row_text_width(line_prefix(widest, 0, digits_for_hit(hit)));
    i64 x0 = px.list_margin + px.hit_indent;
    i64 own_w = row_text_width(own);
    row_text_at(l, x0 + (column_w > own_w ? column_w - own_w : 0), y, ui_colour(COL_LINE_NUMBER), own);
    i64 x = x0 + (column_w > own_w ? column_w : own_w);

    i64 right = l->window->client_width - g->reserve;
    Str text = hit->text;
    // The search keeps a window of a long line from shortly before its
    // match, marked at its start; it is drawn as the row's own cut is.
    bool cut = text.len >= HIT_TEXT_CUT_MARK_LEN && memcmp(text.data, HIT_TEXT_CUT_MARK, HIT_TEXT_CUT_MARK_LEN) == 0;
    if (cut) text = sub(text, HIT_TEXT_CUT_MARK_LEN, text.len);
    MatchSpan spans[MATCHES_PER_ROW];
    i64 found = hit_text_matches(text, spans, MATCHES_PER_ROW);
    u64 start = 0;
    if (found) {
        i64 lead = px.cut_lead < (right - x) / 3 ? px.cut_lead : (right - x) / 3;
        start = hit_text_view_start(text, spans[0], right - x - px.list_margin, lead);
    }
    if (cut || start > 0) {
        x += row_text_at(l, x, y, ui_colour(COL_CUT_MARK), STR_LIT("..."));
        text = sub(text, start, text.len);
    }
    if (found) {
        // The spans move with the view; those it starts after are gone.
        i64 first = 0;
        while (first < found && spans[first].lo < start) first++;
        for (i64 k = first; k < found; k++) spans[k] = MatchSpan{spans[k].lo - start, spans[k].hi - start};
        Rect rects[MATCHES_PER_ROW];
        i64 n = span_highlight_rects(text, spans + first, found - first, x, y, ui->line_height_px, right,
                                     px.match_pad_x, rects, MATCHES_PER_ROW);
        for (i64 k = 0; k < n; k++) fill_rect(l->buffer, l->clip, rects[k], ui_colour(COL_MATCH_BG));
    }
    row_text_at(l, x, y, ui_colour(hovered ? COL_HOVERED : COL_HIT_TEXT), text);
}
