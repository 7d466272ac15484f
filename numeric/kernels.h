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

// ln Gamma(x) for x > 0; LOG_GAMMA_SENTINEL for x <= 2.225073858507202e-308.
double log_gamma(double x);
// ln Gamma on x > 0 never falls below -0.1215, so this cannot be a value.
inline constexpr double LOG_GAMMA_SENTINEL = -99.0;

// The tail of Stirling's series for ln Gamma, meant for x >= STIRLING_FROM.
double stirling_tail(double x);
// The argument from which log_gamma and log_beta use Stirling's series.
inline constexpr double STIRLING_FROM = 15.0;

// ln(1 + x) for x > -1, with a rational form in w = 2x / (2 + x) for
// |x| <= LOG1P_SERIES_SWITCH, std::log(x + 1.0) above.
double log1p_series(double x);
inline constexpr double LOG1P_SERIES_SWITCH = 0x1p-5;  // 0.03125

// ln B(a, b); LOG_BETA_SENTINEL when a <= 0 or b <= 0.
double log_beta(double a, double b);
// A true ln B(a, b) reaches 99 only for arguments below about 1e-43.
inline constexpr double LOG_BETA_SENTINEL = 99.0;

// x^y: zero base, logarithmic route for |y| > 2147483647, repeated squaring
// for integral y, domain exception for a negative base, else the fdlibm
// e_pow core (overflow gives MISSING_VALUE, underflow +0.0).
double pow_guarded(double x, double y);

// Regularised incomplete beta ratio I_x(a, b) and the beta density.
std::int32_t beta_ratio(double x, double a, double b, double* ratio, double* density);
// Its results:
inline constexpr std::int32_t BETA_RATIO_OK = 0;
// a or b exceeds 2147483647; ratio and density are left untouched.
inline constexpr std::int32_t BETA_RATIO_TOO_LARGE = 1;
// A domain error or a continued fraction that did not settle, with no
// fallback; ratio -1, density 0.
inline constexpr std::int32_t BETA_RATIO_FAILED = -1;

// Hypergeometric P(X <= x) for a population N with K marked items and a
// sample of n.
std::int32_t hyper_cdf(double N, double K, double n, double x, double* out);
// Its results:
inline constexpr std::int32_t HYPER_CDF_OK = 0;
// An invalid argument; out is then MISSING_VALUE.
inline constexpr std::int32_t HYPER_CDF_INVALID = 1;

// Standard normal distribution function, from Cody's erf and erfc.
double normal_cdf(double x);
