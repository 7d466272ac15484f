// Several evaluations of one kernel at a time, with every result bit of the
// one-at-a-time kernels: what the models call (numeric/lanes/ implements it).
//
// A call of "PROBACC2" evaluates beta_ratio (binomial model) or hyper_cdf
// (lot-size model) once for the first stage and once for each count of the
// walk whose term can change the sum. Those evaluations are independent:
// beta_ratio_batch and hyper_cdf_batch take several of them at once and run
// their loops side by side in SIMD lanes (numeric/lanes/lane_loops.h), 2 with
// SSE2 or 4 with AVX2 where the processor and the operating system have it.
// Each result, code and output is the one the kernel gives for the same
// arguments, bit for bit, on every path.
//
// The set-up around the loops shares values between the evaluations of one
// call: ln x and ln(1 - x) of beta_ratio's common x (BetaPoint), a memo of
// log_gamma values keyed by the exact argument (KernelMemo), and hyper_cdf's
// log-gamma values of its lot and sample sizes (HyperLot). Every shared value
// is the one the kernel would compute itself: the same function of the same
// argument, evaluated in the same call (so under the same rounding mode).
// Nothing is kept between calls.
#pragma once

#include <cstdint>

// Which implementation evaluates the kernels of a call.
enum class KernelPath : std::int32_t {
    Reference = 1,  // the one-at-a-time kernels, one call per evaluation
    Lanes2 = 2,     // SSE2, 2 lanes
    Lanes4 = 4,     // AVX2, 4 lanes
};

// True when this processor and operating system can run the path.
bool kernel_path_available(KernelPath path);

// The path PROBACC2 takes: Reference in a build with
// TIRSOLEK_REFERENCE_KERNELS, otherwise the widest lanes available.
KernelPath default_kernel_path();

// Memo of log_gamma values within one call, keyed by the bits of the
// argument. A lookup either finds the value computed earlier for exactly
// that argument or computes and keeps it (replacing an older entry of the
// same slot). Starts empty (a slot is used once its bit in `filled` is set).
struct KernelMemo {
    static constexpr int LOG_GAMMA_SLOTS = 64;
    std::uint64_t log_gamma_filled = 0;
    std::uint64_t log_gamma_key[LOG_GAMMA_SLOTS];
    double log_gamma_value[LOG_GAMMA_SLOTS];
};

double memo_log_gamma(KernelMemo* memo, double x);

// log_beta(a, b) with its log_gamma values from the memo.
double memo_log_beta(KernelMemo* memo, double a, double b);

// One evaluation's outcome: the kernel's return code and outputs.
struct KernelResult {
    std::int32_t code;
    double value;    // beta_ratio's ratio, hyper_cdf's out
    double density;  // beta_ratio's density
};

// beta_ratio's common argument x with the two logarithms every evaluation at
// that x starts from: std::log(x) and log1p_series(-x).
struct BetaPoint {
    double x;
    double log_x;
    double log_not_x;
};
BetaPoint beta_point(double x);

// beta_ratio(point.x, a[i], b[i]) for i < count into out[i]. With a code of
// 1 the outputs are left as they are, as beta_ratio leaves them.
void beta_ratio_batch(BetaPoint const& point, double const* a, double const* b, int count, KernelPath path,
                      KernelMemo* memo, KernelResult* out);
// beta_ratio(point.x, a, b) into out with the point's logarithms and
// log_beta's values from the memo; the fraction in the kernel's own loop.
void beta_ratio_at(BetaPoint const& point, double a, double b, KernelMemo* memo, KernelResult* out);

// The log-gamma values of hyper_cdf that depend only on its lot (N, K) and
// sample size n, kept within one call for evaluations of one lot: those of
// 1 + N, 1 + K and (1 + N) - K, and for up to SAMPLES sample sizes those of
// 1 + n and (1 + N) - n. The arguments are whole numbers below 2^32, so the
// moves of hyper_cdf (K to N - K, n to N - n) only swap the values of a pair:
// 1 + (N - n) and (1 + N) - n are the same double, under every rounding
// mode. Each value is computed when an evaluation first needs it. Starts
// empty; one lot per record.
struct HyperLot {
    static constexpr int SAMPLES = 4;
    bool lot_known = false;
    double g_N, g_K, g_NK;  // log_gamma of 1 + N, 1 + K, (1 + N) - K
    int samples = 0;
    double n[SAMPLES], g_n[SAMPLES], g_Nn[SAMPLES];  // log_gamma of 1 + n, (1 + N) - n
    // While a batch evaluates them together with its points: the lot's
    // values and the sample sizes from pending_from on.
    bool pending_lot = false;
    int pending_from = 0;
};

// The values of the record's lot, for whole N and K with 0 <= K <= N <=
// 2147483647: log_gamma of 1 + N, 1 + K, (1 + N) - K.
void hyper_lot_values(HyperLot* lot, double N, double K, double* g_N, double* g_K, double* g_NK);
// The values of sample size n (whole, 0 <= n <= N): log_gamma of 1 + n and
// (1 + N) - n.
void hyper_sample_values(HyperLot* lot, double N, double n, double* g_n, double* g_Nn);

// hyper_cdf(N, K, n[i], x[i]) for i < count into out[i]; lot holds the
// values of (N, K) shared by the evaluations of the call.
void hyper_cdf_batch(double N, double K, double const* n, double const* x, int count, KernelPath path,
                     HyperLot* lot, KernelResult* out);
