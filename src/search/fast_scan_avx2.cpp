// The fast scanner's AVX2 form: the same scan, 32 start positions per
// compare. This unit alone is built for AVX2 (the pragma below); fast_scan
// calls it only when the processor reports AVX2, and everything it defines
// besides its two entry points has internal linkage.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#if defined(__clang__)
// clang ignores the GCC pragma; its own form gives every function defined
// below the same target.
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#define TRAWLIX_AVX2_CLANG 1
#else
#pragma GCC target("avx2")
#endif
#include <immintrin.h>
#define TRAWLIX_AVX2 1
#endif

#include "search/fast_scan_core.h"

#ifdef TRAWLIX_AVX2
namespace {
struct Avx2Finder {
    __m256i a_byte, a_fold, b_byte, b_fold;
    const Plan *plan;

    // Bit i set when start position from + i shows both anchors (32 bits);
    // scan_with asks for 16 positions at a time, so two calls share a load.
    inline u32 find32(const u8 *data, u64 from) const {
        __m256i a = _mm256_loadu_si256((const __m256i *)(data + from + plan->a.offset));
        __m256i b = _mm256_loadu_si256((const __m256i *)(data + from + plan->b.offset));
        __m256i ea = _mm256_cmpeq_epi8(_mm256_or_si256(a, a_fold), a_byte);
        __m256i eb = _mm256_cmpeq_epi8(_mm256_or_si256(b, b_fold), b_byte);
        return (u32)_mm256_movemask_epi8(_mm256_and_si256(ea, eb));
    }
};

// Several literals' anchors, 32 positions per compare; their masks ORed.
// N literals when N is not 0 (the loop unrolled, the bytes kept in
// registers), else m->count; the OR 0x20 only when case is ignored.
template <u32 N, bool Fold>
struct Avx2MultiFinder {
    __m256i a_byte[FAST_SCAN_LITERALS_MAX], a_fold[FAST_SCAN_LITERALS_MAX];
    __m256i b_byte[FAST_SCAN_LITERALS_MAX], b_fold[FAST_SCAN_LITERALS_MAX];
    u64 a_offset[FAST_SCAN_LITERALS_MAX], b_offset[FAST_SCAN_LITERALS_MAX];
    u32 count;

    inline u32 find32(const u8 *data, u64 from) const {
        __m256i any = _mm256_setzero_si256();
        u32 n = N ? N : count;
#pragma GCC unroll 8
        for (u32 k = 0; k < n; k++) {
            __m256i a = _mm256_loadu_si256((const __m256i *)(data + from + a_offset[k]));
            __m256i b = _mm256_loadu_si256((const __m256i *)(data + from + b_offset[k]));
            if (Fold) {
                a = _mm256_or_si256(a, a_fold[k]);
                b = _mm256_or_si256(b, b_fold[k]);
            }
            any = _mm256_or_si256(any, _mm256_and_si256(_mm256_cmpeq_epi8(a, a_byte[k]), _mm256_cmpeq_epi8(b, b_byte[k])));
        }
        return (u32)_mm256_movemask_epi8(any);
    }
};

template <u32 N, bool Fold>
void scan_multi_avx2(const u8 *data, u64 size, MatchReport report, const MultiPlan &m) {
    Avx2MultiFinder<N, Fold> f;
    f.count = m.count;
    for (u32 k = 0; k < m.count; k++) {
        const Plan &p = m.plans[k];
        f.a_byte[k] = _mm256_set1_epi8((char)p.a.byte);
        f.a_fold[k] = _mm256_set1_epi8((char)p.a.fold);
        f.b_byte[k] = _mm256_set1_epi8((char)p.b.byte);
        f.b_fold[k] = _mm256_set1_epi8((char)p.b.fold);
        f.a_offset[k] = p.a.offset;
        f.b_offset[k] = p.b.offset;
    }
    scan_multi_with64(data, size, m, !Fold, report,
                      [&f](const u8 *d, u64 from) { return (u64)f.find32(d, from) | (u64)f.find32(d, from + 32) << 32; });
}

template <bool Fold>
void scan_multi_avx2_count(const u8 *data, u64 size, MatchReport report, const MultiPlan &m) {
    switch (m.count) {
    case 2: return scan_multi_avx2<2, Fold>(data, size, report, m);
    case 3: return scan_multi_avx2<3, Fold>(data, size, report, m);
    case 4: return scan_multi_avx2<4, Fold>(data, size, report, m);
    default: return scan_multi_avx2<0, Fold>(data, size, report, m);
    }
}
}  // namespace

bool fast_scan_avx2_usable(void) {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

void fast_scan_avx2(const u8 *data, u64 size, Str query, bool case_sensitive, MatchReport report, const Plan &plan) {
    Avx2Finder f{_mm256_set1_epi8((char)plan.a.byte), _mm256_set1_epi8((char)plan.a.fold),
                 _mm256_set1_epi8((char)plan.b.byte), _mm256_set1_epi8((char)plan.b.fold), &plan};
    scan_with64(data, size, query, case_sensitive, report,
                [&f](const u8 *d, u64 from) { return (u64)f.find32(d, from) | (u64)f.find32(d, from + 32) << 32; },
                [&f](const u8 *d, u64 from) { return f.find32(d, from) & 0xFFFFu; });
}

void fast_scan_multi_avx2(const u8 *data, u64 size, bool case_sensitive, MatchReport report, const MultiPlan &m) {
    if (case_sensitive) scan_multi_avx2_count<false>(data, size, report, m);
    else scan_multi_avx2_count<true>(data, size, report, m);
}
#ifdef TRAWLIX_AVX2_CLANG
#pragma clang attribute pop
#endif
#else
bool fast_scan_avx2_usable(void) { return false; }

void fast_scan_avx2(const u8 *, u64, Str, bool, MatchReport, const Plan &) {}
void fast_scan_multi_avx2(const u8 *, u64, bool, MatchReport, const MultiPlan &) {}
#endif
