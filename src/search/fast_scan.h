// The fast scanner: the same hits as the word loop (scan.h), found by
// looking for the query's two rarest bytes at 16 to 64 positions at a time and
// counting line feeds only up to each hit. The file job uses it; the word
// loop stays as the reference it is tested against. Safe on any thread.
#pragma once

#include "search/scan.h"

// Same contract as scan_word_loop: query lower-cased (ASCII A to Z only)
// when case_sensitive is false; data followed by at least 32 readable bytes
// (FILE_PADDING gives 64), which never take part in a match. Uses AVX2 where
// the processor has it, else SSE2, else fast_scan_portable.
void fast_scan(const u8 *data, u64 size, Str query, bool case_sensitive, MatchReport report);

// The forms fast_scan chooses from, kept callable so that the tests cover
// each wherever they run: SSE2 (where the processor lacks AVX2; the portable
// form where there is no SSE2) and the portable form without vector
// instructions.
void fast_scan_sse2(const u8 *data, u64 size, Str query, bool case_sensitive, MatchReport report);
void fast_scan_portable(const u8 *data, u64 size, Str query, bool case_sensitive, MatchReport report);

// Several literals at once: the leftmost start in each line where any of
// them occurs, reported as fast_scan reports its query's (one report a line,
// the same line numbers, starts and ends). At most FAST_SCAN_LITERALS_MAX
// literals, each lower-cased (ASCII) when case_sensitive is false; a literal
// that is empty or holds a line feed never matches. The same padding as
// fast_scan. Each literal's two rarest bytes pick the candidates, 32 or 64
// positions at a time; each candidate is then checked against every literal.
enum : u32 { FAST_SCAN_LITERALS_MAX = 8 };

// One byte of a literal that every candidate must show at its offset. With
// case ignored a letter is compared after OR 0x20, which maps exactly its
// two cases onto the lower one.
struct FastScanAnchor {
    u64 offset;
    u8 byte;
    u8 fold;  // 0x20 for a letter with case ignored, else 0
};
struct FastScanPlan {
    FastScanAnchor a, b;  // b == a for a one-byte literal
};
// Several literals' plans, made once by fast_scan_set_prepare (the literals'
// bytes must outlive it) and read by any number of scans at a time: only
// the usable literals, and what bounds the loads of their anchors.
struct FastScanSet {
    u32 count;
    bool case_sensitive;
    Str literals[FAST_SCAN_LITERALS_MAX];
    FastScanPlan plans[FAST_SCAN_LITERALS_MAX];
    u64 shortest;  // the shortest literal's length
    u64 reach;     // one past the farthest anchor offset
};
FastScanSet fast_scan_set_prepare(const Str *literals, u32 count, bool case_sensitive);
void fast_scan_set(const u8 *data, u64 size, const FastScanSet &set, MatchReport report);
// The same with the plans made on each call, and its SSE2 and portable
// forms, kept callable as fast_scan's are.
void fast_scan_multi(const u8 *data, u64 size, const Str *literals, u32 count, bool case_sensitive, MatchReport report);
void fast_scan_multi_sse2(const u8 *data, u64 size, const Str *literals, u32 count, bool case_sensitive,
                          MatchReport report);
void fast_scan_multi_portable(const u8 *data, u64 size, const Str *literals, u32 count, bool case_sensitive,
                              MatchReport report);

// The number of line feeds among n bytes.
u64 count_line_feeds(const u8 *data, u64 n);

// Where a scan over size bytes at data has counted its lines to: counted
// is a line start, and line is that line's number.
struct LineCount {
    u64 counted = 0;
    u64 line = 1;
};
// Reports the line holding the match at p (at or after lines->counted) with
// its number, start and end, and counts past it; returns the next line's
// start. Only the leftmost match of a line is reported, so a scan goes on
// from there.
u64 report_line_at(const u8 *data, u64 size, u64 p, LineCount *lines, MatchReport report);
