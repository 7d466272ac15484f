// stirling_tail: the correction term of Stirling's series for ln Gamma,
//   ln Gamma(x) = (x - 1/2) ln x - x + ln(2 pi) / 2 + stirling_tail(x),
// meant for x >= 15.
//
// Method: the asymptotic series sum_k B_2k / (2k (2k - 1) x^(2k-1)) with the
// first six Bernoulli-number terms c1..c6 (1/12, -1/360, 1/1260, -1/1680,
// 1/1188, -691/360360), evaluated as r (c1 + r^2 (c2 + ... + r^2 c6)) with
// r = 1/x, Horner's rule from the highest coefficient.
//
// Accuracy: the first omitted term is 1/(156 x^13); for x >= 15 the series
// error is below 1e-17 and the result is good to about an ulp relative.
//
// Special cases: no checks; x = 0 gives +inf or NaN by IEEE arithmetic,
// +inf gives 0.
#include "numeric/kernels.h"
#include "numeric/log_gamma_stirling.h"

// The coefficients and the evaluation are in numeric/log_gamma_stirling.h,
// shared with the paired form of the lot-size lanes.
double stirling_tail(double x) { return log_gamma_stirling::tail(x); }
