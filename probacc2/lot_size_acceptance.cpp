// lot_size_acceptance: "PROBACC2" in its seven-argument form, the acceptance
// probability of a double-sampling plan for a lot of N items holding D
// defectives. Both sample counts are hypergeometric against the whole lot:
// x1 with sample size n1, x2 with sample size n2, each with lot size N and D
// defectives (the lot is not reduced by the first sample).
//
// P = Prob(x1 <= c1) + sum over c1 < k < r1 of Prob(x1 = k) Prob(x2 <= c2 - k),
// the first stage by range tests or hyper_cdf, the sum by the count walk of
// walk.h with the hypergeometric term
//   ln Prob(x1 = k) = ln(D! (N - D)! n1! (N - n1)!)
//                     - ln(N! k! (D - k)! (n1 - k)! (N - n1 - D + k)!)
// and the ratio Prob(x1 = k) / Prob(x1 = k + 1)
//   = (k + 1) (N - n1 - D + k + 1) / ((D - k) (n1 - k)).
//
// Accuracy: the terms come from sums of log-gamma values that grow like
// N ln N and cancel, and hyper_cdf's complemented sums lose accuracy through
// 1 - S, so the absolute error grows with the lot size: measured against exact
// sums, at most 2e-12 for lots up to 10^3, 2e-11 up to 10^4, 4e-10 up to 10^5,
// about 1e-8 at 10^7 and a few 1e-6 near 2^31. So a result next to 1 can come
// out a little above it, and one next to 0 a little below (evaluate_probacc2
// clamps the final result).
//
// Lots above 2147483647 (the largest lot hyper_cdf accepts): paths that need
// no term (D = 0, D = N, c1 above upper1, a walk that is empty or whose second
// stages are all settled to 0) still give their probability; a first stage
// that needs hyper_cdf fails with MISSING_VALUE, and a walk that needs a term
// fails with the partial sum, since at that size the log-gamma sums carry no
// correct digits of the term.
#include <cmath>

#include "numeric/double_bits.h"
#include "numeric/host_values.h"
#include "numeric/kernel_lanes.h"
#include "numeric/kernels.h"
#include "numeric/limits.h"
#include "probacc2/probacc2.h"
#include "probacc2/second_stage_batch.h"
#include "probacc2/walk.h"

