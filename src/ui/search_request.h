// The one place a search request is made of what the interface holds: the
// focused field picks what is asked for, the three fields give the texts as
// typed, the toggles and the settings give the modes and the limits. The
// interface posts what it makes with every request it raises, and its
// highlight follows the same rule; the tests make their requests here too.
#pragma once

#include "config/remembered_state.h"
#include "config/settings.h"
#include "search/shared.h"
#include "ui/match_rule.h"

// The order for these texts, toggles and settings. Its texts are views of
// the ones given; posting copies them.
SearchOrder search_order_make(OrderKind kind, Str root, Str query, Str globs, const SearchToggles *modes,
                              const Settings *settings);

// The interface's own (`ui`): the kind by the focused field (the file globs'
// field shows the query's results), its texts views of the fields.
// Allocates nothing.
SearchOrder search_order_of_ui(void);

// Posts the interface's order (post_order_locked) for the next request;
// from_scratch (F5) makes the search walk the tree whatever answer the
// search thread keeps. The caller holds results_lock.
void post_search_order_locked(bool from_scratch = false);

// The highlight's rule for a request's query and modes: made again only when
// they differ from what it was made for (match_rule_update).
void match_rule_for(MatchRule *rule, const SearchRequest *search);
