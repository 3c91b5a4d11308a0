// The fast scanner's AVX2 form: the same scan, 32 start positions per
// compare. This unit alone is built for AVX2 (the pragma below); fast_scan
// calls it only when the processor reports AVX2, and everything it defines
// besides its two entry points has internal linkage.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#pragma GCC target("avx2")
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
#else
bool fast_scan_avx2_usable(void) { return false; }

void fast_scan_avx2(const u8 *, u64, Str, bool, MatchReport, const Plan &) {}
#endif
