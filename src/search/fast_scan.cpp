#include "search/fast_scan.h"

#include "search/fast_scan_core.h"

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define TRAWLIX_SSE2 1
#endif

// How common each byte is in source text and documents, on a log scale
// (255 most common). Fixed: measured once over C headers; NUL raised for
// binary files.
static const u8 BYTE_COMMONNESS[256] = {
     60,   0,   0,   0,   0,   0,   0,   0,   0,  82, 146,   0,   1,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    197,   4,  47, 107,   1,   1,  47,  36, 135, 135, 130,  23, 126,  78,  86, 105,
    113, 102,  84,  70,  51,  93,  50,  47,  54,  92,  78, 101,  69,  57,  69,   1,
     24, 124,  94, 129, 103, 141,  99,  98,  73, 128,  37,  86, 129, 104, 132, 132,
    124,  36, 127, 150, 132,  93,  76,  37, 106,  75,  29,  30,  54,  29,   1, 177,
      1, 145, 102, 147, 140, 172, 134, 110, 125, 154,  23, 126, 136, 117, 157, 148,
    138,  42, 148, 160, 163, 125,  97,  87, 102, 115,  55,  57,  26,  57,   1,   0,
     40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,
     40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,
     40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,
     40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,
     40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,
     40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,
     40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,
     40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,  40,
};

namespace {


bool is_lower_letter(u8 c) { return c >= 'a' && c <= 'z'; }

u32 commonness(u8 c, bool case_sensitive) {
    if (case_sensitive || !is_lower_letter(c)) return BYTE_COMMONNESS[c];
    u32 lo = BYTE_COMMONNESS[c], up = BYTE_COMMONNESS[c - 32];
    return (lo > up ? lo : up) + 6;  // both cases count
}

Anchor make_anchor(Str query, u64 offset, bool case_sensitive) {
    u8 c = (u8)query.data[offset];
    return Anchor{offset, c, (u8)(!case_sensitive && is_lower_letter(c) ? 0x20 : 0)};
}

// The two rarest bytes of the query, by the fixed table; the first of equals.
Plan make_plan(Str query, bool case_sensitive) {
    u64 best = 0, second = query.len > 1 ? 1 : 0;
    const u8 *q = (const u8 *)query.data;
    if (query.len > 1 && commonness(q[1], case_sensitive) < commonness(q[0], case_sensitive)) {
        best = 1;
        second = 0;
    }
    for (u64 i = 2; i < query.len; i++) {
        u32 c = commonness(q[i], case_sensitive);
        if (c < commonness(q[best], case_sensitive)) {
            second = best;
            best = i;
        } else if (c < commonness(q[second], case_sensitive)) {
            second = i;
        }
    }
    return Plan{make_anchor(query, best, case_sensitive), make_anchor(query, second, case_sensitive)};
}

// Bit i set when start position from + i shows both anchors (16 positions).
inline u32 candidates_portable(const u8 *data, u64 from, const Plan &plan) {
    u32 mask = 0;
    const u8 *pa = data + from + plan.a.offset;
    const u8 *pb = data + from + plan.b.offset;
    for (u32 i = 0; i < 16; i++)
        if ((u8)(pa[i] | plan.a.fold) == plan.a.byte && (u8)(pb[i] | plan.b.fold) == plan.b.byte) mask |= 1u << i;
    return mask;
}

// The usable literals' plans; empty ones and those holding a line feed are
// left out, and literals past the most are ignored.
MultiPlan make_multi_plan(const Str *literals, u32 count, bool case_sensitive) {
    MultiPlan m{};
    m.case_sensitive = case_sensitive;
    m.shortest = ~0ull;
    for (u32 i = 0; i < count && i < FAST_SCAN_LITERALS_MAX; i++) {
        Str l = literals[i];
        if (l.len == 0 || memchr(l.data, '\n', l.len)) continue;
        Plan plan = make_plan(l, case_sensitive);
        m.literals[m.count] = l;
        m.plans[m.count++] = plan;
        if (l.len < m.shortest) m.shortest = l.len;
        u64 far = (plan.a.offset > plan.b.offset ? plan.a.offset : plan.b.offset) + 1;
        if (far > m.reach) m.reach = far;
    }
    return m;
}

inline bool anchor_at(const u8 *p, const Anchor &a) { return (u8)(p[a.offset] | a.fold) == a.byte; }

// Bit i set when start position from + i shows some literal's anchors (64
// positions).
inline u64 multi_candidates_portable(const u8 *data, u64 from, const MultiPlan &m) {
    u64 mask = 0;
    for (u32 k = 0; k < m.count; k++)
        for (u32 i = 0; i < 64; i++) {
            const u8 *p = data + from + i;
            if (anchor_at(p, m.plans[k].a) && anchor_at(p, m.plans[k].b)) mask |= 1ull << i;
        }
    return mask;
}

#ifdef TRAWLIX_SSE2
struct VectorPlan {
    __m128i a_byte, a_fold, b_byte, b_fold;
};

VectorPlan make_vector_plan(const Plan &plan) {
    return VectorPlan{_mm_set1_epi8((char)plan.a.byte), _mm_set1_epi8((char)plan.a.fold),
                      _mm_set1_epi8((char)plan.b.byte), _mm_set1_epi8((char)plan.b.fold)};
}

inline u32 candidates_sse2(const u8 *data, u64 from, const Plan &plan, const VectorPlan &v) {
    __m128i a = _mm_loadu_si128((const __m128i *)(data + from + plan.a.offset));
    __m128i b = _mm_loadu_si128((const __m128i *)(data + from + plan.b.offset));
    __m128i ea = _mm_cmpeq_epi8(_mm_or_si128(a, v.a_fold), v.a_byte);
    __m128i eb = _mm_cmpeq_epi8(_mm_or_si128(b, v.b_fold), v.b_byte);
    return (u32)_mm_movemask_epi8(_mm_and_si128(ea, eb));
}

// The same over several literals, 16 positions: their masks ORed.
inline u32 multi_candidates_sse2(const u8 *data, u64 from, const MultiPlan &m, const VectorPlan *v) {
    __m128i any = _mm_setzero_si128();
    for (u32 k = 0; k < m.count; k++) {
        const Plan &plan = m.plans[k];
        __m128i a = _mm_loadu_si128((const __m128i *)(data + from + plan.a.offset));
        __m128i b = _mm_loadu_si128((const __m128i *)(data + from + plan.b.offset));
        __m128i ea = _mm_cmpeq_epi8(_mm_or_si128(a, v[k].a_fold), v[k].a_byte);
        __m128i eb = _mm_cmpeq_epi8(_mm_or_si128(b, v[k].b_fold), v[k].b_byte);
        any = _mm_or_si128(any, _mm_and_si128(ea, eb));
    }
    return (u32)_mm_movemask_epi8(any);
}
#endif

}  // namespace