namespace {

// The lane path's state of one call: the log-gamma values of the lot, and
// the first stage and the batch of second stages.
struct LotSizeLanes {
    HyperLot lot;
    count_walk::LaneStages stages;
};

struct LotSizeWalk {
    double c2, n1, n2, D, N;
    double lower2, upper2;
    // log_gamma(1 + D) - log_gamma(1 + N) + log_gamma(1 + N - D)
    //   + log_gamma(1 + n1) + log_gamma(1 + N - n1), summed left to right.
    double log_head;
    LotSizeLanes* lanes;  // null on the reference path
};

double log_term(LotSizeWalk const& w, double k) {
    const double g_k = log_gamma(1.0 + k);
    const double g_dk = log_gamma((1.0 + w.D) - k);
    const double g_nk = log_gamma((1.0 + w.n1) - k);
    const double g_rest = log_gamma((((1.0 + w.N) - w.n1) - w.D) + k);
    return (((w.log_head - g_k) - g_dk) - g_nk) - g_rest;
}

double first_term(LotSizeWalk const& w, double k) { return exp_guarded(log_term(w, k)); }

double term_ratio(LotSizeWalk const& w, double k) {
    const double ratio =
        ((k + 1.0) * ((((w.N - w.n1) - w.D) + k) + 1.0)) / ((w.D - k) * (w.n1 - k));
    return ratio;
}

count_walk::SecondStage second_stage_range(LotSizeWalk const& w, double k) {
    const double x = w.c2 - k;
    if (x < w.lower2) return count_walk::SecondStage::Zero;
    if (x > w.upper2) return count_walk::SecondStage::One;
    return count_walk::SecondStage::Kernel;
}

// hyper_cdf's sample and point at count k.
count_walk::KernelJob kernel_job(LotSizeWalk const& w, double k) { return {w.n2, w.c2 - k}; }

// hyper_cdf in the lot for the samples and points (n[i], x[i]), in lanes.
void kernel_batch(LotSizeWalk const& w, double const* n, double const* x, int count, KernelResult* out) {
    hyper_cdf_batch(w.N, w.D, n, x, count, w.lanes->stages.path, &w.lanes->lot, out);
}

bool second_stage_kernel(LotSizeWalk const& w, double k, double t, double sum, double* q) {
    if (w.lanes == nullptr) return hyper_cdf(w.N, w.D, w.n2, w.c2 - k, q) == HYPER_CDF_OK;
    KernelResult const& r = count_walk::lane_second_stage(w, k, t, sum, &w.lanes->stages);
    *q = r.value;
    return r.code == HYPER_CDF_OK;
}

// The walk is only taken for lots up to 2147483647, and c2 - k then lies in
// the support: hyper_cdf refuses no count.
bool second_stage_refused(LotSizeWalk const&, double) { return false; }

static_assert(count_walk::WalkModel<LotSizeWalk> && count_walk::BatchedModel<LotSizeWalk>);

// The evaluation; lanes is null on the reference path.
std::int32_t evaluate(AcceptancePlan const& plan, double D, double N, LotSizeLanes* lanes, double* result) {
    if (D == 0.0) {
        *result = 1.0;
        return STATUS_OK;
    }
    if (D == N) {
        *result = 0.0;
        return STATUS_OK;
    }

    const double n1 = plan.n1;
    const double n2 = plan.n2;
    double lower1 = (n1 - N) + D;
    if (lower1 < 0.0) lower1 = 0.0;
    const double upper1 = D < n1 ? D : n1;
    double lower2 = (n2 - N) + D;
    if (lower2 < 0.0) lower2 = 0.0;
    const double upper2 = D < n2 ? D : n2;

    // The walk takes only the counts inside [lower1, upper1].
    const double r1_below = plan.r1 - 1.0;
    const double first = r1_below < upper1 ? r1_below : upper1;
    const double c1_above = plan.c1 + 1.0;
    const double last = c1_above > lower1 ? c1_above : lower1;
    LotSizeWalk w{plan.c2, n1, n2, D, N, lower2, upper2, 0.0, lanes};
    if (lanes != nullptr) lanes->stages.last = last;

    // First stage, Prob(x1 <= c1); a failing hyper_cdf leaves MISSING_VALUE.
    if (plan.c1 < lower1) {
        *result = 0.0;
    } else if (plan.c1 > upper1) {
        *result = 1.0;
    } else if (lanes != nullptr) {
        // With the second stages of a short walk whose lot is not too large
        // for a term.
        KernelResult const& r =
            count_walk::lane_first_stage(w, {n1, plan.c1}, N <= LARGEST_PARAMETER, first, last, &lanes->stages);
        *result = r.value;
        if (r.code != HYPER_CDF_OK) return STATUS_BAD_ARGUMENT;
    } else if (hyper_cdf(N, D, n1, plan.c1, result) != HYPER_CDF_OK) {
        return STATUS_BAD_ARGUMENT;
    }

    if (!count_walk::walk_can_contribute(w, first, last)) return STATUS_OK;
    if (N > LARGEST_PARAMETER) return STATUS_BAD_ARGUMENT;  // a term is needed: partial sum

    // From here N <= 2147483647, so every count is a whole number below 2^31.
    // The head's values are hyper_cdf's values of the lot (N, D) and sample
    // n1; on the lane path they come from the lot's record.
    double g_N, g_D, g_ND, g_n, g_Nn;
    if (lanes != nullptr) {
        hyper_lot_values(&lanes->lot, N, D, &g_N, &g_D, &g_ND);
        hyper_sample_values(&lanes->lot, N, n1, &g_n, &g_Nn);
    } else {
        g_N = log_gamma(1.0 + N);
        g_D = log_gamma(1.0 + D);
        g_ND = log_gamma((1.0 + N) - D);
        g_n = log_gamma(1.0 + n1);
        g_Nn = log_gamma((1.0 + N) - n1);
    }
    w.log_head = (((g_D - g_N) + g_ND) + g_n) + g_Nn;

    // A non-negative quotient: floor_of_nonnegative is std::floor there.
    const double mode = binary64::floor_of_nonnegative(((n1 + 1.0) * (D + 1.0)) / (N + 2.0));
    return count_walk::walk_counts(w, first, last, mode, result);
}

}  // namespace

std::int32_t lot_size_acceptance_on(AcceptancePlan const& plan, double D, double N, KernelPath path, double* result) {
    if (path == KernelPath::Reference) return evaluate(plan, D, N, nullptr, result);
    LotSizeLanes lanes;
    lanes.stages.path = path;
    return evaluate(plan, D, N, &lanes, result);
}
