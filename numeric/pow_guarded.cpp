// pow_guarded: x^y in IEEE-754 double precision.
//
// Four routes ahead of the core, tested in this order:
//   1. zero base: 1.0 when y is zero, +0.0 for every other y (negative and
//      NaN y included), nothing raised;
//   2. |y| > 2147483647 (infinities included): a negative base raises
//      EXCEPTION_POW_DOMAIN; otherwise t = log(x) * y, the floating-point
//      overflow exception above ln(DBL_MAX) = 709.782712893384, +0.0 below
//      -708.3964185, else exp_guarded(t);
//   3. integral y: repeated squaring in plain IEEE arithmetic, no overflow or
//      underflow check (+-inf, gradual underflow and the sign of an odd
//      power of a negative base come out of the products themselves);
//   4. negative base with any other y: EXCEPTION_POW_DOMAIN.
// A resumed exception (a handler that returns) gives DBL_MAX.
//
// Core, for x > 0 and non-integral y with |y| <= 2147483647: the fdlibm
// e_pow algorithm (Sun's freely distributable libm, __ieee754_pow), written
// from its published description with its published constants. log2(x) is
// carried as t1 + t2 in extra precision: x = 2^n * m with m in
// [sqrt(3)/2, sqrt(3/2)) around bp = 1 or in [sqrt(3/2), sqrt(3)) around
// bp = 1.5 (a subnormal x scaled by 2^53 first), s = (m - bp) / (m + bp)
// split into s_h + s_l, the series in L1..L6, the product with
// 2/(3 ln 2) = cp_h + cp_l, plus log2(bp) = dp_h + dp_l and n.
// y is split into y1 (low 32 bits of the pattern cleared) and y - y1, and
// z = y * log2(x) formed as p_h + p_l. After the range tests on z, 2^z is
// 2^n * 2^r with n the integer nearest to z, 2^r from r * ln 2 split by
// lg2_h + lg2_l and the rational form in P1..P5; the exponent of the result
// is written directly, or through scalbn for a subnormal result.
// Accuracy: within 1 ulp of the correctly rounded value (the published
// routine is nearly correctly rounded); y = 0.5 gives the correctly rounded
// square root.
// Departures from the published routine: where it overflows (z >= 1024) the
// result is MISSING_VALUE instead of +inf, and where it underflows
// (z <= -1075) the result is +0.0. The published pre-tests for NaN operands,
// y = 0, +-1, 2, infinite y and a negative base never apply here, since the
// routes above have settled those cases; the result sign is always +1.
// Inputs that the callers never pass get fixed results: a NaN x in the core
// gives MISSING_VALUE; a NaN y goes through the published certain-overflow
// test for exponents above 2^64, +inf or +0.0 by the sign bit of y and by
// whether x is below 1; on route 2 a NaN t (a NaN x, or x = 1 with infinite
// y) is not passed on: x = 1 gives 1.0, a NaN x MISSING_VALUE.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "numeric/double_bits.h"
#include "numeric/host_values.h"
#include "numeric/kernels.h"
#include "numeric/limits.h"
#include "platform/exceptions.h"

