// log_beta's expression (numeric/log_beta.cpp describes the method) over the
// log_gamma and stirling_tail it is given: the functions themselves, or the
// same values from a call's memo (numeric/lanes/kernel_memo.cpp).
#pragma once

#include <cmath>

#include "numeric/kernels.h"

// lg, st, log and log1p stand for log_gamma, stirling_tail, std::log and
// log1p_series, or give their values from elsewhere.
template <typename LogGamma, typename StirlingTail, typename Log, typename Log1p>
double log_beta_form(double a, double b, LogGamma lg, StirlingTail st, Log log, Log1p log1p) {
    if (a <= 0.0 || b <= 0.0) return LOG_BETA_SENTINEL;
    const double big = b > a ? b : a;
    const double small = b > a ? a : b;
    if (big < STIRLING_FROM) {
        return (lg(big) + lg(small)) - lg(small + big);
    }
    const double s = big + small;
    return (((((big - 0.5) + small) * log1p(-small / s) + small) - small * log(big)) + lg(small) + st(big)) -
           st(s);
}

template <typename LogGamma, typename StirlingTail>
double log_beta_form(double a, double b, LogGamma lg, StirlingTail st) {
    return log_beta_form(
        a, b, lg, st, [](double x) { return std::log(x); }, log1p_series);
}
