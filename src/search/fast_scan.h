// The fast scanner: the same hits as the word loop (scan.h), found by
// looking for the query's two rarest bytes sixteen positions at a time and
// counting line feeds only up to each hit. The file job uses it; the word
// loop stays as the reference it is tested against. Safe on any thread.
#pragma once

#include "search/scan.h"

// Same contract as scan_word_loop: query lower-cased (ASCII A to Z only)
// when case_sensitive is false; data followed by at least 16 readable bytes
// (FILE_PADDING gives 64), which never take part in a match.
void fast_scan(const u8 *data, u64 size, Str query, bool case_sensitive, MatchReport report);

// The same search without vector instructions: what fast_scan does where
// SSE2 is not available, kept callable so the tests cover it everywhere.
void fast_scan_portable(const u8 *data, u64 size, Str query, bool case_sensitive, MatchReport report);

// The number of line feeds among n bytes.
u64 count_line_feeds(const u8 *data, u64 n);
