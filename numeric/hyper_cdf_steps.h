// The steps of hyper_cdf (numeric/hyper_cdf.cpp, which describes the
// method), shared with the batch form in numeric/lanes/hyper_cdf_batch.cpp
// so that both evaluate every expression once, as written here.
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

// The five of the nine log-gamma values of a point probability that do not
// depend on the point: log_gamma of 1 + n, 1 + K, 1 + N, (1 + N) - n and
// (1 + N) - K, for the moved point's K and n.
struct LotValues {
    double g_n, g_K, g_N, g_Nn, g_NK;
};

// The four log-gamma arguments at the point: K - (x - 1), (1 + n) - x,
// 1 + x and ((1 + N) - n) + x - K, in the order the sum takes their values.
inline void point_arguments(Point const& pt, double* a) {
    const double N = pt.N, K = pt.K, n = pt.n, x = pt.x;
    a[0] = K - (x - 1.0);
    a[1] = (1.0 + n) - x;
    a[2] = 1.0 + x;
    a[3] = ((1.0 + N) - n) + x - K;
}

// ln P(X = x) = ln C(K, x) + ln C(N - K, n - x) - ln C(N, n), from the five
// values of the lot and the log-gamma values v of the point's arguments,
// summed in this order.
inline double point_sum(LotValues const& g, double const* v) {
    return g.g_n + g.g_K - v[0] - v[1] - v[2] - g.g_N + g.g_Nn + g.g_NK - v[3];
}

// ln P(X = x) with the point's four values from lg (log_gamma).
template <typename LogGamma>
double log_point_probability(Point const& pt, LotValues const& g, LogGamma lg) {
    double a[4];
    point_arguments(pt, a);
    const double v[4] = {lg(a[0]), lg(a[1]), lg(a[2]), lg(a[3])};
    return point_sum(g, v);
}

// The five values of the lot computed from lg.
template <typename LogGamma>
LotValues lot_values(Point const& pt, LogGamma lg) {
    const double N = pt.N, K = pt.K, n = pt.n;
    return {lg(1.0 + n), lg(1.0 + K), lg(1.0 + N), lg((1.0 + N) - n), lg((1.0 + N) - K)};
}

// The running values u, v, w of the downward sum from x.
struct SumStart {
    double u, v, w;
};

inline SumStart sum_start(Point const& pt) { return {((pt.N - pt.n) + pt.x) - pt.K, pt.n - pt.x, pt.K - pt.x}; }

// The downward sum from the point probability T: its terms while they still
// change the sum by more than the relative tolerance.
inline double tail_sum(double T, SumStart const& start, double x) {
    double S = T;
    double u = start.u;
    double v = start.v;
    double w = start.w;
    if (T > SUM_TOLERANCE * T) {
        do {
            v += 1.0;
            w += 1.0;
            T = T * ((u * x) / (v * w));
            u -= 1.0;
            x -= 1.0;
            S += T;
        } while (T > SUM_TOLERANCE * S);
    }
    return S;
}

// P(X <= x) from the sum S of the moved point.
inline double complemented(Point const& pt, double S) { return (pt.flag == 1) ? 1.0 - S : S; }

}  // namespace hyper_cdf_steps
