// The numeric kernels: pure functions over IEEE-754 doubles, each evaluated
// in a fixed order with fixed constants (see the header comment of each
// source file for its method, accuracy and special cases).
#pragma once

#include <cstdint>

// e^x with an overflow exception above 709.78271289339 and +0.0 below
// -708.3964185 (Cody and Waite's rational form, single-constant reduction).
double exp_guarded(double x);

// x * 2^k by arithmetic on the exponent field; +inf (with the IEEE overflow
// flag) on exponent overflow, +0.0 on exponent underflow.
double scale_by_pow2(double x, std::int32_t k);

// ln Gamma(x) for x > 0; -99.0 for x <= 2.225073858507202e-308.
double log_gamma(double x);

// The tail of Stirling's series for ln Gamma, meant for x >= 15.
double stirling_tail(double x);

// ln(1 + x) for x > -1, with a rational form in w = 2x / (2 + x) for
// |x| <= 1/32.
double log1p_series(double x);

// ln B(a, b); 99.0 when a <= 0 or b <= 0.
double log_beta(double a, double b);

// x^y: zero base, logarithmic route for |y| > 2147483647, repeated squaring
// for integral y, domain exception for a negative base, else the fdlibm
// e_pow core (overflow gives MISSING_VALUE, underflow +0.0).
double pow_guarded(double x, double y);

// Regularised incomplete beta ratio I_x(a, b) and the beta density.
// Returns 0 on success, 1 when a or b exceeds 2147483647 (outputs untouched),
// -1 on a domain error or an unsettled continued fraction (ratio -1,
// density 0).
std::int32_t beta_ratio(double x, double a, double b, double* ratio, double* density);

// Hypergeometric P(X <= x) for a population N with K marked items and a
// sample of n. Returns 0 on success, 1 on an invalid argument (out is then
// MISSING_VALUE).
std::int32_t hyper_cdf(double N, double K, double n, double x, double* out);

// Standard normal distribution function, from Cody's erf and erfc.
double normal_cdf(double x);
