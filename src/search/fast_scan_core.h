// Internal to the fast scanner (fast_scan.cpp, fast_scan_avx2.cpp): the
// search plan and the scan loop over a candidate finder, shared by the SSE2,
// AVX2 and portable forms. Everything here has internal linkage, so the AVX2
// unit's copies never stand in for the others'.
#pragma once

#include "core/text.h"
#include "search/fast_scan.h"

// The plans of fast_scan.h under the names this scanner uses.
using Anchor = FastScanAnchor;
using Plan = FastScanPlan;
using MultiPlan = FastScanSet;

namespace {

inline bool matches_at(const u8 *p, const u8 *q, u64 n, bool case_sensitive) {
    if (case_sensitive) return memcmp(p, q, n) == 0;
    for (u64 i = 0; i < n; i++)
        if (ascii_fold(p[i]) != q[i]) return false;
    return true;
}

// The scan itself, over two candidate finders: bit i of find64's result
// for start position from + i of 64, of find16's for 16.
template <typename Find64, typename Find16>
inline void scan_with64(const u8 *data, u64 size, Str query, bool case_sensitive, MatchReport report, Find64 find64,
                        Find16 find) {
    u64 q_len = query.len;
    if (q_len == 0 || size < q_len) return;
    const u8 *q = (const u8 *)query.data;
    // A line feed never starts a match: the word loop counts it as a line end.
    if (q[0] == '\n') return;
    u64 last = size - q_len;  // the last start position that can match
    u64 from = 0;             // first start position not yet looked at; a line start
    LineCount lines;
    while (from <= last) {
        // 64 start positions at a time while they all can match, then 16.
        u64 block = from;
        u64 mask;
        if (last - from >= 63) {
            mask = find64(data, from);
            from += 64;
        } else {
            mask = find(data, from);
            from += 16;
        }
        while (mask) {
            u64 p = block + (u64)__builtin_ctzll(mask);
            mask &= mask - 1;
            if (p > last) break;
            if (!matches_at(data + p, q, q_len, case_sensitive)) continue;
            from = report_line_at(data, size, p, &lines, report);
            mask = 0;
        }
    }
}

// The same over one finder for 16 start positions.
template <typename Finder>
inline void scan_with(const u8 *data, u64 size, Str query, bool case_sensitive, MatchReport report, Finder find) {
    scan_with64(
        data, size, query, case_sensitive, report,
        [&find](const u8 *d, u64 from) {
            return (u64)find(d, from) | (u64)find(d, from + 16) << 16 | (u64)find(d, from + 32) << 32 |
                   (u64)find(d, from + 48) << 48;
        },
        find);
}

// Whether any of the literals starts at p (and ends within size).
inline bool any_matches_at(const u8 *data, u64 size, u64 p, const MultiPlan &m, bool case_sensitive) {
    for (u32 i = 0; i < m.count; i++) {
        u64 n = m.literals[i].len;
        const u8 *q = (const u8 *)m.literals[i].data;
        if (p + n <= size && matches_at(data + p, q, n, case_sensitive)) return true;
    }
    return false;
}

// The scan over several literals: find64 gives bit i for start position
// from + i of 64, any literal's anchors shown there. Its loads reach
// m.reach + 62 bytes past from, which stay within the data and the 32 bytes
// of padding up to vector_end; the last positions are checked one by one.
template <typename Find64>
inline void scan_multi_with64(const u8 *data, u64 size, const MultiPlan &m, bool case_sensitive, MatchReport report,
                              Find64 find64) {
    if (m.count == 0 || size < m.shortest) return;
    u64 last = size - m.shortest;  // the last start position that can match
    u64 vector_end = size + 32 > m.reach + 62 ? size + 32 - m.reach - 62 : 0;
    u64 from = 0;
    LineCount lines;
    while (from <= last) {
        if (from < vector_end) {
            u64 block = from;
            u64 mask = find64(data, from);
            from += 64;
            while (mask) {
                u64 p = block + (u64)__builtin_ctzll(mask);
                mask &= mask - 1;
                if (p > last) break;
                if (!any_matches_at(data, size, p, m, case_sensitive)) continue;
                from = report_line_at(data, size, p, &lines, report);
                break;
            }
        } else if (any_matches_at(data, size, from, m, case_sensitive)) {
            from = report_line_at(data, size, from, &lines, report);
        } else {
            from++;
        }
    }
}

}  // namespace

// The AVX2 form, built for AVX2 in its own unit; called only when the
// processor has it.
bool fast_scan_avx2_usable(void);
void fast_scan_avx2(const u8 *data, u64 size, Str query, bool case_sensitive, MatchReport report, const Plan &plan);
void fast_scan_multi_avx2(const u8 *data, u64 size, bool case_sensitive, MatchReport report, const MultiPlan &m);
