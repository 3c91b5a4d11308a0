#include "ui/match_rule.h"

#include "core/text.h"
#include "core/utf8.h"
#include "platform/os.h"
#include "search/pattern.h"
#include "search/word_chars.h"

void match_rule_free(MatchRule *r) {
    pattern_free(r->compiled);
    pattern_worker_free(r->worker);
    os_free(r->query.data);
    *r = MatchRule{};
}

static bool has_non_ascii(Str t) {
    for (u64 i = 0; i < t.len; i++)
        if ((u8)t.data[i] >= 0x80) return true;
    return false;
}

void match_rule_update(MatchRule *r, Str q, bool case_sensitive, bool pattern, bool whole_word) {
    if (r->made && r->case_sensitive == case_sensitive && r->pattern == pattern && r->whole_word == whole_word &&
        r->query.len == q.len && (!q.len || memcmp(r->query.data, q.data, q.len) == 0))
        return;
    pattern_free(r->compiled);
    r->compiled = nullptr;
    r->invalid = false;
    strbuf_set(&r->query, q);
    r->made = r->query.len == q.len;  // a copy that failed is made again next time
    r->case_sensitive = case_sensitive;
    r->pattern = pattern;
    r->whole_word = whole_word;
    if (!q.len) return;
    // The engine's choice: a pattern only with pattern characters; a
    // caseless literal beyond ASCII as a pattern of its exact text.
    bool as_pattern = pattern && text_has_pattern_chars(q);
    bool folded_literal = !as_pattern && !case_sensitive && has_non_ascii(q);
    if (!as_pattern && !folded_literal) return;
    char *escaped = nullptr;
    Str text = q;
    if (folded_literal) {
        escaped = (char *)os_alloc(2 * q.len);
        if (!escaped) return;
        text = Str{literal_as_pattern(q, escaped), escaped};
    }
    r->compiled = pattern_compile(text, case_sensitive, nullptr, whole_word);
    os_free(escaped);
    if (r->compiled && !r->worker) r->worker = pattern_worker_new();
    // A literal PCRE2 refuses is compared by its bytes, as the engine does.
    r->invalid = as_pattern && (!r->compiled || !r->worker);
    if (!r->worker) {
        pattern_free(r->compiled);
        r->compiled = nullptr;
    }
}

static i64 find_bytes(const MatchRule *r, Str text, MatchSpan *out, i64 max) {
    Str q = Str{r->query.len, r->query.data};
    if (q.len == 0 || q.len > text.len) return 0;
    i64 n = 0;
    const u8 *t = (const u8 *)text.data, *p = (const u8 *)q.data;
    for (u64 i = 0; i + q.len <= text.len && n < max;) {
        u64 k = 0;
        if (r->case_sensitive)
            while (k < q.len && t[i + k] == p[k]) k++;
        else
            while (k < q.len && ascii_fold(t[i + k]) == ascii_fold(p[k])) k++;
        if (k == q.len && (!r->whole_word || word_bounded(t, 0, text.len, i, q.len))) {
            out[n++] = MatchSpan{i, i + q.len};
            i += q.len;
        } else {
            i++;
        }
    }
    return n;
}

i64 match_rule_find(MatchRule *r, Str text, MatchSpan *out, i64 max) {
    if (r->invalid) return 0;
    if (!r->compiled) return find_bytes(r, text, out, max);
    i64 n = 0;
    const u8 *t = (const u8 *)text.data;
    for (u64 from = 0; from <= text.len && n < max;) {
        u64 pos, len;
        if (!pattern_find(r->compiled, r->worker, t, text.len, from, &pos, &len)) break;
        if (len) {
            out[n++] = MatchSpan{pos, pos + len};
            from = pos + len;
        } else {
            // An empty match shows nothing; the search goes on a character later.
            from = pos + (pos < text.len ? utf8_decode(t + pos, text.len - pos).len : 1);
        }
    }
    return n;
}
