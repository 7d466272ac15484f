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
#include <type_traits>

#include "numeric/beta_ratio_steps.h"
#include "numeric/double_bits.h"
#include "numeric/exp_guarded_form.h"
#include "numeric/host_values.h"
#include "numeric/kernel_lanes.h"
#include "numeric/kernels.h"
#include "numeric/lanes/log_gamma_cache.h"
#include "numeric/limits.h"
#include "numeric/log1p_series_form.h"
#include "numeric/log_beta_form.h"
#include "numeric/log_gamma_stirling.h"
#include "probacc2/probacc2.h"
#include "probacc2/second_stage_batch.h"
#include "probacc2/walk.h"

namespace {

// Calls with at most this many beta_ratio evaluations evaluate them one at
// a time with the shared values (the lean path); more go to the lanes.
constexpr double FEW_KERNELS = 3.0;

// How a call evaluates its kernels, fixed at compile time so that each path
// is its own code: the reference path calls the one-at-a-time kernels; the
// lean path evaluates a few kernels one at a time with the call's shared
// values, the ordinary steps of every kernel inline (the one library call
// is the logarithm; arguments off those steps go to the kernels) and the
// log-gamma values from a short cache; the lane path batches them.
enum class Path { Reference, Lean, Lanes };

struct ReferenceShared {};

// The lean path's shared values: the logarithms of p, the cache of
// log-gamma values and the first stage's kernel evaluation.
struct LeanShared {
    BetaPoint point;
    log_gamma_cache::Cache cache;
    count_walk::FirstStage first;
};

// The lane path's: the logarithms of p, the memo of log-gamma values and the
// lanes' stages (with the first stage's evaluation).
struct LaneShared {
    BetaPoint point;
    KernelMemo memo;
    count_walk::LaneStages stages;
};

template <Path P>
using SharedOf = std::conditional_t<P == Path::Reference, ReferenceShared,
                                    std::conditional_t<P == Path::Lean, LeanShared, LaneShared>>;

template <Path P>
struct BinomialWalk {
    double c2, n1, n2, p;
    double ln_p;       // log(p)
    double ln_not_p;   // log(1 - p)
    double g_n;        // log_gamma(1 + n1)
    SharedOf<P>* shared;
};

// log_gamma(x), on the lean and lane paths from the call's cache or memo:
// the first term's values are also log_beta's in the kernels (n1 = n2,
// small parameters).
template <Path P>
double walk_log_gamma(BinomialWalk<P> const& w, double x) {
    if constexpr (P == Path::Reference) {
        return log_gamma(x);
    } else if constexpr (P == Path::Lean) {
        return log_gamma_cache::log_gamma_of(&w.shared->cache, x);
    } else {
        return memo_log_gamma(&w.shared->memo, x);
    }
}

template <Path P>
double walk_exp(double x) {
    if constexpr (P == Path::Lean) {
        return exp_guarded_steps::exp_guarded_form(x);
    } else {
        return exp_guarded(x);
    }
}

// beta_ratio(p, a, b) on the lean path: the steps inline, log_beta's
// log-gamma values, logarithms and Stirling tails from the call's record.
void lean_beta_ratio(LeanShared* shared, double a, double b, KernelResult* out) {
    log_gamma_cache::Cache* const cache = &shared->cache;
    auto lg = [cache](double x) { return log_gamma_cache::log_gamma_of(cache, x); };
    auto tail = [cache](double x) { return log_gamma_cache::tail_of(cache, x); };
    auto log = [cache](double x) { return log_gamma_cache::log_of(cache, x); };
    auto log_beta = [lg, tail, log](double u, double v) {
        return log_beta_form(u, v, lg, tail, log, log1p_series_steps::log1p_series_form);
    };
    out->code = beta_ratio_steps::ratio_at_point(shared->point.x, shared->point.log_x, shared->point.log_not_x, a, b,
                                                 &out->value, &out->density, log_beta,
                                                 exp_guarded_steps::exp_guarded_form,
                                                 beta_ratio_steps::continued_fraction_form);
}

template <Path P>
double log_term(BinomialWalk<P> const& w, double k) {
    const double g_k = walk_log_gamma(w, 1.0 + k);
    const double g_nk = walk_log_gamma(w, (1.0 + w.n1) - k);
    return (((w.g_n + k * w.ln_p) + (w.n1 - k) * w.ln_not_p) - g_k) - g_nk;
}

template <Path P>
double first_term(BinomialWalk<P> const& w, double k) {
    if (k == w.n1) return pow_guarded(w.p, w.n1);
    return walk_exp<P>(log_term(w, k));
}

template <Path P>
double term_ratio(BinomialWalk<P> const& w, double k) {
    const double ratio = ((1.0 - w.p) * (k + 1.0)) / ((w.n1 - k) * w.p);
    return ratio;
}

template <Path P>
count_walk::SecondStage second_stage_range(BinomialWalk<P> const& w, double k) {
    const double x = w.c2 - k;
    if (x < 0.0) return count_walk::SecondStage::Zero;
    if (x >= w.n2) return count_walk::SecondStage::One;
    return count_walk::SecondStage::Kernel;
}

// beta_ratio's parameters at count k.
template <Path P>
count_walk::KernelJob kernel_job(BinomialWalk<P> const& w, double k) {
    return {(1.0 + w.c2) - k, (w.n2 - w.c2) + k};
}

// beta_ratio at p for the parameters (a[i], b[i]), in lanes.
void kernel_batch(BinomialWalk<Path::Lanes> const& w, double const* a, double const* b, int count,
                  KernelResult* out) {
    beta_ratio_batch(w.shared->point, a, b, count, w.shared->stages.path, &w.shared->memo, out);
}

template <Path P>
bool second_stage_kernel(BinomialWalk<P> const& w, double k, double t, double sum, double* q) {
    double ratio;
    if constexpr (P == Path::Lanes) {
        KernelResult const& r = count_walk::lane_second_stage(w, k, t, sum, &w.shared->stages);
        if (r.code != BETA_RATIO_OK) return false;
        ratio = r.value;
    } else if constexpr (P == Path::Lean) {
        // One at a time; a count asking for the first stage's parameters
        // takes its result.
        LeanShared* const shared = w.shared;
        const count_walk::KernelJob job = kernel_job(w, k);
        KernelResult r;
        if (job.u == shared->first.job.u && job.v == shared->first.job.v) {
            r = shared->first.result;
        } else {
            lean_beta_ratio(shared, job.u, job.v, &r);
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
template <Path P>
bool second_stage_refused(BinomialWalk<P> const& w, double k) {
    return (1.0 + w.c2) - k > LARGEST_PARAMETER || (w.n2 - w.c2) + k > LARGEST_PARAMETER;
}

static_assert(count_walk::WalkModel<BinomialWalk<Path::Reference>> &&
              count_walk::WalkModel<BinomialWalk<Path::Lean>> &&
              count_walk::WalkModel<BinomialWalk<Path::Lanes>> &&
              count_walk::BatchedModel<BinomialWalk<Path::Lanes>>);

// The evaluation on path P.
template <Path P>
std::int32_t evaluate(AcceptancePlan const& plan, double p, SharedOf<P>* shared, double* result) {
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
    BinomialWalk<P> w{plan.c2, n1, plan.n2, p, 0.0, 0.0, 0.0, shared};
    if constexpr (P == Path::Lean) {
        // beta_point(p) inline: 0 < p < 1 here.
        shared->point = {p, std::log(p), log1p_series_steps::log1p_series_form(-p)};
    } else if constexpr (P == Path::Lanes) {
        shared->point = beta_point(p);
    }
    if constexpr (P == Path::Lanes) shared->stages.last = last;

    // First stage, Prob(x1 <= c1).
    double first_stage = 1.0;
    if (plan.c1 < n1) {
        double ratio;
        const double a = plan.c1 + 1.0;
        const double b = n1 - plan.c1;
        if constexpr (P == Path::Lanes) {
            // With the second stages of a short walk.
            KernelResult const& r = count_walk::lane_first_stage(w, {a, b}, true, first, last, &shared->stages);
            if (r.code != BETA_RATIO_OK) return STATUS_BAD_ARGUMENT;
            ratio = r.value;
        } else if constexpr (P == Path::Lean) {
            lean_beta_ratio(shared, a, b, &shared->first.result);
            shared->first.job = {a, b};
            if (shared->first.result.code != BETA_RATIO_OK) return STATUS_BAD_ARGUMENT;
            ratio = shared->first.result.value;
        } else {
            double density;
            if (beta_ratio(p, a, b, &ratio, &density) != BETA_RATIO_OK) return STATUS_BAD_ARGUMENT;
        }
        first_stage = 1.0 - ratio;
    }
    *result = first_stage;

    if (!count_walk::walk_can_contribute(w, first, last)) return STATUS_OK;

    w.g_n = walk_log_gamma(w, 1.0 + n1);
    if constexpr (P == Path::Reference) {
        w.ln_p = std::log(p);
        w.ln_not_p = std::log(1.0 - p);
    } else {
        // 0 < p < 1 here, so the shared point holds std::log(p). Above its
        // switch point log1p_series(-p) is std::log(-p + 1.0), the same double
        // as std::log(1.0 - p): x - y is x + (-y), and addition commutes.
        w.ln_p = shared->point.log_x;
        w.ln_not_p = p > LOG1P_SERIES_SWITCH ? shared->point.log_not_x : std::log(1.0 - p);
    }

    // (n1 + 1) p is positive: floor_of_nonnegative is std::floor there.
    const double mode = binary64::floor_of_nonnegative((n1 + 1.0) * p);
    return count_walk::walk_counts(w, first, last, mode, result);
}

std::int32_t evaluate_lean(AcceptancePlan const& plan, double p, double* result) {
    LeanShared shared;
    return evaluate<Path::Lean>(plan, p, &shared, result);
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
    if (path == KernelPath::Reference) return evaluate<Path::Reference>(plan, p, nullptr, result);
    if (few_kernels(plan)) return evaluate_lean(plan, p, result);
    LaneShared shared;
    shared.stages.path = path;
    return evaluate<Path::Lanes>(plan, p, &shared, result);
}
