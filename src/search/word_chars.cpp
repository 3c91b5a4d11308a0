#include "search/word_chars.h"

#include "core/text.h"
#include "core/utf8.h"
#include "search/scan.h"

namespace {
struct CodeRange {
    u32 lo, hi;
};
const CodeRange word_ranges[] = {
#include "search/word_chars_table.inc"
};
}  // namespace

bool is_word_char(u32 c) {
    if (c < 0x80) return (u8)((c | 0x20) - 'a') < 26 || (u8)(c - '0') < 10 || c == '_';
    u64 lo = 0, hi = sizeof(word_ranges) / sizeof(word_ranges[0]);
    while (lo < hi) {
        u64 mid = (lo + hi) / 2;
        if (c > word_ranges[mid].hi) lo = mid + 1;
        else if (c < word_ranges[mid].lo) hi = mid;
        else return true;
    }
    return false;
}

// The character that ends right before pos (not before start): a word
// character only when it is a valid sequence ending exactly there.
static bool word_char_before(const u8 *data, u64 start, u64 pos) {
    if (pos <= start) return false;
    u8 last = data[pos - 1];
    if (last < 0x80) return is_word_char(last);
    for (u64 back = 1; back <= 4 && back <= pos - start; back++) {
        u8 b = data[pos - back];
        if ((b & 0xC0) == 0x80) continue;
        Utf8Char c = utf8_decode(data + pos - back, back);
        return c.valid && c.len == back && is_word_char(c.code);
    }
    return false;
}

static bool word_char_at(const u8 *data, u64 pos, u64 end) {
    if (pos >= end) return false;
    Utf8Char c = utf8_decode(data + pos, end - pos);
    return c.valid && is_word_char(c.code);
}

bool word_bounded(const u8 *data, u64 start, u64 end, u64 pos, u64 len) {
    return !word_char_before(data, start, pos) && !word_char_at(data, pos + len, end);
}

bool next_literal(const u8 *data, u64 end, u64 from, Str query, bool case_sensitive, u64 *pos) {
    if (!query.len) return false;
    u8 first = (u8)query.data[0];
    for (u64 p = from; p + query.len <= end; p++) {
        if ((case_sensitive ? data[p] : ascii_fold(data[p])) != first) continue;
        if (query_matches_at(data, end, p, query, case_sensitive)) {
            *pos = p;
            return true;
        }
    }
    return false;
}

bool next_word_literal(const u8 *data, u64 start, u64 end, u64 from, Str query, bool case_sensitive, u64 *pos) {
    u64 p = from;
    while (next_literal(data, end, p, query, case_sensitive, &p)) {
        if (word_bounded(data, start, end, p, query.len)) {
            *pos = p;
            return true;
        }
        p++;
    }
    return false;
}
