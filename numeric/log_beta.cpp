// log_beta: ln B(a, b) = ln Gamma(a) + ln Gamma(b) - ln Gamma(a + b).
//
// Method: with big = max(a, b), small = min(a, b) and s = big + small:
//   - big < 15: the three log_gamma values, (lg(big) + lg(small)) - lg(s).
//   - big >= 15: Stirling's series for ln Gamma(big) - ln Gamma(s) with the
//     two large terms cancelled analytically: ln s = ln big - ln(1 - small/s),
//     the small second logarithm from log1p_series; ln(2 pi)/2 cancels and of
//     the linear terms only +small is left:
//       ((big - 1/2) + small) log1p(-small/s) + small - small ln big
//         + lg(small) + stirling_tail(big) - stirling_tail(s),
//     with ln Gamma(small) taken in full from log_gamma.
//
// Accuracy: below 15 the sum of the three log_gamma errors (about 1e-14
// absolute each, more where lg(small) is large, e.g. ln(1/small)); above 15
// a few ulp of the largest term, ln Gamma(small) or small ln big, with no
// cancellation between the large ln Gamma values.
//
// Special cases: a <= 0 or b <= 0 gives LOG_BETA_SENTINEL, 99.0 (a true value
// reaches 99 only for arguments below about 1e-43). A positive argument at
// or below 2.225073858507202e-308 brings LOG_GAMMA_SENTINEL (-99.0) into the
// sum as a value. NaN arguments give NaN.
#include "numeric/kernels.h"
#include "numeric/log_beta_form.h"

double log_beta(double a, double b) { return log_beta_form(a, b, log_gamma, stirling_tail); }
