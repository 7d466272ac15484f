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
#include "numeric/limits.h"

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

constexpr CodyErfConstants CODY_ERF = {
    .inv_sqrt2 = 0x1.6a09e667f3bcdp-1,  // 0.7071067811865476
    .t_small = 0x1.ep-2,  // 0.46875
    .t_medium = 0x1p+2,  // 4.0
    .t_erfc_zero = 0x1.f5e46537ab907p+9,  // 1003.7843389117924
    .t_tiny = 0x1.e43a1ec3cf706p-52,  // 4.2e-16
    .inv_sqrt_pi = 0x1.20dd750429b6dp-1,  // 0.5641895835477563
    .a1 = 0x1.949fb3ed443e9p+1,  // 3.1611237438705655
    .a2 = 0x1.c774e4d365da3p+6,  // 113.86415415105016
    .a3 = 0x1.797c38897528bp+8,  // 377.485237685302
    .a4 = 0x1.912c1535d121ap+11,  // 3209.3775891384694
    .a5 = 0x1.7c7905a31c322p-3,  // 0.18577770618460315
    .b1 = 0x1.799ee342fb2dep+4,  // 23.601290952344122
    .b2 = 0x1.e80c9d57e55b8p+7,  // 244.02463793444417
    .b3 = 0x1.40a77529cadc8p+10,  // 1282.6165260773723
    .b4 = 0x1.63879423b87adp+11,  // 2844.236833439171
    .c1 = 0x1.20dd508eb103ep-1,  // 0.5641884969886701
    .c2 = 0x1.1c42c35b8bc02p+3,  // 8.883149794388377
    .c3 = 0x1.087a0d1c420dp+6,  // 66.11919063714163
    .c4 = 0x1.2aa2986aba462p+8,  // 298.6351381974001
    .c5 = 0x1.b8f9e262b9fa3p+9,  // 881.952221241769
    .c6 = 0x1.ac030c15dc8d7p+10,  // 1712.0476126340707
    .c7 = 0x1.0062821236f6bp+11,  // 2051.0783778260716
    .c8 = 0x1.3395b7fd2fc8ep+10,  // 1230.3393547979972
    .c9 = 0x1.71e703c5f5815p-26,  // 2.1531153547440383e-8
    .d1 = 0x1.f7d66f486ded5p+3,  // 15.744926110709835
    .d2 = 0x1.d6c69b0ffcde7p+6,  // 117.6939508913125
    .d3 = 0x1.0c972e588749ep+9,  // 537.1811018620099
    .d4 = 0x1.9558eeca29d27p+10,  // 1621.3895745666903
    .d5 = 0x1.9b599356d1202p+11,  // 3290.7992357334597
    .d6 = 0x1.10a9e7cb10e86p+12,  // 4362.619090143247
    .d7 = 0x1.adebc3fc90dbdp+11,  // 3439.3676741437216
    .d8 = 0x1.3395b7fd35f61p+10,  // 1230.3393548037495
    .p1 = 0x1.38a78b9f065f6p-2,  // 0.30532663496123236
    .p2 = 0x1.70fe40e2425b8p-2,  // 0.36034489994980445
    .p3 = 0x1.0199d980a842fp-3,  // 0.12578172611122926
    .p4 = 0x1.078448cd6c5b5p-6,  // 0.016083785148742275
    .p5 = 0x1.595fd0d71e33cp-11,  // 0.0006587491615298378
    .p6 = 0x1.0b4fb18b485c7p-6,  // 0.016315387137302097
    .q1 = 0x1.48c54508800dbp+1,  // 2.568520192289822
    .q2 = 0x1.df79d6855f0adp+0,  // 1.8729528499234604
    .q3 = 0x1.0e4993e122c39p-1,  // 0.5279051029514285
    .q4 = 0x1.efc42917d7de7p-5,  // 0.06051834131244132
    .q5 = 0x1.32147a014bad1p-9,  // 0.0023352049762686918
};

// erf(s) for |s| = t <= 0.46875.
double erf_small(double s, double t) {
    const double z = (t <= CODY_ERF.t_tiny) ? 0.0 : t * t;
    const double num = (((CODY_ERF.a5 * z + CODY_ERF.a1) * z + CODY_ERF.a2) * z + CODY_ERF.a3) * z + CODY_ERF.a4;
    const double den = (((z + CODY_ERF.b1) * z + CODY_ERF.b2) * z + CODY_ERF.b3) * z + CODY_ERF.b4;
    return (s * num) / den;
}

// erfc(t) for t > 0.46875: zero beyond the cut-off, the rational form up to
// 4, the asymptotic form above.
double erfc_large(double t) {
    if (t > CODY_ERF.t_erfc_zero) return 0.0;
    if (t <= CODY_ERF.t_medium) {
        const double e = exp_guarded(-(t * t));
        const double num =
            (((((((CODY_ERF.c9 * t + CODY_ERF.c1) * t + CODY_ERF.c2) * t + CODY_ERF.c3) * t + CODY_ERF.c4) * t + CODY_ERF.c5) * t +
              CODY_ERF.c6) * t + CODY_ERF.c7) * t + CODY_ERF.c8;
        const double den =
            (((((((t + CODY_ERF.d1) * t + CODY_ERF.d2) * t + CODY_ERF.d3) * t + CODY_ERF.d4) * t + CODY_ERF.d5) * t + CODY_ERF.d6) * t +
             CODY_ERF.d7) * t + CODY_ERF.d8;
        return (num * e) / den;
    }
    const double w = 1.0 / (t * t);
    if (-(t * t) < EXP_UNDERFLOW_THRESHOLD) return 0.0;
    const double e = exp_guarded(-(t * t));
    const double num =
        (((((CODY_ERF.p6 * w + CODY_ERF.p1) * w + CODY_ERF.p2) * w + CODY_ERF.p3) * w + CODY_ERF.p4) * w + CODY_ERF.p5) * w;
    const double den = ((((w + CODY_ERF.q1) * w + CODY_ERF.q2) * w + CODY_ERF.q3) * w + CODY_ERF.q4) * w + CODY_ERF.q5;
    return (CODY_ERF.inv_sqrt_pi - num / den) * (e / t);
}

}  // namespace

double normal_cdf(double x) {
    const double y = CODY_ERF.inv_sqrt2 * x;
    if (x > 0.0) {
        const double t = std::fabs(y);
        double erf;
        if (t > CODY_ERF.t_small) {
            erf = 1.0 - erfc_large(t);
        } else {
            erf = erf_small(y, t);
        }
        return scale_by_pow2(erf + 1.0, -1);
    }
    // x <= 0, including -0 (and a NaN, which fails every test below).
    const double v = -y;
    const double t = v;
    if (t > CODY_ERF.t_small) return scale_by_pow2(erfc_large(t), -1);
    return scale_by_pow2(1.0 - erf_small(v, t), -1);
}
