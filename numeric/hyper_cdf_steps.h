// The steps of hyper_cdf (numeric/hyper_cdf.cpp, which describes the
// method), shared with the batch form in numeric/hyper_cdf_batch.cpp so that
// both evaluate every expression once, as written here.
#pragma once

#include <cmath>
#include <cstdint>

#include "numeric/host_values.h"
#include "numeric/hyper_cdf_constants.h"
#include "numeric/kernels.h"
#include "numeric/limits.h"

namespace hyper_cdf_steps {

// The arguments after the floors and the moves below the mode; flag counts
// the complements (0 or 1).
struct Point {
    double N, K, n, x;
    std::int32_t flag;
};

// Floors the arguments and checks them. Returns true, with the kernel's
// result in *status and *out, for an invalid argument (the tests are written
// so that a NaN fails them) and for x at the top of the support; otherwise
// leaves the floored arguments in *point.
inline bool settled_by_range(double N, double K, double n, double x, Point* point, double* out, std::int32_t* status) {
    N = std::floor(N);
    K = std::floor(K);
    n = std::floor(n);
    x = std::floor(x);
    if (!(N > 0.0) || N > LARGEST_PARAMETER || !(K >= 0.0) || !(n >= 0.0) || K > N || n > N) {
        *out = MISSING_VALUE;
        *status = HYPER_CDF_INVALID;
        return true;
    }
    const double bottom = n + (K - N);
    const double lo = bottom > 0.0 ? bottom : 0.0;
    const double hi = K < n ? K : n;
    if (!(x >= lo) || x > hi) {
        *out = MISSING_VALUE;
        *status = HYPER_CDF_INVALID;
        return true;
    }
    if (x == hi) {
        *out = 1.0;
        *status = HYPER_CDF_OK;
        return true;
    }
    *point = {N, K, n, x, 0};
    return false;
}

// Moves x at or below the mode; each step complements the result.
inline void move_below_mode(Point* pt) {
    const double N = pt->N;
    const double H = 0.5 * N;
    if (pt->K > H) {
        pt->K = N - pt->K;
        pt->x = pt->n - 1.0 - pt->x;
        pt->flag = 1;
    }
    if (pt->n > H) {
        pt->n = N - pt->n;
        pt->x = pt->K - 1.0 - pt->x;
        pt->flag = 1 - pt->flag;
    }
    if (pt->x > (1.0 + pt->K) * (1.0 + pt->n) / (2.0 + N)) {
        pt->K = N - pt->K;
        pt->x = pt->n - 1.0 - pt->x;
        pt->flag = 1 - pt->flag;
    }
}

// ln P(X = x) = ln C(K, x) + ln C(N - K, n - x) - ln C(N, n), from nine
// values of lg (log_gamma, or the same values from a memo).
template <typename LogGamma>
double log_point_probability(Point const& pt, LogGamma lg) {
    const double N = pt.N, K = pt.K, n = pt.n, x = pt.x;
    return lg(1.0 + n) + lg(1.0 + K) - lg(K - (x - 1.0)) - lg((1.0 + n) - x) - lg(1.0 + x) - lg(1.0 + N) +
           lg((1.0 + N) - n) + lg((1.0 + N) - K) - lg(((1.0 + N) - n) + x - K);
}

// The running values u, v, w of the downward sum from x.
struct SumStart {
    double u, v, w;
};

inline SumStart sum_start(Point const& pt) { return {((pt.N - pt.n) + pt.x) - pt.K, pt.n - pt.x, pt.K - pt.x}; }

// P(X <= x) from the sum S of the moved point.
inline double complemented(Point const& pt, double S) { return (pt.flag == 1) ? 1.0 - S : S; }

}  // namespace hyper_cdf_steps
