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
#include <cmath>
#include <cstdint>

#include "numeric/kernels.h"
#include "numeric/limits.h"
#include "platform/exceptions.h"

namespace {

// Cody and Waite's constants for the double-precision exponential.
struct CodyWaiteExpConstants {
    double unit_threshold;  // just below 2^-65: e^x rounds to 1
    double inv_ln2;         // 1/ln 2
    double ln2;             // the one constant of the reduction
    double p0, p1, p2;      // numerator P(z) = p0 + p1 z + p2 z^2
    double q0, q1, q2;      // denominator Q(z) = q0 + q1 z + q2 z^2
};

constexpr CodyWaiteExpConstants CODY_WAITE_EXP = {
    .unit_threshold = 0x1.fffffaa96dd5bp-66,  // 2.710505e-20
    .inv_ln2 = 0x1.71547652b82fep+0,          // 1.4426950408889634
    .ln2 = 0x1.62e42fefa39efp-1,              // 0.6931471805599453
    .p0 = 0x1p-2,                             // 0.25
    .p1 = 0x1.c70e46fb3f6e0p-8,               // 0.006943600015117929
    .p2 = 0x1.152a46f58dc1cp-16,              // 1.6520330026827912e-05
    .q0 = 0x1p-1,                             // 0.5
    .q1 = 0x1.c718e714251b3p-5,               // 0.05555386669690012
    .q2 = 0x1.03f996fde3809p-11,              // 0.0004958628849054413
};

// The saturated result: the exponent field leaves the range in
// scale_by_pow2, which gives +inf with the overflow flag.
constexpr std::int32_t SATURATING_SCALE = 2047;

}  // namespace

double exp_guarded(double x) {
    if (x > EXP_OVERFLOW_THRESHOLD) {
        raise_platform_exception(EXCEPTION_FLT_OVERFLOW_CODE);
        // Resumed by a handler: go on with the ordinary computation.
    }
    if (x < EXP_UNDERFLOW_THRESHOLD) return 0.0;
    if (std::fabs(x) < CODY_WAITE_EXP.unit_threshold) return 1.0;

    // n = x / ln 2 rounded, halves away from zero; beyond the 32-bit range
    // (which also keeps n + 1 in range) the result saturates.
    const double t = std::fabs(x) * CODY_WAITE_EXP.inv_ln2 + 0.5;
    if (!(t < LARGEST_PARAMETER)) {
        if (std::isnan(t)) return x;
        return scale_by_pow2(1.0, SATURATING_SCALE);
    }
    const std::int32_t m = static_cast<std::int32_t>(t);
    const std::int32_t n = x < 0.0 ? -m : m;

    const double g = static_cast<double>(n) * (-CODY_WAITE_EXP.ln2) + x;
    const double z = g * g;
    const double gp = g * ((CODY_WAITE_EXP.p2 * z + CODY_WAITE_EXP.p1) * z + CODY_WAITE_EXP.p0);
    const double q = (CODY_WAITE_EXP.q2 * z + CODY_WAITE_EXP.q1) * z + CODY_WAITE_EXP.q0;
    const double r = 0.5 + gp / (q - gp);
    return scale_by_pow2(r, n + 1);
}
