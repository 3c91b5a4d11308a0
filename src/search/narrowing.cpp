#include "search/narrowing.h"

#include "core/text.h"
#include "core/utf8.h"
#include "search/word_chars.h"

bool search_complete(const SearchSummary *s) {
    return !s->stopped_at_limit && !s->stopped_by_sink && !s->cancelled && !s->pattern_invalid && !s->glob_invalid;
}

// The same files are read, with the same rules.
static bool same_scope(const SearchRequest *a, const SearchRequest *b) {
    return !a->files_only && !b->files_only && str_equal(a->root, b->root) && str_equal(a->file_globs, b->file_globs) &&
           a->respect_ignore == b->respect_ignore && a->binary_files == b->binary_files &&
           a->max_file_size == b->max_file_size;
}

// A pattern without pattern characters is searched as a literal.
static bool is_pattern(const SearchRequest *r) {
    return r->query_kind == QUERY_PATTERN && text_has_pattern_chars(r->query);
}

static bool valid_utf8(Str t) {
    for (u64 i = 0; i < t.len;) {
        Utf8Char c = utf8_decode((const u8 *)t.data + i, t.len - i);
        if (!c.valid) return false;
        i += c.len;
    }
    return true;
}

static bool has_non_ascii(Str t) {
    for (u64 i = 0; i < t.len; i++)
        if ((u8)t.data[i] >= 0x80) return true;
    return false;
}

// An ASCII byte that is no word character: the same character in any text
// a query's match covers, whatever the case rule.
static bool ascii_boundary(u8 c) { return c < 0x80 && !is_word_char(c); }

bool search_narrows(const SearchRequest *earlier, const SearchRequest *later) {
    if (!same_scope(earlier, later) || is_pattern(earlier) || is_pattern(later)) return false;
    if (earlier->case_sensitive && !later->case_sensitive) return false;
    if (earlier->whole_word && !later->whole_word) return false;
    Str e = earlier->query, l = later->query;
    if (!e.len || e.len > l.len) return false;
    bool caseless = !earlier->case_sensitive;
    if (caseless && has_non_ascii(e) && !valid_utf8(e)) return false;
    for (u64 at = 0; at + e.len <= l.len; at++) {
        u64 k = 0;
        while (k < e.len) {
            u8 a = (u8)e.data[k], b = (u8)l.data[at + k];
            if (a != b && !(caseless && ascii_fold(a) == ascii_fold(b))) break;
            k++;
        }
        if (k < e.len) continue;
        if (!earlier->whole_word) return true;
        bool before = at == 0 || ascii_boundary((u8)l.data[at - 1]);
        bool after = at + e.len == l.len || ascii_boundary((u8)l.data[at + e.len]);
        if (before && after) return true;
    }
    return false;
}

bool search_same_answer(const SearchRequest *a, const SearchRequest *b) {
    return same_scope(a, b) && str_equal(a->query, b->query) && a->case_sensitive == b->case_sensitive &&
           is_pattern(a) == is_pattern(b) && a->whole_word == b->whole_word && a->max_hits == b->max_hits;
}
