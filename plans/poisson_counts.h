// The law of a count of nonconformities: X Poisson with mean mu = n u, for a
// sample of n units with u nonconformities per unit on average.
//
// Method. Each term P(X = k) = e^(k ln mu - mu - ln k!) comes from the
// log-gamma kernel and exp_guarded (the form of the binomial and
// hypergeometric terms of plans/count_laws.h). The distribution function is
// summed term by term over the counts within 40 standard deviations (and 40
// counts) of the mean, the others carrying less than e^-800: the tail on the
// side of c away from the mean is summed directly (k <= c when c + 1 <= mu,
// k > c otherwise) and the other side is its complement, so the smaller of
// P(X <= c) and P(X > c) keeps its relative accuracy.
//
// Accuracy. A term's exponent is computed with an absolute error of a few
// units of (mu + k |ln mu|) times the rounding unit 2^-53, so its relative
// error grows with the mean like that of the other count laws (about 1e-12
// at mu = 10^4). The reference values of tests/data/poisson_reference.txt
// (mpmath, 40 digits, tools/make_poisson_reference.py) bound it.
//
// Special cases. mu = 0: X = 0 for certain. c < 0: P(X <= c) = 0. A mean
// that is negative, infinite or NaN, or a window of more than
// POISSON_MOST_TERMS counts (a mean above some 10^9), gives NaN.
#pragma once

namespace plans {

inline constexpr double POISSON_MOST_TERMS = 4.0e6;

// P(X = k).
double poisson_pmf(double k, double mu);
// P(X <= c) and P(X > c).
double poisson_cdf(double c, double mu);
double poisson_upper(double c, double mu);

// The counts worth summing for a mean mu: within 40 standard deviations (and
// 40 counts) of it.
struct PoissonWindow {
    double first = 0, last = -1;
};
PoissonWindow poisson_likely_counts(double mu);

}  // namespace plans
