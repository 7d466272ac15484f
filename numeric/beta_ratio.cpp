// beta_ratio: the regularised incomplete beta ratio I_x(a, b) = B(x; a, b) /
// B(a, b) and, with it, the beta density f(x; a, b) = x^(a-1) (1-x)^(b-1) /
// B(a, b).
//
// Method. The density is formed in log space, L = (a-1) ln x + (b-1) ln(1-x)
// - ln B(a, b), and exponentiated once; below the exponential's underflow
// threshold the ratio is taken as 0 or 1 by the side of the mean. Otherwise
// the kernel works on the tail where the continued fraction converges fast,
// moving to the other one through I_x(a, b) = 1 - I_(1-x)(b, a). By Pfaff's
// transformation I_y(p, q) = y^p (1-y)^(q-1) / (p B(p, q))
// 2F1(1-q, 1; p+1; -y/(1-y)) = y f F / p, and Gauss's continued fraction for
// that 2F1 gives, with r = (1-y)/y,
//   F = 1 / (1 + t_1 / (1 + u_1 / (1 + t_2 / (1 + ...)))),
//   t_i = -(p+i-1)(q-i) / (r (p+2i-2)(p+2i-1)),
//   u_i = i(p+q+i-1) / (r (p+2i-1)(p+2i)).
// One pass takes one pair (t_i, u_i); the factors of the partial numerators
// are carried incrementally in six running values, and F is the quotient of
// the forward (Wallis) recurrences for numerator and denominator, rescaled
// by a power of two only when the denominator's binary exponent passes 354
// in magnitude. The estimate is tested before each pass, at most 399 passes
// are made. For p < 1 the fraction is evaluated for p + 1 and the ratio
// recovered through I_y(p, q) = I_y(p+1, q) + y^p (1-y)^q / (p B(p, q)).
// When the fraction does not settle and both parameters are large (one above
// 5000, the other above 100), Paulson's cube-root normal approximation
// (Abramowitz and Stegun 26.5.21) is used instead.
//
// Accuracy. The ratio carries the relative error of the density, which is
// the absolute error of L: a few units in the last place of the largest of
// (a-1) ln x, (b-1) ln(1-x) and the intermediates of ln B(a, b) (of order
// min(a, b) ln max(a, b)), plus up to about 2.5e-14 from the exponential far
// from 0. Measured against 60-digit references: 3e-14 relative for a, b up to
// 10, 3.4e-13 up to 1000, 3e-10 at a = b = 1e5 and 1e6. On the complementary
// tail the error counts against 1 - I and y = 1 - x is rounded, so there it
// is absolute, a few units of 2^-53 times (1 + density). The cube-root
// approximation, reached only for parameters of about 3e5 and more, is good
// to about 2e-9 there.
//
// Special cases. Returns BETA_RATIO_TOO_LARGE (1) and writes nothing when
// a or b exceeds 2147483647 (tested before anything else). Returns
// BETA_RATIO_FAILED (-1) with ratio -1 and density 0 when x lies outside
// [0, 1] or a <= 0 or b <= 0, and when the fraction fails and the fallback
// bounds do not hold (for instance a = 0.001, b = 1000, x = 1e-4). x = 0
// gives ratio 0, x = 1 ratio 1, both with density 0. The stored ratio is
// clamped to [0, 1], a NaN giving 0. NaN arguments pass the range tests and the fraction never settles, so the call ends
// after 399 passes: with -1 (ratio -1, density 0) for a NaN a or b, or a NaN
// x outside the fallback bounds; with 0, ratio 0 and density NaN for a NaN x
// inside them (the exponential and normal_cdf pass the NaN on). An
// overflowing density (a < 1 or b < 1 with x next to an end point) raises
// the exponential's overflow exception.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "numeric/beta_ratio_steps.h"
#include "numeric/double_bits.h"
#include "numeric/kernels.h"
#include "numeric/limits.h"

using namespace beta_ratio_steps;

// The continued fraction, in the steps' inline form.
bool beta_ratio_steps::continued_fraction(double pp, double q, double y, double* F_out) {
    return continued_fraction_form(pp, q, y, F_out);
}

namespace {

// Normal fallback, for a fraction that did not settle: allowed when one
// parameter is above 5000 and the other above 100.
bool normal_fallback_applies(double a, double b) {
    const BetaRatioConstants& c = BETA_RATIO_CONSTANTS;
    return (a > c.fallback_large && b > c.fallback_small) || (b > c.fallback_large && a > c.fallback_small);
}

// Paulson's cube-root normal approximation, with the caller's a, b and x.
double paulson_normal(double x, double a, double b) {
    const double w = std::cbrt(b * x / (a * (1.0 - x)));
    const double ca = BETA_RATIO_CONSTANTS.one_ninth / a;
    const double cb = BETA_RATIO_CONSTANTS.one_ninth / b;
    const double z = ((1.0 - cb) * w - 1.0 + ca) / std::sqrt(ca + w * w * cb);
    return normal_cdf(z);
}

}  // namespace

std::int32_t beta_ratio(double x, double a, double b, double* ratio, double* density) {
    std::int32_t status;
    if (settled_by_range(x, a, b, ratio, density, &status)) return status;

    // Log density, with ln(1 - x) from the series form of log1p.
    const double L = log_density(a, b, std::log(x), log1p_series(-x), log_beta(a, b));
    return ratio_from_log_density(x, a, b, L, ratio, density);
}

std::int32_t beta_ratio_steps::unsettled_fraction(double x, double a, double b, double e, double* ratio,
                                                  double* density) {
    if (!normal_fallback_applies(a, b)) {
        *ratio = -1.0;
        *density = 0.0;
        return BETA_RATIO_FAILED;
    }
    *ratio = clamped_ratio(paulson_normal(x, a, b));
    *density = e;
    return BETA_RATIO_OK;
}
