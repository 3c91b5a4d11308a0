// How the result list finds what it highlights in a hit's text: the search's
// own rule for the current query and modes (a literal's bytes with ASCII
// folding, or PCRE2 for a pattern and for a caseless literal with letters
// beyond ASCII; whole words under W). Made once per change of the query or
// a mode and kept in UiState; interface thread only.
#pragma once

#include "core/buffers.h"

struct Pattern;
struct PatternWorker;

// One occurrence: bytes [lo, hi) of a text.
struct MatchSpan {
    u64 lo, hi;
};

struct MatchRule {
    bool made;
    StrBuf query;  // what the rule was made for, with the modes below
    bool case_sensitive, pattern, whole_word;
    Pattern *compiled;  // null: bytes compared (or an invalid pattern, when invalid)
    PatternWorker *worker;
    bool invalid;
};

// Makes the rule again only when the query or a mode differs from what it
// was made for; otherwise touches nothing and allocates nothing.
void match_rule_update(MatchRule *rule, Str query, bool case_sensitive, bool pattern, bool whole_word);
// The rule's non-empty matches in text, left to right and not overlapping,
// at most max of them. Returns how many were written.
i64 match_rule_find(MatchRule *rule, Str text, MatchSpan *out, i64 max);
void match_rule_free(MatchRule *rule);
