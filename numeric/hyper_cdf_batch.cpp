// hyper_cdf_batch: hyper_cdf for one lot (N, K) at several (n, x), the
// downward tail sums in lanes.
//
// Each evaluation goes through hyper_cdf's steps with hyper_cdf's
// expressions: the floors, the range tests, the top of the support, the
// complementing moves, the nine log-gamma values of the log point
// probability (from the call's memo: those of N, K and n are shared by every
// count of a walk) and the underflow settlement. The sums then run in lanes
// and are complemented here as hyper_cdf does. An argument outside the range
// is left to hyper_cdf itself.
#include "numeric/hyper_cdf_steps.h"
#include "numeric/kernel_lanes.h"
#include "numeric/kernels.h"
#include "numeric/limits.h"

namespace {

using namespace hyper_cdf_steps;

// Evaluations set up before their sums run.
constexpr int CHUNK = 64;

void run_tails(KernelPath path, TailStart const* start, int count, double* sum) {
    if (path == KernelPath::Lanes4) {
        tail_sum_lanes4(start, count, sum);
    } else {
        tail_sum_lanes2(start, count, sum);
    }
}

}  // namespace

void hyper_cdf_batch(double N, double K, double const* n_of, double const* x_of, int count, KernelPath path,
                     KernelMemo* memo, KernelResult* out) {
    if (path == KernelPath::Lanes4 && !kernel_path_available(path)) path = KernelPath::Lanes2;
    auto lg = [memo](double v) { return memo_log_gamma(memo, v); };
    for (int begin = 0; begin < count; begin += CHUNK) {
        const int end = begin + CHUNK < count ? begin + CHUNK : count;
        TailStart start[CHUNK];
        int job[CHUNK];
        Point point[CHUNK];
        // The set-up in stages over the chunk, so that the evaluations'
        // independent log-gamma values and exponentials overlap.
        Point pts[CHUNK];
        bool live[CHUNK];
        for (int i = begin; i < end; ++i) {
            KernelResult* const r = &out[i];
            r->density = 0.0;
            live[i - begin] = false;
            if (path == KernelPath::Reference) {
                r->code = hyper_cdf(N, K, n_of[i], x_of[i], &r->value);
                continue;
            }
            if (settled_by_range(N, K, n_of[i], x_of[i], &pts[i - begin], &r->value, &r->code)) continue;
            move_below_mode(&pts[i - begin]);
            r->code = HYPER_CDF_OK;
            live[i - begin] = true;
        }
        double L_of[CHUNK];
        for (int i = begin; i < end; ++i)
            if (live[i - begin]) L_of[i - begin] = log_point_probability(pts[i - begin], lg);
        int lanes = 0;
        for (int i = begin; i < end; ++i) {
            if (!live[i - begin]) continue;
            KernelResult* const r = &out[i];
            Point const& pt = pts[i - begin];
            const double L = L_of[i - begin];
            if (L < EXP_UNDERFLOW_THRESHOLD) {
                r->value = static_cast<double>(pt.flag);
                continue;
            }
            const double T = exp_guarded(L);
            const SumStart s = sum_start(pt);
            // The lanes compare the terms and sums as bit patterns, which
            // needs them not negative: T >= 0, and x and u = x + (N - n - K)
            // both at least 0 (x lies in the support, whose bottom is
            // n + K - N), so every ratio u x / (v w) is at least 0 until x
            // reaches 0 and ends the sum. Anything else goes to the kernel.
            if (!(s.u >= 0.0 && pt.x >= 0.0 && T >= 0.0)) {
                r->code = hyper_cdf(N, K, n_of[i], x_of[i], &r->value);
                continue;
            }
            if (T > SUM_TOLERANCE * T) {
                start[lanes] = {T, s.u, s.v, s.w, pt.x};
                job[lanes] = i;
                point[lanes] = pt;
                ++lanes;
            } else {
                r->value = complemented(pt, T);
            }
        }
        if (lanes == 0) continue;

        double sum[CHUNK];
        run_tails(path, start, lanes, sum);
        for (int l = 0; l < lanes; ++l) out[job[l]].value = complemented(point[l], sum[l]);
    }
}
