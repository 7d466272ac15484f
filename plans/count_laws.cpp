#include "plans/count_laws.h"

#include <cmath>

#include "numeric/kernels.h"

namespace plans {

double binomial_upper(double c, double n, double p) {
    if (c < 0) return 1.0;
    if (c >= n) return 0.0;
    if (p == 0.0) return 0.0;
    if (p == 1.0) return 1.0;
    double ratio, density;
    if (beta_ratio(p, c + 1.0, n - c, &ratio, &density) != BETA_RATIO_OK) return NAN;
    return ratio;
}

double binomial_cdf(double c, double n, double p) {
    if (c < 0) return 0.0;
    if (c >= n) return 1.0;
    if (p == 0.0) return 1.0;
    if (p == 1.0) return 0.0;
    return 1.0 - binomial_upper(c, n, p);
}

double hyper_lower(double c, double n, double D, double N) {
    double low = (n - N) + D;
    if (low < 0.0) low = 0.0;
    const double high = D < n ? D : n;
    if (c < low) return 0.0;
    if (c >= high) return 1.0;
    double out;
    if (hyper_cdf(N, D, n, c, &out) != HYPER_CDF_OK) return NAN;
    return out;
}

double hyper_left_below(double c, double n, double D, double N) {
    if (D == 0.0 || c < 0.0) return 0.0;
    const double below = hyper_lower(c, n, D, N);
    const double found = hyper_lower(c - 1.0, n - 1.0, D - 1.0, N - 1.0);
    return D * below - ((n * D) / N) * found;
}

namespace {

// ln C(n, k) from the log-gamma kernel.
double log_choose(double n, double k) { return (log_gamma(n + 1.0) - log_gamma(k + 1.0)) - log_gamma((n - k) + 1.0); }

}  // namespace

double binomial_pmf(double k, double n, double p) {
    if (k < 0 || k > n) return 0.0;
    if (p == 0.0) return k == 0 ? 1.0 : 0.0;
    if (p == 1.0) return k == n ? 1.0 : 0.0;
    const double log_q = k < n ? (n - k) * log1p_series(-p) : 0.0;
    const double log_p = k > 0 ? k * std::log(p) : 0.0;
    return exp_guarded((log_choose(n, k) + log_p) + log_q);
}

double hyper_pmf(double k, double n, double D, double N) {
    if (k < 0 || k > n || k > D || n - k > N - D) return 0.0;
    if (D == 0.0 || D == N || n == 0.0 || n == N) return 1.0;  // the count is certain within the support
    return exp_guarded((log_choose(D, k) + log_choose(N - D, n - k)) - log_choose(N, n));
}

CountWindow likely_counts(double n, double f) {
    const double mean = n * f, spread = 40.0 * std::sqrt(n * f * (1.0 - f)) + 40.0;
    return {std::fmax(0.0, std::floor(mean - spread)), std::fmin(n, std::ceil(mean + spread))};
}

}  // namespace plans
