#include "plans/poisson_counts.h"

#include <cmath>

#include "numeric/kernels.h"

namespace plans {

namespace {

bool usable_mean(double mu) { return mu >= 0.0 && mu < INFINITY; }

// P(X <= c) is the smaller tail when c + 1 <= mu: the median of the Poisson
// law lies within [mu - ln 2, mu + 1/3], so P(X <= c) <= 1/2 there up to a
// term; either side then keeps most of its digits.
bool lower_is_smaller(double c, double mu) { return c + 1.0 <= mu; }

// sum of P(X = k) over first <= k <= last (whole numbers).
double sum_terms(double first, double last, double mu) {
    double sum = 0.0;
    for (double k = first; k <= last; k += 1.0) sum += poisson_pmf(k, mu);
    return sum;
}

// The direct sum of the tail on c's side away from the mean: P(X <= c)
// (lower true) or P(X > c); NaN for too many terms.
double tail(double c, double mu, bool lower) {
    const PoissonWindow w = poisson_likely_counts(mu);
    const double first = lower ? w.first : std::fmax(w.first, c + 1.0);
    const double last = lower ? std::fmin(w.last, c) : w.last;
    if (last - first + 1.0 > POISSON_MOST_TERMS) return NAN;
    return sum_terms(first, last, mu);
}

}  // namespace

PoissonWindow poisson_likely_counts(double mu) {
    const double spread = 40.0 * std::sqrt(mu) + 40.0;
    return {std::fmax(0.0, std::floor(mu - spread)), std::ceil(mu + spread)};
}

double poisson_pmf(double k, double mu) {
    if (!usable_mean(mu)) return NAN;
    if (k < 0.0) return 0.0;
    if (mu == 0.0) return k == 0.0 ? 1.0 : 0.0;
    const double log_term = k > 0.0 ? k * std::log(mu) : 0.0;
    return exp_guarded((log_term - mu) - log_gamma(k + 1.0));
}

double poisson_cdf(double c, double mu) {
    if (!usable_mean(mu)) return NAN;
    c = std::floor(c);
    if (c < 0.0) return 0.0;
    if (mu == 0.0) return 1.0;
    if (lower_is_smaller(c, mu)) {
        const double v = tail(c, mu, true);
        return v > 1.0 ? 1.0 : v;
    }
    const double v = 1.0 - tail(c, mu, false);
    return v < 0.0 ? 0.0 : v;
}

double poisson_upper(double c, double mu) {
    if (!usable_mean(mu)) return NAN;
    c = std::floor(c);
    if (c < 0.0) return 1.0;
    if (mu == 0.0) return 0.0;
    if (!lower_is_smaller(c, mu)) {
        const double v = tail(c, mu, false);
        return v > 1.0 ? 1.0 : v;
    }
    const double v = 1.0 - tail(c, mu, true);
    return v < 0.0 ? 0.0 : v;
}

}  // namespace plans
