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
#include "numeric/kernels.h"
#include "numeric/limits.h"
#include "probacc2/probacc2.h"
#include "probacc2/walk.h"

namespace {

struct BinomialWalk {
    double c2, n1, n2, p;
    double ln_p;       // log(p)
    double ln_not_p;   // log(1 - p)
    double g_n;        // log_gamma(1 + n1)
};

double log_term(BinomialWalk const& w, double k) {
    const double g_k = log_gamma(1.0 + k);
    const double g_nk = log_gamma((1.0 + w.n1) - k);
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

bool second_stage_kernel(BinomialWalk const& w, double k, double* q) {
    double ratio;
    double density;
    if (beta_ratio(w.p, (1.0 + w.c2) - k, (w.n2 - w.c2) + k, &ratio, &density) != BETA_RATIO_OK) return false;
    *q = 1.0 - ratio;
    return true;
}

// beta_ratio's first test on the parameters of second_stage_kernel: the first
// falls and the second rises with k.
bool second_stage_refused(BinomialWalk const& w, double k) {
    return (1.0 + w.c2) - k > LARGEST_PARAMETER || (w.n2 - w.c2) + k > LARGEST_PARAMETER;
}

}  // namespace

std::int32_t binomial_acceptance(AcceptancePlan const& plan, double p, double* result) {
    if (p == 0.0) {
        *result = 1.0;
        return STATUS_OK;
    }
    if (p == 1.0) {
        *result = 0.0;
        return STATUS_OK;
    }

    const double n1 = plan.n1;
    // First stage, Prob(x1 <= c1).
    double first_stage = 1.0;
    if (plan.c1 < n1) {
        double ratio;
        double density;
        if (beta_ratio(p, plan.c1 + 1.0, n1 - plan.c1, &ratio, &density) != BETA_RATIO_OK) {
            return STATUS_BAD_ARGUMENT;
        }
        first_stage = 1.0 - ratio;
    }
    *result = first_stage;

    // The walk takes only the counts up to n1.
    const double r1_below = plan.r1 - 1.0;
    const double first = r1_below < n1 ? r1_below : n1;
    const double last = plan.c1 + 1.0;

    BinomialWalk w{plan.c2, n1, plan.n2, p, 0.0, 0.0, 0.0};
    if (!count_walk::walk_can_contribute(w, first, last)) return STATUS_OK;

    w.g_n = log_gamma(1.0 + n1);
    w.ln_p = std::log(p);
    w.ln_not_p = std::log(1.0 - p);

    const double mode = std::floor((n1 + 1.0) * p);
    return count_walk::walk_counts(w, first, last, mode, result);
}
