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
#include <cmath>

#include "numeric/kernel_lanes.h"
#include "numeric/kernels.h"
#include "numeric/limits.h"

namespace {

// hyper_cdf's summation tolerance, 2^-53 + 2 ulp.
constexpr double TOLERANCE = 0x1.0000000000002p-53;  // 1.110223024625157e-16
constexpr int CHUNK = 16;

void run_tails(KernelPath path, TailStart const* start, int count, double* sum) {
    if (path == KernelPath::Lanes4) {
        tail_sum_lanes4(start, count, sum);
    } else {
        tail_sum_lanes2(start, count, sum);
    }
}

}  // namespace

void hyper_cdf_batch(double N_in, double K_in, double const* n_of, double const* x_of, int count, KernelPath path,
                     KernelMemo* memo, KernelResult* out) {
    if (path == KernelPath::Lanes4 && !kernel_path_available(path)) path = KernelPath::Lanes2;
    for (int begin = 0; begin < count; begin += CHUNK) {
        const int end = begin + CHUNK < count ? begin + CHUNK : count;
        TailStart start[CHUNK];
        int job[CHUNK];
        std::int32_t flag_of[CHUNK];
        int lanes = 0;
        for (int i = begin; i < end; ++i) {
            KernelResult* const r = &out[i];
            r->density = 0.0;
            if (path == KernelPath::Reference) {
                r->code = hyper_cdf(N_in, K_in, n_of[i], x_of[i], &r->value);
                continue;
            }
            const double N = std::floor(N_in);
            double K = std::floor(K_in);
            double n = std::floor(n_of[i]);
            double x = std::floor(x_of[i]);
            if (!(N > 0.0) || N > LARGEST_PARAMETER || !(K >= 0.0) || !(n >= 0.0) || K > N || n > N) {
                r->code = hyper_cdf(N_in, K_in, n_of[i], x_of[i], &r->value);
                continue;
            }
            const double bottom = n + (K - N);
            const double lo = bottom > 0.0 ? bottom : 0.0;
            const double hi = K < n ? K : n;
            if (!(x >= lo) || x > hi) {
                r->code = hyper_cdf(N_in, K_in, n_of[i], x_of[i], &r->value);
                continue;
            }
            r->code = HYPER_CDF_OK;
            if (x == hi) {
                r->value = 1.0;
                continue;
            }

            std::int32_t flag = 0;
            const double H = 0.5 * N;
            if (K > H) {
                K = N - K;
                x = n - 1.0 - x;
                flag = 1;
            }
            if (n > H) {
                n = N - n;
                x = K - 1.0 - x;
                flag = 1 - flag;
            }
            if (x > (1.0 + K) * (1.0 + n) / (2.0 + N)) {
                K = N - K;
                x = n - 1.0 - x;
                flag = 1 - flag;
            }

            const double L = memo_log_gamma(memo, 1.0 + n) + memo_log_gamma(memo, 1.0 + K) -
                             memo_log_gamma(memo, K - (x - 1.0)) - memo_log_gamma(memo, (1.0 + n) - x) -
                             memo_log_gamma(memo, 1.0 + x) - memo_log_gamma(memo, 1.0 + N) +
                             memo_log_gamma(memo, (1.0 + N) - n) + memo_log_gamma(memo, (1.0 + N) - K) -
                             memo_log_gamma(memo, ((1.0 + N) - n) + x - K);
            if (L < EXP_UNDERFLOW_THRESHOLD) {
                r->value = static_cast<double>(flag);
                continue;
            }

            const double T = exp_guarded(L);
            const double u = ((N - n) + x) - K;
            const double v = n - x;
            const double w = K - x;
            if (T > TOLERANCE * T) {
                start[lanes] = {T, u, v, w, x};
                job[lanes] = i;
                flag_of[lanes] = flag;
                ++lanes;
            } else {
                r->value = (flag == 1) ? 1.0 - T : T;
            }
        }
        if (lanes == 0) continue;

        double sum[CHUNK];
        run_tails(path, start, lanes, sum);
        for (int l = 0; l < lanes; ++l) {
            const double S = sum[l];
            out[job[l]].value = (flag_of[l] == 1) ? 1.0 - S : S;
        }
    }
}
