// Finding the query in a file's bytes: the reference word-loop scanner,
// which reports the leftmost match of each line, and the text of a hit.
// Pure functions over bytes; the engine (file_scan.h) turns reports into
// records. Safe on any thread.
#pragma once

#include "core/base.h"

// Longest hit text kept, in bytes; bytes kept before the match when a hit's
// text is a window of its line.
// A windowed text starts with HIT_TEXT_CUT_MARK ("\u2026"), within HIT_TEXT_MAX.
enum { HIT_TEXT_MAX = 512, HIT_TEXT_CONTEXT = 64, HIT_TEXT_CUT_MARK_LEN = 3 };
#define HIT_TEXT_CUT_MARK "\xE2\x80\xA6"

// The leftmost match of one line.
struct LineMatch {
    u64 position;    // byte offset of the match in the data
    u64 line;        // 1 for the first line
    u64 line_start;  // offset of the line's first byte
    u64 line_end;    // offset of the line feed that ends it, or the size
    u64 length = 0;  // a pattern's match; a literal's is the query's
};
typedef void (*MatchReportFn)(void *context, const u8 *data, LineMatch match);
struct MatchReport {
    MatchReportFn fn;
    void *context;
};

// Scans size bytes for query, which must already be lower-cased (ASCII A to
// Z only) when case_sensitive is false. data must be followed by at least 8
// readable bytes that are zero (FILE_PADDING gives 64). Lines are ended by
// LF; after a report the scan goes on at the next line.
void scan_word_loop(const u8 *data, u64 size, Str query, bool case_sensitive, MatchReport report);

// True when the query occurs at p (p + query.len <= size is checked).
bool query_matches_at(const u8 *data, u64 size, u64 p, Str query, bool case_sensitive);

// Which bytes of the line [start, end) a hit shows. The line is trimmed of
// tabs, LF, CR and spaces at both ends. When the match (match_len bytes at
// match) ends within the first HIT_TEXT_MAX bytes of what is left, those
// bytes are shown; otherwise (a long line, a minified file) a window that
// starts HIT_TEXT_CONTEXT bytes before the match, after the cut mark, so the
// match is always in the text. Cuts never fall inside a code point.
struct HitTextSpan {
    u64 from, len;
    bool windowed;  // shown after HIT_TEXT_CUT_MARK
};
HitTextSpan hit_text_span(const u8 *data, u64 start, u64 end, u64 match, u64 match_len);
