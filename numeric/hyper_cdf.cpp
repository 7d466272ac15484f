// hyper_cdf: the hypergeometric distribution function P(X <= x), where X
// counts the marked items in a sample of n drawn without replacement from a
// population of N items of which K are marked.
//
// Method: the arguments are floored and checked; the point x is then moved
// at or below the mode by up to three complementing transformations (marked
// <-> unmarked items, sample <-> rest of the population), each using
// P(X <= x) = 1 - P(X' <= x'). The point probability
// P(X = x) = C(K, x) C(N - K, n - x) / C(N, n) comes from nine log-gamma
// values, and the lower tail is summed downwards from x with the term ratio
//   P(X = x - 1) / P(X = x) = x (N - n + x - K) / ((n - x + 1)(K - x + 1))
// until a term no longer changes the sum by more than the relative
// tolerance 1.110223024625157e-16. At the bottom of the support the ratio is
// zero, so the loop never runs past it.
//
// Accuracy: within about 1e-12 of the exact finite sum for populations of up
// to a few hundred items (about 5e-13 at worst for N <= 500); the error grows
// with N through the cancellation among the log-gamma values, whose size is
// about N ln N.
//
// Special cases: x at the top of the support gives exactly 1. An invalid
// argument (N outside [1, 2147483647], K or n outside [0, N], x outside the
// support, or any NaN) gives MISSING_VALUE and HYPER_CDF_INVALID (1). When
// the log point probability is below the underflow threshold -708.3964185
// the output is exactly 0 after an even number of transformations, exactly 1
// after an odd number. The result is not clamped: a complemented sum slightly above 1 can
// give a value slightly below 0.
#include "numeric/hyper_cdf_steps.h"
#include "numeric/kernels.h"
#include "numeric/limits.h"

using namespace hyper_cdf_steps;

std::int32_t hyper_cdf(double N, double K, double n, double x, double* out) {
    Point pt;
    std::int32_t status;
    if (settled_by_range(N, K, n, x, &pt, out, &status)) return status;
    move_below_mode(&pt);

    const double L = log_point_probability(pt, lot_values(pt, log_gamma), log_gamma);
    if (L < EXP_UNDERFLOW_THRESHOLD) {
        *out = static_cast<double>(pt.flag);
        return HYPER_CDF_OK;
    }

    // Sum the lower tail downwards from x with the term ratio.
    const double S = tail_sum(exp_guarded(L), sum_start(pt), pt.x);
    *out = complemented(pt, S);
    return HYPER_CDF_OK;
}
