// The laws of the sample counts, from the kernels of the core library
// (beta_ratio for binomial counts, hyper_cdf for hypergeometric ones), with
// the range tests PROBACC2 applies before each kernel: the pieces the plan
// measures and the remaining-lot model are built from.
#pragma once

namespace plans {

// P(X <= c) and P(X > c) for X binomial with n trials and probability p:
// 1 - I_p(c + 1, n - c) and I_p(c + 1, n - c). NaN when beta_ratio refuses
// its parameters or does not settle.
double binomial_cdf(double c, double n, double p);
double binomial_upper(double c, double n, double p);

// P(X <= c) for X hypergeometric: a sample of n from N items holding D
// defectives. NaN when hyper_cdf refuses.
double hyper_lower(double c, double n, double D, double N);

// P(X = k) from log-gamma sums and exp_guarded (the form of PROBACC2's walk
// terms): ln C(n, k) + k ln p + (n - k) ln(1 - p), and
// ln C(D, k) + ln C(N - D, n - k) - ln C(N, n). 0 outside the support. The
// relative error grows with the sizes like n ln n times the rounding unit.
double binomial_pmf(double k, double n, double p);
double hyper_pmf(double k, double n, double D, double N);

// E[(D - X) 1{X <= c}] for X hypergeometric (a sample of n from N holding
// D): the defectives left outside the sample when it has at most c. With
// k C(D, k) C(N - D, n - k) / C(N, n) = (n D / N) C(D - 1, k - 1) C(N - D, n - k) / C(N - 1, n - 1),
//   E[X 1{X <= c}] = (n D / N) H(c - 1; N - 1, D - 1, n - 1),
// so the value is D H(c; N, D, n) - (n D / N) H(c - 1; N - 1, D - 1, n - 1).
double hyper_left_below(double c, double n, double D, double N);

// The counts of a sample of n worth summing at fraction defective f: within
// 40 standard deviations (and 40 counts) of the mean n f; the others carry
// less than e^-800 of probability.
struct CountWindow {
    double first = 0, last = -1;
};
CountWindow likely_counts(double n, double f);

}  // namespace plans
