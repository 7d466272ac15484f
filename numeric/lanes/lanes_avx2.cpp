// The lane loops of numeric/lanes/lanes_core.h on AVX2: 4 lanes of __m256d.
// This file alone is compiled with -mavx2 (never -mfma); it is called only
// after kernel_path_available(KernelPath::Lanes4) has said yes.
#include <immintrin.h>

#include "numeric/lanes/lanes_core.h"

#if defined(__FMA__)
#error "the lane loops must not be built with fused multiply-add"
#endif

namespace {

struct Avx2 {
    static constexpr int W = 4;
    using v = __m256d;
    static v set1(double x) { return _mm256_set1_pd(x); }
    static void store(double* p, v a) { _mm256_storeu_pd(p, a); }
    static v add(v a, v b) { return _mm256_add_pd(a, b); }
    static v sub(v a, v b) { return _mm256_sub_pd(a, b); }
    static v mul(v a, v b) { return _mm256_mul_pd(a, b); }
    static v div(v a, v b) { return _mm256_div_pd(a, b); }
    static v abs(v a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
    static v gt(v a, v b) { return _mm256_cmp_pd(a, b, _CMP_GT_OS); }
    // Doubles of clear sign bit (neither NaN) order as their bit patterns do,
    // so the integer comparison, off the floating-point adders, decides a > b.
    static v gt_not_negative(v a, v b) {
        return _mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_castpd_si256(a), _mm256_castpd_si256(b)));
    }
    static v ge(v a, v b) { return _mm256_cmp_pd(a, b, _CMP_GE_OS); }
    static v lt(v a, v b) { return _mm256_cmp_pd(a, b, _CMP_LT_OS); }
    static v lane_and(v a, v b) { return _mm256_and_pd(a, b); }
    static v lane_or(v a, v b) { return _mm256_or_pd(a, b); }
    static v lane_andnot(v a, v b) { return _mm256_andnot_pd(b, a); }  // a and not b
    static v frexp_fraction(v a) {
        const __m256i bits = _mm256_castpd_si256(a);
        const __m256i kept = _mm256_and_si256(bits, _mm256_set1_epi64x(static_cast<long long>(0x800FFFFFFFFFFFFFull)));
        return _mm256_castsi256_pd(_mm256_or_si256(kept, _mm256_set1_epi64x(0x3FE0000000000000ll)));
    }
    static v inverse_binary_exponent(v a) {
        const __m256i field =
            _mm256_and_si256(_mm256_srli_epi64(_mm256_castpd_si256(a), 52), _mm256_set1_epi64x(0x7FF));
        return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_sub_epi64(_mm256_set1_epi64x(2045), field), 52));
    }
    static v select(v mask, v a, v b) { return _mm256_blendv_pd(b, a, mask); }
    static v lane_mask(int i) {
        return _mm256_cmp_pd(_mm256_set_pd(3.0, 2.0, 1.0, 0.0), _mm256_set1_pd(static_cast<double>(i)), _CMP_EQ_OQ);
    }
    static bool all_set(v mask) { return _mm256_movemask_pd(mask) == 15; }
    static int mask_bits(v mask) { return _mm256_movemask_pd(mask); }
};

}  // namespace

void fraction_lanes4(FractionStart const* start, int count, double* estimate, std::int32_t* outcome) {
    fraction_lanes<Avx2>(start, count, estimate, outcome);
}

// More sums than one vector holds run in two vectors side by side (the
// fraction's sixteen running values leave no registers for that).
void tail_sum_lanes4(TailStart const* start, int count, double* sum) {
    if (count > Avx2::W) {
        tail_sum_lanes<Pair<Avx2>>(start, count, sum);
    } else {
        tail_sum_lanes<Avx2>(start, count, sum);
    }
}
