// log1p_series: ln(1 + x) for x > -1.
//
// Method: for |x| <= 1/32, with w = 2x / (2 + x) (formed as x / (0.5 x + 1)),
// ln(1 + x) = 2 atanh(w / 2) = w + w^3/12 + w^5/80 + ...; the tail after w
// is w^3 times a rational form (p0 + p1 w^2) / (1 + q1 w^2) in w^2, so the
// leading w carries the result and the correction only its last bits. Above
// 1/32 in magnitude: the library's log(x + 1).
//
// Accuracy: within two units in the last place on [-1/32, 1/32]; above, the
// accuracy of log and the rounding of x + 1.
//
// Special cases: no checks. log1p_series(0) = 0 (and -0 gives -0); x = -1
// gives -inf and x < -1 NaN through log.
#include "numeric/kernels.h"
#include "numeric/log1p_series_form.h"

double log1p_series(double x) { return log1p_series_steps::log1p_series_form(x); }
