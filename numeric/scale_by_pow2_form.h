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
    const std::int64_t e = field + shift;
    if (e >= EXPONENT_ALL_ONES) {
        // Evaluated at run time so that the overflow flag is raised.
        volatile double big = DBL_MAX;
        return big * big;
    }
    if (e <= 0) return 0.0;
    return from_bits((b & SIGN_AND_FRACTION_MASK) | (static_cast<std::uint64_t>(e) << FRACTION_BITS));
}

}  // namespace scale_by_pow2_steps
