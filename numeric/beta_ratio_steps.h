// The steps of beta_ratio (numeric/beta_ratio.cpp, which describes the
// method), shared with the batch form in numeric/lanes/beta_ratio_batch.cpp
// so that both evaluate every expression once, as written here.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "numeric/beta_ratio_constants.h"
#include "numeric/double_bits.h"
#include "numeric/lanes/lane_loops.h"
#include "numeric/kernels.h"
#include "numeric/limits.h"
#include "numeric/scale_by_pow2_form.h"

namespace beta_ratio_steps {

// Range: settles the calls that need no evaluation. Returns true, with the
// kernel's result in *status, for a parameter above 2147483647 (before every
// other test; nothing is written), for an argument outside the domain and
// for x at either end of [0, 1].
inline bool settled_by_range(double x, double a, double b, double* ratio, double* density, std::int32_t* status) {
    if (a > LARGEST_PARAMETER || b > LARGEST_PARAMETER) {
        *status = BETA_RATIO_TOO_LARGE;
        return true;
    }
    if (x < 0.0 || x > 1.0 || a <= 0.0 || b <= 0.0) {
        *ratio = -1.0;
        *density = 0.0;
        *status = BETA_RATIO_FAILED;
        return true;
    }
    if (x == 0.0 || x == 1.0) {
        *ratio = x == 0.0 ? 0.0 : 1.0;  // +0.0 for x = -0.0 too
        *density = 0.0;
        *status = BETA_RATIO_OK;
        return true;
    }
    return false;
}

// The log density L = (a-1) ln x + (b-1) ln(1-x) - ln B(a, b), from
// log_x = ln x, log_not_x = log1p_series(-x) and log_b = log_beta(a, b).
inline double log_density(double a, double b, double log_x, double log_not_x, double log_b) {
    return (a - 1.0) * log_x + (b - 1.0) * log_not_x - log_b;
}

// The ratio when the density underflows: 0 or 1 by the side of the mean.
inline double underflow_ratio(double x, double a, double b) { return x > a / (a + b) ? 1.0 : 0.0; }

// The tail the fraction works on: I_y(p, q) with (p, q, y) = (a, b, x), or
// (b, a, 1 - x) when x lies well above the mean a / (a + b); then
// I_x(a, b) = 1 - I_y(p, q). pp is the fraction's first parameter: p, or
// p + 1 for a small first parameter.
struct Tail {
    double p, q, y, pp;
    bool swapped;
};

// Symmetry: works on the lower tail of whichever side x lies well below the
// mean of.
inline Tail choose_tail(double x, double a, double b) {
    const double s = std::sqrt(a * b / (a + b + 1.0));
    const bool swapped = x * (a + b) > a + s + s || 6.0 * x + x * (a + b) > 3.0 + a;
    const double p = swapped ? b : a;
    return {p, swapped ? a : b, swapped ? 1.0 - x : x, p < 1.0 ? p + 1.0 : p, swapped};
}

// The fraction's running values before the first pass (see
// continued_fraction in numeric/beta_ratio.cpp).
inline FractionStart fraction_start(double pp, double q, double y) {
    const double r = (1.0 - y) / y;
    const double two_r = 2.0 * r;
    const double four_r = 4.0 * r;
    return {-(q - 1.0) * pp, pp + q, r * pp * (1.0 + pp), two_r * pp, pp + q, pp - q, two_r, four_r};
}

// The continued fraction F for I_y(pp, q), as the quotient of the forward
// (Wallis) recurrences A/B, one pair (t_i, u_i) a pass. h, k: numerators of
// t_i and u_i; m and m + d + 2r: their denominators; g and j step h and k by
// second differences. B is rescaled by a power of two only when its binary
// exponent passes 354 in magnitude. Returns false when F has not settled
// after 399 passes.
[[gnu::always_inline]] inline bool continued_fraction_form(double pp, double q, double y, double* F_out) {
    const FractionStart start = fraction_start(pp, q, y);
    const double two_r = start.two_r;
    const double four_r = start.four_r;
    double h = start.h;
    double k = start.k;
    double m = start.m;
    double d = start.d;
    double g = start.g;
    double j = start.j;

    double A_prev = 0.0;
    double A = 1.0;
    double B_prev = 1.0;
    double B = 1.0;
    double F = 1.0;
    double F_prev = 0.0;

    for (int pass = 1; pass <= BETA_RATIO_CONSTANTS.max_passes; ++pass) {
        // Stopping rule first: F itself, not |F|, scales the tolerance.
        if (BETA_RATIO_CONSTANTS.tolerance * F > std::fabs(F - F_prev)) {
            *F_out = F;
            return true;
        }

        const double t = h / m;
        const double u = k / (m + (d + two_r));
        m = m + (d + two_r) + (d + four_r);
        d = d + four_r;
        g = g + 2.0;
        j = j + 2.0;
        h = h + j;
        k = k + g;

        const double A1 = A + t * A_prev;  // the t step
        const double B1 = B + t * B_prev;
        const double A2 = A1 + u * A;  // the u step
        const double B2 = B1 + u * B;
        A_prev = A1;
        A = A2;
        B_prev = B1;
        B = B2;
        F_prev = F;

        // frexp's exponent of a normal B is its exponent field - 1022: a B
        // inside 2^-355..2^354 is neither zero nor rescaled, and goes straight
        // to the quotient. Only the others (zero, subnormal and not finite
        // included) need the tests.
        const int field = binary64::exponent_field(B);
        const int max_exponent = BETA_RATIO_CONSTANTS.max_exponent;
        if (field >= 1022 - max_exponent && field <= 1022 + max_exponent) {
            F = A / B;
        } else if (B == 0.0) {
            F = DBL_MAX;  // stands for F when B is exactly zero
        } else {
            int exponent = 0;
            const double fraction = std::frexp(B, &exponent);
            if (exponent > max_exponent || exponent < -max_exponent) {
                const double scale = scale_by_pow2_steps::scale_normal_by_pow2_form(1.0, -exponent);
                B = fraction;
                A = A * scale;
                A_prev = A_prev * scale;
                B_prev = B_prev * scale;
            }
            F = A / B;
        }
    }
    return false;
}

// continued_fraction_form as one call (numeric/beta_ratio.cpp).
bool continued_fraction(double pp, double q, double y, double* F);

// The kernel's result when the fraction has not settled, e being the
// density: the normal fallback where it applies, else BETA_RATIO_FAILED
// (numeric/beta_ratio.cpp).
std::int32_t unsettled_fraction(double x, double a, double b, double e, double* ratio, double* density);

// The ratio's factor P, I_y(p, q) = y f P with f the density, from the
// fraction F taken for pp. Small first parameter (p < 1, pp = p + 1):
// I_y(p, q) = I_y(p+1, q) + y^p (1-y)^q / (p B(p, q)).
inline double tail_factor(double p, double pp, double q, double y, double F) {
    if (p >= 1.0) return F / pp;
    return ((1.0 - y) + (pp + q - 1.0) * y * F / pp) / (pp - 1.0);
}

// I_x(a, b) from a settled fraction F and the density e.
inline double ratio_from_fraction(Tail const& tail, double e, double F) {
    const double v = tail.y * e * tail_factor(tail.p, tail.pp, tail.q, tail.y, F);
    return tail.swapped ? 1.0 - v : v;
}

// The stored ratio, clamped to [0, 1]; the comparison sends a NaN to 0.
inline double clamped_ratio(double v) {
    double clamped = v > 0.0 ? v : 0.0;
    if (clamped > 1.0) clamped = 1.0;
    return clamped;
}

// From the log density L on, for x strictly inside (0, 1): below the
// exponential's underflow threshold the ratio is 0 or 1 by the side of the
// mean; otherwise the density e = exp(L) (f(1-x; b, a) = f(x; a, b), so e
// serves both tails), the fraction on the chosen tail (for p + 1 when the
// first parameter is small) and the clamped ratio from it, or the fallback
// step when the fraction does not settle. Returns the kernel's code.
// exp and fraction are exp_guarded and continued_fraction, or their inline
// forms.
template <typename Exp, typename Fraction>
inline std::int32_t ratio_from_log_density_with(double x, double a, double b, double L, double* ratio,
                                                double* density, Exp exp, Fraction fraction) {
    if (L < EXP_UNDERFLOW_THRESHOLD) {
        *density = 0.0;
        *ratio = underflow_ratio(x, a, b);
        return BETA_RATIO_OK;
    }
    const double e = exp(L);
    const Tail tail = choose_tail(x, a, b);
    double F;
    if (!fraction(tail.pp, tail.q, tail.y, &F)) return unsettled_fraction(x, a, b, e, ratio, density);
    *ratio = clamped_ratio(ratio_from_fraction(tail, e, F));
    *density = e;
    return BETA_RATIO_OK;
}

// The same with the out-of-line kernels.
inline std::int32_t ratio_from_log_density(double x, double a, double b, double L, double* ratio, double* density) {
    return ratio_from_log_density_with(x, a, b, L, ratio, density, exp_guarded, continued_fraction);
}

// beta_ratio(x, a, b) from log_x = std::log(x) and log_not_x =
// log1p_series(-x), computed once for a common x, and lb(a, b) =
// log_beta(a, b); exp and fraction as for ratio_from_log_density_with. Every
// argument off the ordinary path (x not strictly between 0 and 1, a
// parameter not above 0, above 2147483647 or NaN) goes to beta_ratio itself.
template <typename LogBeta, typename Exp, typename Fraction>
inline std::int32_t ratio_at_point(double x, double log_x, double log_not_x, double a, double b, double* ratio,
                                   double* density, LogBeta lb, Exp exp, Fraction fraction) {
    if (!(x > 0.0 && x < 1.0 && a > 0.0 && b > 0.0) || a > LARGEST_PARAMETER || b > LARGEST_PARAMETER) {
        return beta_ratio(x, a, b, ratio, density);
    }
    const double L = log_density(a, b, log_x, log_not_x, lb(a, b));
    return ratio_from_log_density_with(x, a, b, L, ratio, density, exp, fraction);
}

}  // namespace beta_ratio_steps
