// exp_guarded's steps (numeric/exp_guarded.cpp describes the method, the
// accuracy and the special cases), inline so that the lean binomial path
// evaluates them without a call; the kernel itself is this.
#pragma once

#include <cmath>
#include <cstdint>

#include "numeric/limits.h"
#include "numeric/scale_by_pow2_form.h"
#include "platform/exceptions.h"

namespace exp_guarded_steps {

// Cody and Waite's constants for the double-precision exponential.
struct CodyWaiteExpConstants {
    double unit_threshold;  // just below 2^-65: e^x rounds to 1
    double inv_ln2;         // 1/ln 2
    double ln2;             // the one constant of the reduction
    double p0, p1, p2;      // numerator P(z) = p0 + p1 z + p2 z^2
    double q0, q1, q2;      // denominator Q(z) = q0 + q1 z + q2 z^2
};

inline constexpr CodyWaiteExpConstants CODY_WAITE_EXP = {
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
inline constexpr std::int32_t SATURATING_SCALE = 2047;

[[gnu::always_inline]] inline double exp_guarded_form(double x) {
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
        return scale_by_pow2_steps::scale_by_pow2_form(1.0, SATURATING_SCALE);
    }
    const std::int32_t m = static_cast<std::int32_t>(t);
    const std::int32_t n = x < 0.0 ? -m : m;

    const double g = static_cast<double>(n) * (-CODY_WAITE_EXP.ln2) + x;
    const double z = g * g;
    const double gp = g * ((CODY_WAITE_EXP.p2 * z + CODY_WAITE_EXP.p1) * z + CODY_WAITE_EXP.p0);
    const double q = (CODY_WAITE_EXP.q2 * z + CODY_WAITE_EXP.q1) * z + CODY_WAITE_EXP.q0;
    const double r = 0.5 + gp / (q - gp);
    // R lies between about 0.354 and 0.707: a normal number.
    return scale_by_pow2_steps::scale_normal_by_pow2_form(r, n + 1);
}

}  // namespace exp_guarded_steps
