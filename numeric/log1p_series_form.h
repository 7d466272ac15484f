// log1p_series's steps (numeric/log1p_series.cpp describes the method, the
// accuracy and the special cases), inline so that the lean binomial path
// evaluates them without a call; the kernel itself is this.
#pragma once

#include <cmath>

#include "numeric/kernels.h"

namespace log1p_series_steps {

// The rational tail (p0 + p1 w^2) / (1 + q1 w^2); the switch point is
// LOG1P_SERIES_SWITCH (numeric/kernels.h), 1/32.
struct Log1pRational {
    double p0, p1;
    double q1;
};

inline constexpr Log1pRational LOG1P_RATIONAL = {
    .p0 = 0x1.5555555555599p-4,        // 0.08333333333333427
    .p1 = -0x1.381ec323585f1p-9,       // -0.0023812878804825234
    .q1 = -0x1.6db8f7c275aa3p-3,       // -0.178575454351365
};

[[gnu::always_inline]] inline double log1p_series_form(double x) {
    if (std::fabs(x) > LOG1P_SERIES_SWITCH) return std::log(x + 1.0);
    const double w = x / (0.5 * x + 1.0);
    const double w2 = w * w;
    return w + (w2 * w) * ((LOG1P_RATIONAL.p1 * w2 + LOG1P_RATIONAL.p0) / (1.0 + LOG1P_RATIONAL.q1 * w2));
}

}  // namespace log1p_series_steps