u64 count_line_feeds(const u8 *data, u64 n) {
    u64 total = 0;
    u64 i = 0;
#ifdef TRAWLIX_SSE2
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (n - i >= 64) {
        // Four lanes of counts, so the compares do not wait on one sum; up
        // to 255 steps summed per byte lane before the lanes are added.
        u64 steps = (n - i) / 64;
        if (steps > 255) steps = 255;
        __m128i a0 = zero, a1 = zero, a2 = zero, a3 = zero;
        for (u64 b = 0; b < steps; b++, i += 64) {
            a0 = _mm_sub_epi8(a0, _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(data + i)), lf));
            a1 = _mm_sub_epi8(a1, _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(data + i + 16)), lf));
            a2 = _mm_sub_epi8(a2, _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(data + i + 32)), lf));
            a3 = _mm_sub_epi8(a3, _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(data + i + 48)), lf));
        }
        __m128i sums = _mm_add_epi64(_mm_add_epi64(_mm_sad_epu8(a0, zero), _mm_sad_epu8(a1, zero)),
                                     _mm_add_epi64(_mm_sad_epu8(a2, zero), _mm_sad_epu8(a3, zero)));
        total += (u64)_mm_cvtsi128_si32(sums) + (u64)_mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
    while (n - i >= 16) {
        __m128i v = _mm_sub_epi8(zero, _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(data + i)), lf));
        __m128i sums = _mm_sad_epu8(v, zero);
        total += (u64)_mm_cvtsi128_si32(sums) + (u64)_mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
        i += 16;
    }
#endif
    for (; i < n; i++) total += data[i] == '\n';
    return total;
}

