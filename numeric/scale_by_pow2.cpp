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
#include "numeric/kernels.h"
#include "numeric/scale_by_pow2_form.h"

double scale_by_pow2(double x, std::int32_t k) { return scale_by_pow2_steps::scale_by_pow2_form(x, k); }
