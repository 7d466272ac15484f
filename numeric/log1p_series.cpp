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
#include <cmath>

#include "numeric/kernels.h"

namespace {

// The rational tail (p0 + p1 w^2) / (1 + q1 w^2); the switch point is
// LOG1P_SERIES_SWITCH (numeric/kernels.h), 1/32.
struct Log1pRational {
    double p0, p1;
    double q1;
};

constexpr Log1pRational LOG1P_RATIONAL = {
    .p0 = 0x1.5555555555599p-4,        // 0.08333333333333427
    .p1 = -0x1.381ec323585f1p-9,       // -0.0023812878804825234
    .q1 = -0x1.6db8f7c275aa3p-3,       // -0.178575454351365
};

}  // namespace

double log1p_series(double x) {
    if (std::fabs(x) > LOG1P_SERIES_SWITCH) return std::log(x + 1.0);
    const double w = x / (0.5 * x + 1.0);
    const double w2 = w * w;
    return w + (w2 * w) * ((LOG1P_RATIONAL.p1 * w2 + LOG1P_RATIONAL.p0) / (1.0 + LOG1P_RATIONAL.q1 * w2));
}
