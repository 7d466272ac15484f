// normal_cdf: the standard normal distribution function
// Phi(x) = (1 + erf(x / sqrt 2)) / 2.
//
// Method: W. J. Cody, "Rational Chebyshev approximations for the error
// function", Math. Comp. 23 (1969), 631-637, on three intervals of
// t = |x| / sqrt 2:
//   t <= 0.46875       erf(s) = s * A(t^2) / B(t^2);
//   0.46875 < t <= 4   erfc(t) = e^(-t^2) * C(t) / D(t);
//   t > 4              erfc(t) = (1/sqrt(pi) - P(1/t^2) / Q(1/t^2)) * e^(-t^2) / t.
// For x > 0 the result is (1 + erf) / 2; for x <= 0 it is erfc(t) / 2, or
// (1 - erf) / 2 on the first interval, so that neither tail is formed by
// cancellation. The exponential is taken in one piece from -(t * t); the
// halving goes through scale_by_pow2.
//
// Accuracy: about 1e-12 relative or better for x >= -37.5. Far out in the
// lower tail the rounding of t * t (relative error of e^(-t^2) up to about
// t^2 * 2^-53) dominates, a few 1e-13 near x = -36; for |x| <= sqrt 2 the
// error is below 1e-15. Phi(x) + Phi(-x) = 1 to a few ulp.
//
// Special cases: +0 and -0 give exactly 0.5. Once t * t exceeds 708.3964185
// (x below about -37.6403) erfc is taken as 0; already from about
// x = -37.5194, where Phi falls below DBL_MIN, the halving by scale_by_pow2
// (which gives no sub-normal results) makes the result +0.0. For x above
// about 8.244, erf + 1 rounds to 2 and the result is exactly 1. -inf gives
// 0, +inf gives 1. A NaN fails every threshold test and comes back as a NaN.
#include <cmath>

#include "numeric/kernels.h"
#include "numeric/thresholds.h"

namespace {

// Cody's coefficients, numbered as in his tables, and the interval limits.
struct CodyErfConstants {
    double inv_sqrt2;         // 1/sqrt(2): x to the error-function argument
    double t_small;           // upper end of the erf interval
    double t_medium;          // upper end of the rational erfc interval
    double t_erfc_zero;       // above this erfc(t) is 0 without further work
    double t_tiny;            // at or below this t^2 is taken as 0
    double inv_sqrt_pi;       // 1/sqrt(pi), leading term of the asymptotic form
    double a1, a2, a3, a4, a5;
    double b1, b2, b3, b4;
    double c1, c2, c3, c4, c5, c6, c7, c8, c9;
    double d1, d2, d3, d4, d5, d6, d7, d8;
    double p1, p2, p3, p4, p5, p6;
    double q1, q2, q3, q4, q5;
};

constexpr CodyErfConstants CODY = {
    .inv_sqrt2 = 0.7071067811865476,
    .t_small = 0.46875,
    .t_medium = 4.0,
    .t_erfc_zero = 1003.7843389117924,
    .t_tiny = 4.2e-16,
    .inv_sqrt_pi = 0.5641895835477563,
    .a1 = 3.1611237438705655,
    .a2 = 113.86415415105016,
    .a3 = 377.485237685302,
    .a4 = 3209.3775891384694,
    .a5 = 0.18577770618460315,
    .b1 = 23.601290952344122,
    .b2 = 244.02463793444417,
    .b3 = 1282.6165260773723,
    .b4 = 2844.236833439171,
    .c1 = 0.5641884969886701,
    .c2 = 8.883149794388377,
    .c3 = 66.11919063714163,
    .c4 = 298.6351381974001,
    .c5 = 881.952221241769,
    .c6 = 1712.0476126340707,
    .c7 = 2051.0783778260716,
    .c8 = 1230.3393547979972,
    .c9 = 2.1531153547440383e-8,
    .d1 = 15.744926110709835,
    .d2 = 117.6939508913125,
    .d3 = 537.1811018620099,
    .d4 = 1621.3895745666903,
    .d5 = 3290.7992357334597,
    .d6 = 4362.619090143247,
    .d7 = 3439.3676741437216,
    .d8 = 1230.3393548037495,
    .p1 = 0.30532663496123236,
    .p2 = 0.36034489994980445,
    .p3 = 0.12578172611122926,
    .p4 = 0.016083785148742275,
    .p5 = 0.0006587491615298378,
    .p6 = 0.016315387137302097,
    .q1 = 2.568520192289822,
    .q2 = 1.8729528499234604,
    .q3 = 0.5279051029514285,
    .q4 = 0.06051834131244132,
    .q5 = 0.0023352049762686918,
};

// erf(s) for |s| = t <= 0.46875.
double erf_small(double s, double t) {
    const double z = (t <= CODY.t_tiny) ? 0.0 : t * t;
    const double num = (((CODY.a5 * z + CODY.a1) * z + CODY.a2) * z + CODY.a3) * z + CODY.a4;
    const double den = (((z + CODY.b1) * z + CODY.b2) * z + CODY.b3) * z + CODY.b4;
    return (s * num) / den;
}

// erfc(t) for t > 0.46875: zero beyond the cut-off, the rational form up to
// 4, the asymptotic form above.
double erfc_large(double t) {
    if (t > CODY.t_erfc_zero) return 0.0;
    if (t <= CODY.t_medium) {
        const double e = exp_guarded(-(t * t));
        const double num =
            (((((((CODY.c9 * t + CODY.c1) * t + CODY.c2) * t + CODY.c3) * t + CODY.c4) * t + CODY.c5) * t +
              CODY.c6) * t + CODY.c7) * t + CODY.c8;
        const double den =
            (((((((t + CODY.d1) * t + CODY.d2) * t + CODY.d3) * t + CODY.d4) * t + CODY.d5) * t + CODY.d6) * t +
             CODY.d7) * t + CODY.d8;
        return (num * e) / den;
    }
    const double w = 1.0 / (t * t);
    if (-(t * t) < EXP_UNDERFLOW_THRESHOLD) return 0.0;
    const double e = exp_guarded(-(t * t));
    const double num =
        (((((CODY.p6 * w + CODY.p1) * w + CODY.p2) * w + CODY.p3) * w + CODY.p4) * w + CODY.p5) * w;
    const double den = ((((w + CODY.q1) * w + CODY.q2) * w + CODY.q3) * w + CODY.q4) * w + CODY.q5;
    return (CODY.inv_sqrt_pi - num / den) * (e / t);
}

}  // namespace

double normal_cdf(double x) {
    const double y = CODY.inv_sqrt2 * x;
    if (x > 0.0) {
        const double t = std::fabs(y);
        double erf;
        if (t > CODY.t_small) {
            erf = 1.0 - erfc_large(t);
        } else {
            erf = erf_small(y, t);
        }
        return scale_by_pow2(erf + 1.0, -1);
    }
    // x <= 0, including -0 (and a NaN, which fails every test below).
    const double v = -y;
    const double t = v;
    if (t > CODY.t_small) return scale_by_pow2(erfc_large(t), -1);
    return scale_by_pow2(1.0 - erf_small(v, t), -1);
}
