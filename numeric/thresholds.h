// Thresholds shared by several kernels, as the stored literals.
#pragma once

#include <cfloat>

static_assert(FLT_EVAL_METHOD == 0, "kernels need plain double evaluation (SSE2, no x87)");
#if defined(__FAST_MATH__)
#error "the kernels must not be built with fast-math"
#endif

// ln(DBL_MIN) cut to ten significant digits toward zero: below it a
// logarithm counts as zero and exp_guarded returns +0.0.
inline constexpr double EXP_UNDERFLOW_THRESHOLD = -708.3964185;
// About 6e-12 above ln(DBL_MAX): above it exp_guarded raises overflow.
inline constexpr double EXP_OVERFLOW_THRESHOLD = 709.78271289339;
