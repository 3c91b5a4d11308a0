#include "search/scan.h"

#include "core/text.h"
#include "core/utf8.h"

static const u64 ONES = 0x0101010101010101ull;
static const u64 HIGHS = 0x8080808080808080ull;

// True when some byte of x is zero.
static inline bool has_zero_byte(u64 x) { return ((x - ONES) & ~x & HIGHS) != 0; }

static inline u64 load_word(const u8 *p) {
    u64 w;
    memcpy(&w, p, 8);  // unaligned; the program runs on little-endian machines
    return w;
}

bool query_matches_at(const u8 *data, u64 size, u64 p, Str query, bool case_sensitive) {
    if (query.len > size || p > size - query.len) return false;
    const u8 *q = (const u8 *)query.data;
    if (case_sensitive) return memcmp(data + p, q, query.len) == 0;
    for (u64 i = 0; i < query.len; i++)
        if (ascii_fold(data[p + i]) != q[i]) return false;
    return true;
}

void scan_word_loop(const u8 *data, u64 size, Str query, bool case_sensitive, MatchReport report) {
    u64 q_len = query.len;
    if (q_len == 0 || size < q_len) return;
    u64 last = size - q_len;  // the last start position that can match
    u8 b = (u8)query.data[0];
    u64 b_word = case_sensitive ? (u64)b * ONES : (u64)(b | 0x20) * ONES;
    u64 fold_mask = case_sensitive ? 0 : 0x2020202020202020ull;
    u8 b_low = (u8)(b | 0x20);
    u64 pos = 0, line = 1, line_start = 0;
    while (pos <= last) {
        u64 w = load_word(data + pos);
        if (has_zero_byte((w | fold_mask) ^ b_word)) {
            // A byte here may start a match: walk the word byte by byte.
            bool reported = false;
            for (u64 p = pos; p < pos + 8; p++) {
                u8 c = data[p];
                if (c == '\n') {
                    line++;
                    line_start = p + 1;
                } else if ((u8)(c | 0x20) == b_low && query_matches_at(data, size, p, query, case_sensitive)) {
                    const u8 *lf = (const u8 *)memchr(data + p, '\n', size - p);
                    u64 line_end = lf ? (u64)(lf - data) : size;
                    report.fn(report.context, data, LineMatch{p, line, line_start, line_end});
                    // Only the leftmost match of a line counts.
                    line++;
                    line_start = line_end + 1;
                    pos = line_end + 1;
                    reported = true;
                    break;
                }
            }
            if (!reported) pos += 8;
        } else if (has_zero_byte(w ^ (0x0A * ONES))) {
            for (u64 p = pos; p < pos + 8; p++) {
                if (data[p] == '\n') {
                    line++;
                    line_start = p + 1;
                }
            }
            pos += 8;
        } else {
            pos += 8;
        }
    }
}

HitTextSpan hit_text_span(const u8 *data, u64 start, u64 end, u64 match, u64 match_len) {
    while (end > start && is_whitespace(data[end - 1])) end--;
    while (start < end && is_whitespace(data[start])) start++;
    u64 cut = utf8_cut(data + start, end - start, HIT_TEXT_MAX);
    // A match running into the trimmed whitespace counts up to the text's end.
    u64 match_end = match + match_len < end ? match + match_len : end;
    if (match < start || match_end <= start + cut) return HitTextSpan{start, cut, false};
    u64 from = match - start > HIT_TEXT_CONTEXT ? match - HIT_TEXT_CONTEXT : start;
    while (from < match && (data[from] & 0xC0) == 0x80) from++;  // start at a code point
    return HitTextSpan{from, utf8_cut(data + from, end - from, HIT_TEXT_MAX - HIT_TEXT_CUT_MARK_LEN), true};
}