u64 report_line_at(const u8 *data, u64 size, u64 p, LineCount *lines, MatchReport report) {
    // The line's start: the last line feed in the span not yet counted,
    // which begins at a line start.
    u64 line_start = p;
    while (line_start > lines->counted && data[line_start - 1] != '\n') line_start--;
    lines->line += count_line_feeds(data + lines->counted, line_start - lines->counted);
    const u8 *lf = (const u8 *)memchr(data + p, '\n', size - p);
    u64 line_end = lf ? (u64)(lf - data) : size;
    report.fn(report.context, data, LineMatch{p, lines->line, line_start, line_end});
    lines->line++;
    lines->counted = line_end + 1;
    return line_end + 1;
}

void fast_scan_portable(const u8 *data, u64 size, Str query, bool case_sensitive, MatchReport report) {
    if (query.len == 0) return;
    Plan plan = make_plan(query, case_sensitive);
    scan_with(data, size, query, case_sensitive, report,
              [&plan](const u8 *d, u64 from) { return candidates_portable(d, from, plan); });
}

void fast_scan_sse2(const u8 *data, u64 size, Str query, bool case_sensitive, MatchReport report) {
#ifdef TRAWLIX_SSE2
    if (query.len == 0) return;
    Plan plan = make_plan(query, case_sensitive);
    VectorPlan v = make_vector_plan(plan);
    scan_with(data, size, query, case_sensitive, report,
              [&plan, &v](const u8 *d, u64 from) { return candidates_sse2(d, from, plan, v); });
#else
    fast_scan_portable(data, size, query, case_sensitive, report);
#endif
}

void fast_scan(const u8 *data, u64 size, Str query, bool case_sensitive, MatchReport report) {
    static const bool avx2 = fast_scan_avx2_usable();
    if (!avx2) {
        fast_scan_sse2(data, size, query, case_sensitive, report);
        return;
    }
    if (query.len == 0) return;
    fast_scan_avx2(data, size, query, case_sensitive, report, make_plan(query, case_sensitive));
}

void fast_scan_multi_portable(const u8 *data, u64 size, const Str *literals, u32 count, bool case_sensitive,
                              MatchReport report) {
    MultiPlan m = make_multi_plan(literals, count, case_sensitive);
    scan_multi_with64(data, size, m, case_sensitive, report,
                      [&m](const u8 *d, u64 from) { return multi_candidates_portable(d, from, m); });
}

// The SSE2 form over prepared plans, else the portable one.
static void scan_set_sse2(const u8 *data, u64 size, const MultiPlan &m, MatchReport report) {
#ifdef TRAWLIX_SSE2
    VectorPlan v[FAST_SCAN_LITERALS_MAX];
    for (u32 k = 0; k < m.count; k++) v[k] = make_vector_plan(m.plans[k]);
    scan_multi_with64(data, size, m, m.case_sensitive, report, [&m, &v](const u8 *d, u64 from) {
        return (u64)multi_candidates_sse2(d, from, m, v) | (u64)multi_candidates_sse2(d, from + 16, m, v) << 16 |
               (u64)multi_candidates_sse2(d, from + 32, m, v) << 32 |
               (u64)multi_candidates_sse2(d, from + 48, m, v) << 48;
    });
#else
    scan_multi_with64(data, size, m, m.case_sensitive, report,
                      [&m](const u8 *d, u64 from) { return multi_candidates_portable(d, from, m); });
#endif
}

void fast_scan_multi_sse2(const u8 *data, u64 size, const Str *literals, u32 count, bool case_sensitive,
                          MatchReport report) {
    scan_set_sse2(data, size, make_multi_plan(literals, count, case_sensitive), report);
}

FastScanSet fast_scan_set_prepare(const Str *literals, u32 count, bool case_sensitive) {
    return make_multi_plan(literals, count, case_sensitive);
}

void fast_scan_set(const u8 *data, u64 size, const FastScanSet &set, MatchReport report) {
    static const bool avx2 = fast_scan_avx2_usable();
    if (avx2) fast_scan_multi_avx2(data, size, set.case_sensitive, report, set);
    else scan_set_sse2(data, size, set, report);
}

void fast_scan_multi(const u8 *data, u64 size, const Str *literals, u32 count, bool case_sensitive,
                     MatchReport report) {
    fast_scan_set(data, size, make_multi_plan(literals, count, case_sensitive), report);
}
