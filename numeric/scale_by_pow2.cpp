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
#include <cstring>

#include "numeric/kernels.h"

namespace {

struct Binary64Layout {
    std::uint64_t exponent_mask;   // bits 52-62
    std::uint64_t clear_exponent;  // sign and fraction bits
    int fraction_bits;             // 52
    std::int64_t field_limit;      // 2047: infinities and NaN
    double dbl_max;                // 0x7FEFFFFFFFFFFFFF, its square is +inf
    double two_to_64;              // 2^64, makes a subnormal normal
    std::int64_t two_to_64_shift;  // 64
};

constexpr Binary64Layout LAYOUT = {
    .exponent_mask = 0x7FF0000000000000ull,
    .clear_exponent = 0x800FFFFFFFFFFFFFull,
    .fraction_bits = 52,
    .field_limit = 2047,
    .dbl_max = 1.7976931348623157e+308,
    .two_to_64 = 18446744073709551616.0,
    .two_to_64_shift = 64,
};

std::uint64_t bits_of(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

double double_of(std::uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

}  // namespace

double scale_by_pow2(double x, std::int32_t k) {
    if (x == 0.0) return x;
    std::uint64_t bits = bits_of(x);
    std::int64_t field = static_cast<std::int64_t>((bits & LAYOUT.exponent_mask) >> LAYOUT.fraction_bits);
    if (field == LAYOUT.field_limit) return x;
    std::int64_t shift = k;
    if (field == 0) {
        bits = bits_of(x * LAYOUT.two_to_64);
        field = static_cast<std::int64_t>((bits & LAYOUT.exponent_mask) >> LAYOUT.fraction_bits);
        shift -= LAYOUT.two_to_64_shift;
    }
    const std::int64_t e = field + shift;
    if (e >= LAYOUT.field_limit) {
        // Evaluated at run time so that the overflow flag is raised.
        volatile double big = LAYOUT.dbl_max;
        return big * big;
    }
    if (e <= 0) return 0.0;
    return double_of((bits & LAYOUT.clear_exponent) | (static_cast<std::uint64_t>(e) << LAYOUT.fraction_bits));
}
