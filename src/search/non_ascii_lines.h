// The lines that hold a byte at or above 0x80: the candidate lines of a
// pattern whose every match starts with such a byte (\p{Greek}, a Cyrillic
// word with case ignored). pattern.cpp uses it; safe on any thread.
#pragma once

#include "search/scan.h"

// Reports each line of size bytes at data that holds a byte at or above
// 0x80, as fast_scan reports a hit (position: the line's first such byte).
// Needs no padding after data. Uses SSE2 where there is SSE2.
void scan_non_ascii_lines(const u8 *data, u64 size, MatchReport report);
// The same without vector instructions, kept callable for the tests.
void scan_non_ascii_lines_portable(const u8 *data, u64 size, MatchReport report);