namespace {

using binary64::from_words;
using binary64::high_word;
using binary64::low_word;
using binary64::with_high_word;
using binary64::with_low_word_cleared;

// The constants of fdlibm's e_pow, named as there, and the one of its scalbn
// that the subnormal result needs.
struct FdlibmPowConstants {
    double bp[2];
    double dp_h[2];
    double dp_l[2];
    double two53;
    double huge;
    double tiny;
    double L1, L2, L3, L4, L5, L6;
    double P1, P2, P3, P4, P5;
    double lg2, lg2_h, lg2_l;
    double ovt;
    double cp, cp_h, cp_l;
    double twom54;
};

constexpr FdlibmPowConstants FDLIBM_POW = {
    .bp = {0x1p+0, 0x1.8p+0},  // 1.0, 1.5
    .dp_h = {0.0, 0x1.2b8034p-1},  // 5.84962487220764160156e-01 = log2(1.5), high 32 bits
    .dp_l = {0.0, 0x1.cfdeb43cfd006p-27},  // 1.35003920212974897128e-08 = log2(1.5) - dp_h
    .two53 = 0x1p+53,  // 9007199254740992.0 = 2^53
    .huge = 0x1.7e43c8800759cp+996,  // 1.0e300
    .tiny = 0x1.56e1fc2f8f359p-997,  // 1.0e-300
    .L1 = 0x1.3333333333303p-1,  // 5.99999999999994648725e-01
    .L2 = 0x1.b6db6db6fabffp-2,  // 4.28571428578550184252e-01
    .L3 = 0x1.55555518f264dp-2,  // 3.33333329818377432918e-01
    .L4 = 0x1.17460a91d4101p-2,  // 2.72728123808534006489e-01
    .L5 = 0x1.d864a93c9db65p-3,  // 2.30660745775561754067e-01
    .L6 = 0x1.a7e284a454eefp-3,  // 2.06975017800338417784e-01
    .P1 = 0x1.555555555553ep-3,  // 1.66666666666666019037e-01
    .P2 = -0x1.6c16c16bebd93p-9,  // -2.77777777770155933842e-03
    .P3 = 0x1.1566aaf25de2cp-14,  // 6.61375632143793436117e-05
    .P4 = -0x1.bbd41c5d26bf1p-20,  // -1.65339022054652515390e-06
    .P5 = 0x1.6376972bea4dp-25,  // 4.13813679705723846039e-08
    .lg2 = 0x1.62e42fefa39efp-1,  // 6.93147180559945286227e-01 = ln 2
    .lg2_h = 0x1.62e43p-1,  // 6.93147182464599609375e-01 = ln 2, high 32 bits
    .lg2_l = -0x1.05c610ca86c39p-29,  // -1.90465429995776804525e-09 = ln 2 - lg2_h
    .ovt = 0x1.71547652b82fep-54,  // 8.0085662595372944372e-17 = -(1024 - log2(ovfl + .5ulp))
    .cp = 0x1.ec709dc3a03fdp-1,  // 9.61796693925975554329e-01 = 2/(3 ln 2)
    .cp_h = 0x1.ec709ep-1,  // 9.61796700954437255859e-01 = cp, high 32 bits
    .cp_l = -0x1.e2fe0145b01f5p-28,  // -7.02846165095275826516e-09 = cp - cp_h
    .twom54 = 0x1p-54,  // 5.55111512312578270212e-17 = 2^-54
};

// fdlibm scalbn for the one kind of argument the core passes: a positive
// normal x near 1 (2^r with |r| <= 1/2) and an n that makes x * 2^n
// subnormal. The exponent field is set 54 above its target and the final
// product by 2^-54 rounds once onto the subnormal grid. (The published
// branches for zero, subnormal, infinite and NaN arguments and for overflow
// cannot arise.)
double scalbn_subnormal(double x, std::int32_t n) {
    const std::int32_t hx = high_word(x);
    const std::int32_t k = ((hx & 0x7ff00000) >> 20) + n;
    if (k <= -54) return FDLIBM_POW.tiny * FDLIBM_POW.tiny;  // below half the smallest subnormal: +0.0
    return with_high_word(x, (hx & static_cast<std::int32_t>(0x800fffffu)) | ((k + 54) * 0x00100000)) * FDLIBM_POW.twom54;
}

// Route 3: x^m for a 32-bit integer m by repeated squaring; the base is
// squared only while bits of m remain.
double power_by_squaring(double x, std::int32_t m) {
    double r = 1.0;
    if (m < 0) {
        x = 1.0 / x;
        m = -m;  // m >= -2147483647, so the negation stays in range
    }
    for (;;) {
        if (m % 2 != 0) r = r * x;
        m = m / 2;
        if (m == 0) return r;
        x = x * x;
    }
}

// The fdlibm e_pow core for x > 0 (or NaN) and non-integral y with
// |y| <= 2147483647 (or NaN).
double pow_core(double x, double y) {
    if (std::isnan(x)) return MISSING_VALUE;

    const std::int32_t hx = high_word(x);
    const std::uint32_t lx = low_word(x);
    const std::int32_t hy = high_word(y);
    const std::uint32_t ly = low_word(y);
    std::int32_t ix = hx & 0x7fffffff;
    const std::int32_t iy = hy & 0x7fffffff;

    // Published special cases that can still arise.
    if (hx == 0x3ff00000 && lx == 0) return 1.0;          // x = 1
    if (hy == 0x3fe00000 && ly == 0) return std::sqrt(x);  // y = 0.5
    if (ix == 0x7ff00000 && lx == 0) {                     // x = +inf
        double z = x;
        if (hy < 0) z = 1.0 / z;
        return z;
    }
    // Only a NaN y has a high word above that of 2^64 here; the published
    // certain over/underflow test for such exponents decides it.
    if (iy > 0x43f00000) {
        if (ix <= 0x3fefffff) return (hy < 0) ? FDLIBM_POW.huge * FDLIBM_POW.huge : FDLIBM_POW.tiny * FDLIBM_POW.tiny;
        return (hy > 0) ? FDLIBM_POW.huge * FDLIBM_POW.huge : FDLIBM_POW.tiny * FDLIBM_POW.tiny;
    }

    // log2(x) = t1 + t2 in extra precision.
    double ax = x;
    std::int32_t n = 0;
    if (ix < 0x00100000) {  // subnormal x
        ax *= FDLIBM_POW.two53;
        n -= 53;
        ix = high_word(ax);
    }
    n += (ix >> 20) - 0x3ff;
    const std::int32_t j20 = ix & 0x000fffff;
    ix = j20 | 0x3ff00000;  // m in [1, 2)
    int k;
    if (j20 <= 0x3988E) {
        k = 0;  // m < sqrt(3/2)
    } else if (j20 < 0xBB67A) {
        k = 1;  // m < sqrt(3)
    } else {
        k = 0;  // m / 2 in [sqrt(3)/2, 1)
        n += 1;
        ix -= 0x00100000;
    }
    ax = with_high_word(ax, ix);

    // ss = s_h + s_l = (m - bp[k]) / (m + bp[k]).
    double u = ax - FDLIBM_POW.bp[k];
    double v = 1.0 / (ax + FDLIBM_POW.bp[k]);
    const double ss = u * v;
    const double s_h = with_low_word_cleared(ss);
    // t_h: m + bp[k] with its low word cleared.
    double t_h = from_words(((ix >> 1) | 0x20000000) + 0x00080000 + (k << 18), 0u);
    double t_l = ax - (t_h - FDLIBM_POW.bp[k]);
    const double s_l = v * ((u - s_h * t_h) - s_h * t_l);
    // log(m / bp[k]) = 2s + (2/3) s^3 (3 + s^2 + r): the series in s^2.
    double s2 = ss * ss;
    double r = s2 * s2 * (FDLIBM_POW.L1 + s2 * (FDLIBM_POW.L2 + s2 * (FDLIBM_POW.L3 + s2 * (FDLIBM_POW.L4 + s2 * (FDLIBM_POW.L5 + s2 * FDLIBM_POW.L6)))));
    r += s_l * (s_h + ss);
    s2 = s_h * s_h;
    t_h = 3.0 + s2 + r;
    t_h = with_low_word_cleared(t_h);
    t_l = r - ((t_h - 3.0) - s2);
    // u + v = ss * (3 + s^2 + r)
    u = s_h * t_h;
    v = s_l * t_h + t_l * ss;
    // times 2/(3 ln 2), plus log2(bp[k]) and n.
    double p_h = u + v;
    p_h = with_low_word_cleared(p_h);
    double p_l = v - (p_h - u);
    const double z_h = FDLIBM_POW.cp_h * p_h;
    const double z_l = FDLIBM_POW.cp_l * p_h + p_l * FDLIBM_POW.cp + FDLIBM_POW.dp_l[k];
    double t = static_cast<double>(n);
    double t1 = (((z_h + z_l) + FDLIBM_POW.dp_h[k]) + t);
    t1 = with_low_word_cleared(t1);
    double t2 = z_l - (((t1 - t) - FDLIBM_POW.dp_h[k]) - z_h);

    // z = y * log2(x) = p_h + p_l with y = y1 + (y - y1).
    const double y1 = with_low_word_cleared(y);
    p_l = (y - y1) * t1 + y * t2;
    p_h = y1 * t1;
    double z = p_l + p_h;
    std::int32_t j = high_word(z);
    const std::uint32_t i = low_word(z);
    if (j >= 0x40900000) {  // z >= 1024
        if (((static_cast<std::uint32_t>(j) - 0x40900000u) | i) != 0) return MISSING_VALUE;  // z > 1024
        if (p_l + FDLIBM_POW.ovt > z - p_h) return MISSING_VALUE;
    } else if ((j & 0x7fffffff) >= 0x4090cc00) {  // z <= -1075
        if (((static_cast<std::uint32_t>(j) - 0xc090cc00u) | i) != 0) return 0.0;  // z < -1075
        if (p_l <= z - p_h) return 0.0;
    }

    // 2^z = 2^n * 2^(p_h + p_l) with n the integer nearest to z.
    const std::int32_t iz = j & 0x7fffffff;
    k = (iz >> 20) - 0x3ff;
    n = 0;
    if (iz > 0x3fe00000) {  // |z| > 0.5
        n = j + (0x00100000 >> (k + 1));
        k = ((n & 0x7fffffff) >> 20) - 0x3ff;  // exponent of the rounded z
        t = from_words(n & ~(0x000fffff >> k), 0u);
        n = ((n & 0x000fffff) | 0x00100000) >> (20 - k);
        if (j < 0) n = -n;
        p_h -= t;
    }
    t = p_l + p_h;
    t = with_low_word_cleared(t);
    u = t * FDLIBM_POW.lg2_h;
    v = (p_l - (t - p_h)) * FDLIBM_POW.lg2 + t * FDLIBM_POW.lg2_l;
    z = u + v;  // r * ln 2, |z| <= ln 2 / 2
    const double w = v - (z - u);
    t = z * z;
    t1 = z - t * (FDLIBM_POW.P1 + t * (FDLIBM_POW.P2 + t * (FDLIBM_POW.P3 + t * (FDLIBM_POW.P4 + t * FDLIBM_POW.P5))));
    r = (z * t1) / (t1 - 2.0) - (w + z * w);
    z = 1.0 - (r - z);  // 2^r
    j = high_word(z);
    j += n * 0x00100000;  // add n to the exponent field
    if ((j >> 20) <= 0) return scalbn_subnormal(z, n);
    return with_high_word(z, j);
}

}  // namespace

