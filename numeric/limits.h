// The limits every layer shares, each defined once: the largest parameter the
// kernels take, the exponential's underflow and overflow thresholds, the
// logarithm of the largest double and the smallest normal double.
#pragma once

#include <cfloat>

static_assert(FLT_EVAL_METHOD == 0, "kernels need plain double evaluation (SSE2, no x87)");
#if defined(__FAST_MATH__)
#error "the kernels must not be built with fast-math"
#endif

// 2^31 - 1, the largest 32-bit signed integer: the largest beta parameter,
// population and sample count the kernels accept, and the bound beyond which
// an exponent or a reduced argument no longer fits a 32-bit integer.
inline constexpr double LARGEST_PARAMETER = 0x1.fffffffcp+30;  // 2147483647

// ln(DBL_MIN) cut to ten significant digits toward zero: below it a
// logarithm counts as zero and exp_guarded returns +0.0.
inline constexpr double EXP_UNDERFLOW_THRESHOLD = -0x1.6232bdd76683cp+9;  // -708.3964185
// About 6e-12 above ln(DBL_MAX): above it exp_guarded raises overflow.
inline constexpr double EXP_OVERFLOW_THRESHOLD = 0x1.62e42fefa3a24p+9;  // 709.78271289339
// ln(DBL_MAX) rounded to a double, which is also 1024 ln 2 rounded.
inline constexpr double LOG_DBL_MAX = 0x1.62e42fefa39efp+9;  // 709.782712893384

// The smallest normal double, 2^-1022 (DBL_MIN).
inline constexpr double SMALLEST_NORMAL = 0x1p-1022;  // 2.2250738585072014e-308
