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
#include <cmath>

#include "numeric/host_values.h"
#include "numeric/kernels.h"
#include "numeric/limits.h"

namespace {

// Relative tolerance of the summation: 2^-53 + 2 ulp.
constexpr double SUM_TOLERANCE = 0x1.0000000000002p-53;  // 1.110223024625157e-16

}  // namespace

std::int32_t hyper_cdf(double N, double K, double n, double x, double* out) {
    N = std::floor(N);
    K = std::floor(K);
    n = std::floor(n);
    x = std::floor(x);

    // The range tests are written so that a NaN fails them and is refused.
    if (!(N > 0.0) || N > LARGEST_PARAMETER || !(K >= 0.0) || !(n >= 0.0) || K > N || n > N) {
        *out = MISSING_VALUE;
        return HYPER_CDF_INVALID;
    }

    const double bottom = n + (K - N);
    const double lo = bottom > 0.0 ? bottom : 0.0;
    const double hi = K < n ? K : n;
    if (!(x >= lo) || x > hi) {
        *out = MISSING_VALUE;
        return HYPER_CDF_INVALID;
    }
    if (x == hi) {
        *out = 1.0;
        return HYPER_CDF_OK;
    }

    // Move x at or below the mode; each step complements the result.
    std::int32_t flag = 0;
    const double H = 0.5 * N;
    if (K > H) {
        K = N - K;
        x = n - 1.0 - x;
        flag = 1;
    }
    if (n > H) {
        n = N - n;
        x = K - 1.0 - x;
        flag = 1 - flag;
    }
    if (x > (1.0 + K) * (1.0 + n) / (2.0 + N)) {
        K = N - K;
        x = n - 1.0 - x;
        flag = 1 - flag;
    }

    // ln P(X = x) = ln C(K, x) + ln C(N - K, n - x) - ln C(N, n).
    const double L = log_gamma(1.0 + n) + log_gamma(1.0 + K) - log_gamma(K - (x - 1.0)) -
                     log_gamma((1.0 + n) - x) - log_gamma(1.0 + x) - log_gamma(1.0 + N) +
                     log_gamma((1.0 + N) - n) + log_gamma((1.0 + N) - K) -
                     log_gamma(((1.0 + N) - n) + x - K);

    if (L < EXP_UNDERFLOW_THRESHOLD) {
        *out = static_cast<double>(flag);
        return HYPER_CDF_OK;
    }

    // Sum the lower tail downwards from x with the term ratio.
    double T = exp_guarded(L);
    double S = T;
    double u = ((N - n) + x) - K;
    double v = n - x;
    double w = K - x;
    if (T > SUM_TOLERANCE * T) {
        do {
            v += 1.0;
            w += 1.0;
            T = T * ((u * x) / (v * w));
            u -= 1.0;
            x -= 1.0;
            S += T;
        } while (T > SUM_TOLERANCE * S);
    }

    *out = (flag == 1) ? 1.0 - S : S;
    return HYPER_CDF_OK;
}
