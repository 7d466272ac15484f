// scale_by_pow2's steps (numeric/scale_by_pow2.cpp describes the method and
// the special cases), inline so that the kernels built on it and the lean
// binomial path evaluate them without a call; the kernel itself is this.
#pragma once

#include <cfloat>
#include <cstdint>

#include "numeric/double_bits.h"

namespace scale_by_pow2_steps {


// Making a subnormal argument normal: an exact product by 2^64, with the
// exponent lowered by 64 to match.
struct SubnormalScaling {
    double two_to_64;
    std::int64_t shift;
};

inline constexpr SubnormalScaling SUBNORMAL_SCALING = {
    .two_to_64 = 0x1p+64,  // 18446744073709551616
    .shift = 64,
};

// The pattern b (sign and fraction kept) with the biased exponent e: +inf
// with the overflow flag from 2047 up, +0.0 at 0 and below.
[[gnu::always_inline]] inline double with_exponent(std::uint64_t b, std::int64_t e) {
    using namespace binary64;
    if (e >= EXPONENT_ALL_ONES) {
        // Evaluated at run time so that the overflow flag is raised.
        volatile double big = DBL_MAX;
        return big * big;
    }
    if (e <= 0) return 0.0;
    return from_bits((b & SIGN_AND_FRACTION_MASK) | (static_cast<std::uint64_t>(e) << FRACTION_BITS));
}

[[gnu::always_inline]] inline double scale_by_pow2_form(double x, std::int32_t k) {
    using namespace binary64;
    if (x == 0.0) return x;
    std::uint64_t b = bits(x);
    std::int64_t field = static_cast<std::int64_t>((b & EXPONENT_MASK) >> FRACTION_BITS);
    if (field == EXPONENT_ALL_ONES) return x;
    std::int64_t shift = k;
    if (field == 0) {
        b = bits(x * SUBNORMAL_SCALING.two_to_64);
        field = static_cast<std::int64_t>((b & EXPONENT_MASK) >> FRACTION_BITS);
        shift -= SUBNORMAL_SCALING.shift;
    }
    return with_exponent(b, field + shift);
}

// scale_by_pow2_form(x, k) for a normal x (not zero, subnormal, infinite
// or NaN), where its first three tests cannot hold: the callers that know
// x to be normal (exp_guarded's R, the continued fraction's 1.0) skip them.
[[gnu::always_inline]] inline double scale_normal_by_pow2_form(double x, std::int32_t k) {
    using namespace binary64;
    const std::uint64_t b = bits(x);
    return with_exponent(b, static_cast<std::int64_t>((b & EXPONENT_MASK) >> FRACTION_BITS) + k);
}

}  // namespace scale_by_pow2_steps
