// scale_by_pow2: x * 2^k by arithmetic on the IEEE-754 binary64 exponent
// field (sign bit 63, biased exponent in bits 52-62, bias 1023, 52 fraction
// bits), without the library's ldexp.
//
// Method: the new biased exponent e = field(x) + k replaces the old field;
// sign and fraction bits are kept. For a normal x and 1 <= e <= 2046 this is
// exactly x * 2^k.
//
// Accuracy: exact whenever the result is a normal number.
//
// Special cases:
//   - x = +0 or -0: x unchanged.
//   - e >= 2047: DBL_MAX * DBL_MAX evaluated at run time, i.e. +inf with the
//     IEEE overflow flag raised, whatever the sign of x.
//   - e < 0: +0.0, whatever the sign of x.
//   - e = 0 (a result below the normal range): +0.0 as well, so that no
//     subnormal comes out; for a power of two such as 1.0 this is the same
//     +0.0 that the bare field rule gives.
//   - subnormal x: first made normal by an exact multiplication by 2^64 (k
//     lowered by 64), then the rules above; so with k <= 0 the result is
//     +0.0, and with k > 0 it is x * 2^k exactly when that is normal.
//   - +-inf and NaN: x unchanged.
//   The exponent sum is formed in 64-bit arithmetic so that no k, however
//   large, overflows it; for every sum that fits 32 bits this is the same.
#include <cfloat>
#include <cstdint>

#include "numeric/double_bits.h"
#include "numeric/kernels.h"

namespace {

// Making a subnormal argument normal: an exact product by 2^64, with the
// exponent lowered by 64 to match.
struct SubnormalScaling {
    double two_to_64;
    std::int64_t shift;
};

constexpr SubnormalScaling SUBNORMAL_SCALING = {
    .two_to_64 = 0x1p+64,  // 18446744073709551616
    .shift = 64,
};

}  // namespace

double scale_by_pow2(double x, std::int32_t k) {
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
