// The lane loops of numeric/lanes/lanes_core.h on SSE2: 2 lanes of __m128d.
#include <emmintrin.h>

#include "numeric/lanes/lanes_core.h"

namespace {

// Supplies the two-lane SSE2 operations that the shared loop templates are instantiated with, and
// exposes each instantiation as a plain function. Comparisons yield lanes of all ones or all
// zeros, which the logical operations combine and select uses to choose bits. The struct holds no
// state.
struct Sse2 {
    static constexpr int W = 2;
    using v = __m128d;
    static v set1(double x) { return _mm_set1_pd(x); }
    static void store(double* p, v a) { _mm_storeu_pd(p, a); }
    static v add(v a, v b) { return _mm_add_pd(a, b); }
    static v sub(v a, v b) { return _mm_sub_pd(a, b); }
    static v mul(v a, v b) { return _mm_mul_pd(a, b); }
    static v div(v a, v b) { return _mm_div_pd(a, b); }
    static v abs(v a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
    static v gt(v a, v b) { return _mm_cmpgt_pd(a, b); }
    static v gt_not_negative(v a, v b) { return _mm_cmpgt_pd(a, b); }  // SSE2 has no 64-bit compare
    static v ge(v a, v b) { return _mm_cmpge_pd(a, b); }
    static v lt(v a, v b) { return _mm_cmplt_pd(a, b); }
    static v lane_and(v a, v b) { return _mm_and_pd(a, b); }
    static v lane_or(v a, v b) { return _mm_or_pd(a, b); }
    static v lane_andnot(v a, v b) { return _mm_andnot_pd(b, a); }  // a and not b
    static v frexp_fraction(v a) {
        const __m128i bits = _mm_castpd_si128(a);
        // Keeps the sign and 52 fraction bits; the OR below sets the exponent field to 1022, so a
        // normal 6.0 becomes 0.75. Zero and subnormals are not normalised.
        const __m128i kept = _mm_and_si128(bits, _mm_set1_epi64x(static_cast<long long>(0x800FFFFFFFFFFFFFull)));
        return _mm_castsi128_pd(_mm_or_si128(kept, _mm_set1_epi64x(0x3FE0000000000000ll)));
    }
    static v inverse_binary_exponent(v a) {
        const __m128i field = _mm_and_si128(_mm_srli_epi64(_mm_castpd_si128(a), 52), _mm_set1_epi64x(0x7FF));
        // For 6.0 the field is 1025, giving 2045 - 1025 = 1020, or 2^-3, and 6.0 * 2^-3 = 0.75
        // matches frexp_fraction. Fields above 2044 give no normal power of two.
        return _mm_castsi128_pd(_mm_slli_epi64(_mm_sub_epi64(_mm_set1_epi64x(2045), field), 52));
    }
    static v select(v mask, v a, v b) { return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b)); }
    // _mm_set_pd takes the high lane first, so i = 0 marks the low lane.
    static v lane_mask(int i) { return _mm_cmpeq_pd(_mm_set_pd(1.0, 0.0), _mm_set1_pd(static_cast<double>(i))); }
    static bool all_set(v mask) { return _mm_movemask_pd(mask) == 3; }
    static int mask_bits(v mask) { return _mm_movemask_pd(mask); }
};

}  // namespace

void fraction_lanes2(FractionStart const* start, int count, double* estimate, std::int32_t* outcome) {
    fraction_lanes<Sse2>(start, count, estimate, outcome);
}

void tail_sum_lanes2(TailStart const* start, int count, double* sum) { tail_sum_lanes<Sse2>(start, count, sum); }
