// binomial_acceptance: "PROBACC2" in its six-argument form, the acceptance
// probability of a double-sampling plan when every item is defective with
// probability p: x1 is binomial with n1 trials, x2 with n2 trials.
//
// P = Prob(x1 <= c1) + sum over c1 < k < r1 of Prob(x1 = k) Prob(x2 <= c2 - k).
// Cumulative probabilities come from the incomplete beta ratio,
// Prob(x <= c) = 1 - I_p(c + 1, n - c) for 0 <= c < n; the sum is the count
// walk of walk.h with the binomial term
//   ln Prob(x1 = k) = ln(n1! / (k! (n1 - k)!)) + k ln p + (n1 - k) ln(1 - p)
// (p^n1 from pow_guarded at k = n1) and the ratio
//   Prob(x1 = k) / Prob(x1 = k + 1) = (1 - p) (k + 1) / ((n1 - k) p).
//
// Accuracy: the first term comes from log-gamma values of size n1 ln n1 that
// cancel, so the absolute error grows about in proportion to n1: measured
// against exact sums, at most 5e-14 for n1 up to 100, 7e-13 up to 1000, about
// 5e-12 at 10^4, 5e-10 at 10^6, 1.5e-8 at 10^7 and 1e-5 near 2^32.
//
// Kernel failures: beta_ratio refusing a parameter above 2147483647, or
// returning -1 (continued fraction not settled, no fallback), gives
// STATUS_BAD_ARGUMENT: with MISSING_VALUE in the first stage, with the partial
// sum in the walk. A count of the walk whose second stage would get a
// parameter n2 - c2 + k or 1 + c2 - k above 2147483647 fails the same way
// where the walk passes it without calling the kernel. A walk is only
// reached after a successful first stage with c1 < n1, so n1 - c1 and c1 + 1
// are at most 2147483647 and n1 < 2^32.
#include <cmath>

#include "numeric/host_values.h"
#include "numeric/kernel_lanes.h"
#include "numeric/kernels.h"
#include "numeric/limits.h"
#include "probacc2/probacc2.h"
#include "probacc2/second_stage_batch.h"
#include "probacc2/walk.h"

