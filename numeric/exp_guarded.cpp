// exp_guarded: e^x in IEEE-754 double precision with fixed limits: above
// 709.78271289339 the platform's floating-point overflow exception is
// raised, below -708.3964185 the result is +0.0, and no result is subnormal.
//
// Method: W. J. Cody and W. Waite, Software Manual for the Elementary
// Functions (1980), the exponential: x = n ln 2 + g with n = x / ln 2
// rounded to the nearest integer (halves away from zero), |g| <= ln2 / 2;
// e^g / 2 = 0.5 + g P(g^2) / (Q(g^2) - g P(g^2)) with their three-term
// numerator and denominator; the result is that times 2^(n+1), formed by
// scale_by_pow2. The reduction here uses ln 2 as one double (no split into
// high and low parts), so the rounding of n * ln 2 grows with |n|.
//
// Accuracy: within about 1e-13 relative over the whole range, within an ulp
// or two for |x| of order 1.
//
// Special cases, in the order tested:
//   - x > 709.78271289339 (and +inf): EXCEPTION_FLT_OVERFLOW (0xC0000091)
//     through raise_platform_exception; if a handler resumes, the steps
//     below go on with the same x.
//   - x < -708.3964185 (and -inf): +0.0, no flag, no exception.
//   - |x| < 2.710505e-20: exactly 1.0.
//   - 1024 ln 2 (709.782712893384) <= x <= 709.78271289339: +inf with the
//     IEEE overflow flag from scale_by_pow2, without the exception.
//   - Beyond the 32-bit range of n: when |x| / ln 2 + 0.5 is not below
//     2147483647 (x above about 1.4885e9, reachable only after a resumed
//     exception, +inf included) the truncation to a 32-bit integer is not
//     performed; the result is +inf with the overflow flag, the same as the
//     last step gives for every argument from 1024 ln 2 up. The bound keeps
//     n + 1 in range too. A NaN fails every test above and is returned as it
//     came (quiet, no flag).
#include "numeric/exp_guarded_form.h"
#include "numeric/kernels.h"

double exp_guarded(double x) { return exp_guarded_steps::exp_guarded_form(x); }
