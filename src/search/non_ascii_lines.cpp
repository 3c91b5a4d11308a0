/*
 * Finds bytes at or above 0x80 and hands each to report_line_at, whose return value is where the
 * search resumes. Both entry points share one loop, scan_lines, and differ only in the search
 * function passed to it.
 */
#include "search/non_ascii_lines.h"

#include "search/fast_scan.h"

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define TRAWLIX_SSE2 1
#endif

namespace {
// The first byte at or above 0x80 in [from, size), or size.
u64 next_high_portable(const u8 *data, u64 size, u64 from) {
    // Eight bytes at a time while they are all ASCII.
    while (size - from >= 8) {
        u64 word;
        // memcpy allows a load from any alignment.
        memcpy(&word, data + from, 8);
        if (word & 0x8080808080808080ull) break;
        from += 8;
    }
    while (from < size && data[from] < 0x80) from++;
    return from;
}

#ifdef TRAWLIX_SSE2
u64 next_high_sse2(const u8 *data, u64 size, u64 from) {
    // The unsigned difference needs from <= size, or it would wrap; scan_lines calls only with
    // from below size.
    while (size - from >= 64) {
        __m128i a = _mm_loadu_si128((const __m128i *)(data + from));
        __m128i b = _mm_loadu_si128((const __m128i *)(data + from + 16));
        __m128i c = _mm_loadu_si128((const __m128i *)(data + from + 32));
        __m128i d = _mm_loadu_si128((const __m128i *)(data + from + 48));
        // The OR tells only that some byte is high, so from stays put and the 16-byte loop locates
        // it.
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) break;
        from += 64;
    }
    while (size - from >= 16) {
        u32 mask = (u32)_mm_movemask_epi8(_mm_loadu_si128((const __m128i *)(data + from)));
        // Bit k stands for byte k: mask 0x0048 gives from + 3.
        if (mask) return from + (u64)__builtin_ctz(mask);
        from += 16;
    }
    // Under 16 bytes remain; a vector load would read past size.
    return next_high_portable(data, size, from);
}
#endif

template <typename NextHigh>
void scan_lines(const u8 *data, u64 size, MatchReport report, NextHigh next_high) {
    u64 from = 0;
    LineCount lines;
    while (from < size) {
        u64 p = next_high(data, size, from);
        if (p >= size) return;
        from = report_line_at(data, size, p, &lines, report);
    }
}
}  // namespace

void scan_non_ascii_lines_portable(const u8 *data, u64 size, MatchReport report) {
    scan_lines(data, size, report, next_high_portable);
}

void scan_non_ascii_lines(const u8 *data, u64 size, MatchReport report) {
#ifdef TRAWLIX_SSE2
    scan_lines(data, size, report, next_high_sse2);
#else
    scan_lines(data, size, report, next_high_portable);
#endif
}