double pow_guarded(double x, double y) {
    // 1. Zero base.
    if (x == 0.0) return (y == 0.0) ? 1.0 : 0.0;

    // 2. Exponent beyond the 32-bit range.
    if (y < -LARGEST_PARAMETER || y > LARGEST_PARAMETER) {
        if (x < 0.0) {
            raise_platform_exception(EXCEPTION_POW_DOMAIN);
            return DBL_MAX;
        }
        const double t = std::log(x) * y;
        if (t > LOG_DBL_MAX) {
            raise_platform_exception(EXCEPTION_FLT_OVERFLOW_CODE);
            return DBL_MAX;
        }
        if (t < EXP_UNDERFLOW_THRESHOLD) return 0.0;
        if (std::isnan(t)) return (x == 1.0) ? 1.0 : MISSING_VALUE;
        return exp_guarded(t);
    }

    // 3. Integral exponent. |y| <= 2147483647 here unless y is NaN, so the
    // truncation is defined.
    if (!std::isnan(y)) {
        const std::int32_t m = static_cast<std::int32_t>(y);
        if (static_cast<double>(m) == y) return power_by_squaring(x, m);
    }

    // 4. Negative base with a non-integral exponent.
    if (x < 0.0) {
        raise_platform_exception(EXCEPTION_POW_DOMAIN);
        return DBL_MAX;
    }

    // 5. General case.
    return pow_core(x, y);
}
