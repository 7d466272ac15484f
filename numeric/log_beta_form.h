// log_beta's expression (numeric/log_beta.cpp describes the method) over the
// log_gamma and stirling_tail it is given: the functions themselves, or the
// same values from a call's memo (numeric/lanes/kernel_memo.cpp).
#pragma once

#include <cmath>

#include "numeric/kernels.h"

template <typename LogGamma, typename StirlingTail>
double log_beta_form(double a, double b, LogGamma lg, StirlingTail st) {
    if (a <= 0.0 || b <= 0.0) return LOG_BETA_SENTINEL;
    const double big = b > a ? b : a;
    const double small = b > a ? a : b;
    if (big < STIRLING_FROM) {
        return (lg(big) + lg(small)) - lg(small + big);
    }
    const double s = big + small;
    return (((((big - 0.5) + small) * log1p_series(-small / s) + small) - small * std::log(big)) + lg(small) +
            st(big)) -
           st(s);
}