namespace {

// Calls with at most this many beta_ratio evaluations evaluate them one at
// a time with the shared values (the lean path); more go to the lanes.
constexpr double FEW_KERNELS = 3.0;

// What the evaluations of one call share on the lean and lane paths: the
// logarithms of p and the memo of log-gamma values; on the lean path also
// the first stage's kernel evaluation (the lane path keeps it with its
// batch).
struct BinomialShared {
    BetaPoint point;
    KernelMemo memo;
    count_walk::FirstStage first;
};

struct BinomialWalk {
    double c2, n1, n2, p;
    double ln_p;       // log(p)
    double ln_not_p;   // log(1 - p)
    double g_n;        // log_gamma(1 + n1)
    BinomialShared* shared;         // null on the reference path
    count_walk::LaneStages* lanes;  // null on the reference and lean paths
};

// log_gamma(x), from the call's memo on the lean and lane paths: the first
// term's values are also log_beta's in the kernels (n1 = n2, small
// parameters).
double walk_log_gamma(BinomialWalk const& w, double x) {
    return w.shared != nullptr ? memo_log_gamma(&w.shared->memo, x) : log_gamma(x);
}

double log_term(BinomialWalk const& w, double k) {
    const double g_k = walk_log_gamma(w, 1.0 + k);
    const double g_nk = walk_log_gamma(w, (1.0 + w.n1) - k);
    return (((w.g_n + k * w.ln_p) + (w.n1 - k) * w.ln_not_p) - g_k) - g_nk;
}

double first_term(BinomialWalk const& w, double k) {
    if (k == w.n1) return pow_guarded(w.p, w.n1);
    return exp_guarded(log_term(w, k));
}

double term_ratio(BinomialWalk const& w, double k) {
    const double ratio = ((1.0 - w.p) * (k + 1.0)) / ((w.n1 - k) * w.p);
    return ratio;
}

count_walk::SecondStage second_stage_range(BinomialWalk const& w, double k) {
    const double x = w.c2 - k;
    if (x < 0.0) return count_walk::SecondStage::Zero;
    if (x >= w.n2) return count_walk::SecondStage::One;
    return count_walk::SecondStage::Kernel;
}

// beta_ratio's parameters at count k.
count_walk::KernelJob kernel_job(BinomialWalk const& w, double k) { return {(1.0 + w.c2) - k, (w.n2 - w.c2) + k}; }

// beta_ratio at p for the parameters (a[i], b[i]), in lanes.
void kernel_batch(BinomialWalk const& w, double const* a, double const* b, int count, KernelResult* out) {
    beta_ratio_batch(w.shared->point, a, b, count, w.lanes->path, &w.shared->memo, out);
}

bool second_stage_kernel(BinomialWalk const& w, double k, double t, double sum, double* q) {
    double ratio;
    if (w.lanes != nullptr) {
        KernelResult const& r = count_walk::lane_second_stage(w, k, t, sum, w.lanes);
        if (r.code != BETA_RATIO_OK) return false;
        ratio = r.value;
    } else if (w.shared != nullptr) {
        // One at a time; a count asking for the first stage's parameters
        // takes its result.
        BinomialShared* const shared = w.shared;
        const count_walk::KernelJob job = kernel_job(w, k);
        KernelResult r;
        if (job.u == shared->first.job.u && job.v == shared->first.job.v) {
            r = shared->first.result;
        } else {
            beta_ratio_at(shared->point, job.u, job.v, &shared->memo, &r);
        }
        if (r.code != BETA_RATIO_OK) return false;
        ratio = r.value;
    } else {
        double density;
        if (beta_ratio(w.p, (1.0 + w.c2) - k, (w.n2 - w.c2) + k, &ratio, &density) != BETA_RATIO_OK) return false;
    }
    *q = 1.0 - ratio;
    return true;
}

// beta_ratio's first test on the parameters of second_stage_kernel: the first
// falls and the second rises with k.
bool second_stage_refused(BinomialWalk const& w, double k) {
    return (1.0 + w.c2) - k > LARGEST_PARAMETER || (w.n2 - w.c2) + k > LARGEST_PARAMETER;
}

static_assert(count_walk::WalkModel<BinomialWalk> && count_walk::BatchedModel<BinomialWalk>);

// The evaluation; shared and lanes are null on the reference path, lanes
// on the lean path.
std::int32_t evaluate(AcceptancePlan const& plan, double p, BinomialShared* shared, count_walk::LaneStages* lanes,
                      double* result) {
    if (p == 0.0) {
        *result = 1.0;
        return STATUS_OK;
    }
    if (p == 1.0) {
        *result = 0.0;
        return STATUS_OK;
    }

    const double n1 = plan.n1;
    // The walk takes only the counts up to n1.
    const double r1_below = plan.r1 - 1.0;
    const double first = r1_below < n1 ? r1_below : n1;
    const double last = plan.c1 + 1.0;
    BinomialWalk w{plan.c2, n1, plan.n2, p, 0.0, 0.0, 0.0, shared, lanes};
    if (shared != nullptr) shared->point = beta_point(p);
    if (lanes != nullptr) lanes->last = last;

    // First stage, Prob(x1 <= c1).
    double first_stage = 1.0;
    if (plan.c1 < n1) {
        double ratio;
        double density;
        const double a = plan.c1 + 1.0;
        const double b = n1 - plan.c1;
        if (lanes != nullptr) {
            // With the second stages of a short walk.
            KernelResult const& r = count_walk::lane_first_stage(w, {a, b}, true, first, last, lanes);
            if (r.code != BETA_RATIO_OK) return STATUS_BAD_ARGUMENT;
            ratio = r.value;
        } else if (shared != nullptr) {
            beta_ratio_at(shared->point, a, b, &shared->memo, &shared->first.result);
            shared->first.job = {a, b};
            if (shared->first.result.code != BETA_RATIO_OK) return STATUS_BAD_ARGUMENT;
            ratio = shared->first.result.value;
        } else if (beta_ratio(p, a, b, &ratio, &density) != BETA_RATIO_OK) {
            return STATUS_BAD_ARGUMENT;
        }
        first_stage = 1.0 - ratio;
    }
    *result = first_stage;

    if (!count_walk::walk_can_contribute(w, first, last)) return STATUS_OK;

    w.g_n = walk_log_gamma(w, 1.0 + n1);
    // 0 < p < 1 here, so the shared point holds std::log(p).
    w.ln_p = shared != nullptr ? shared->point.log_x : std::log(p);
    // Above its switch point log1p_series(-p) is std::log(-p + 1.0), the same
    // double as std::log(1.0 - p): x - y is x + (-y), and addition commutes.
    w.ln_not_p = shared != nullptr && p > LOG1P_SERIES_SWITCH ? shared->point.log_not_x : std::log(1.0 - p);

    const double mode = std::floor((n1 + 1.0) * p);
    return count_walk::walk_counts(w, first, last, mode, result);
}

// True when the call needs at most FEW_KERNELS beta_ratio evaluations (the
// first stage and a short walk's counts), too few to fill the lanes and
// repay the batch's set-up: they are then evaluated one at a time with the
// shared values. A count asking for the first stage's parameters (n1 = n2,
// k = c2 - c1) takes the first stage's result and is not counted. Range
// tests alone decide, in closed form (no loop whose length a branch
// predictor would have to learn); every path gives the same bits.
bool few_kernels(AcceptancePlan const& plan) {
    const double r1_below = plan.r1 - 1.0;
    const double first = r1_below < plan.n1 ? r1_below : plan.n1;
    const double last = plan.c1 + 1.0;
    // The walk's counts whose second stage needs the kernel: 0 <= c2 - k < n2.
    const double top = first < plan.c2 ? first : plan.c2;
    const double bottom_kernel = (plan.c2 - plan.n2) + 1.0;
    const double bottom = last > bottom_kernel ? last : bottom_kernel;
    double kernels = top >= bottom ? (top - bottom) + 1.0 : 0.0;
    if (plan.c1 < plan.n1) {
        // The first stage, unless a count repeats its parameters.
        const double k = plan.c2 - plan.c1;
        kernels += plan.n1 == plan.n2 && k >= bottom && k <= top ? 0.0 : 1.0;
    }
    return kernels <= FEW_KERNELS;
}

}  // namespace

std::int32_t binomial_acceptance_on(AcceptancePlan const& plan, double p, KernelPath path, double* result) {
    if (path == KernelPath::Reference) return evaluate(plan, p, nullptr, nullptr, result);
    BinomialShared shared;
    if (few_kernels(plan)) return evaluate(plan, p, &shared, nullptr, result);
    count_walk::LaneStages lanes;
    lanes.path = path;
    return evaluate(plan, p, &shared, &lanes, result);
}
