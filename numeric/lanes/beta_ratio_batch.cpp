// beta_ratio_batch: beta_ratio at one x for several (a, b), the continued
// fractions in lanes.
//
// Each evaluation goes through beta_ratio's steps with beta_ratio's
// expressions: the parameter bound, the log density from the shared ln x
// and ln(1 - x) and a log_beta whose log_gamma and stirling_tail values come
// from the call's memo, the underflow settlement, the exponential, the tail
// choice and the fraction's starting values. The fractions then run in
// lanes; a settled one is finished here with beta_ratio's final steps. Every
// evaluation outside that ordinary path (x not strictly between 0 and 1, a
// parameter not above 0 or NaN, a denominator the lanes do not carry) is
// left to beta_ratio itself, from the start; a fraction that does not settle
// within the pass limit goes to beta_ratio's fallback step.
//
// beta_ratio_at is one evaluation the same way, its fraction in the kernel's
// own loop; a batch of one is that.
#include <cmath>

#include "numeric/beta_ratio_steps.h"
#include "numeric/kernel_lanes.h"
#include "numeric/lanes/lane_loops.h"
#include "numeric/kernels.h"
#include "numeric/limits.h"

namespace {

using namespace beta_ratio_steps;

// Evaluations set up before their fractions run.
constexpr int CHUNK = 64;

// An evaluation waiting for its fraction.
struct Pending {
    int job;
    double e;  // the density
    Tail tail;
};

bool ordinary(double x, double a, double b) { return x > 0.0 && x < 1.0 && a > 0.0 && b > 0.0; }

// One fraction alone gains nothing from lanes: the kernel's own loop runs it.
// Two run in the 2-lane loop even where 4 lanes are available: loading and
// reloading the idle lanes costs more than the wider loop saves (measured on
// short fractions: 53 to 102 ns for two in 2 lanes, 78 to 119 ns in 4).
void run_fractions(KernelPath path, Pending const* pending, int count, double* estimate, std::int32_t* outcome) {
    if (count == 1) {
        Tail const& tail = pending[0].tail;
        outcome[0] = continued_fraction(tail.pp, tail.q, tail.y, &estimate[0]) ? FRACTION_SETTLED : FRACTION_UNSETTLED;
        return;
    }
    FractionStart start[CHUNK];
    for (int l = 0; l < count; ++l) {
        Tail const& tail = pending[l].tail;
        start[l] = fraction_start(tail.pp, tail.q, tail.y);
    }
    if (path == KernelPath::Lanes4 && count > 2) {
        fraction_lanes4(start, count, estimate, outcome);
    } else {
        fraction_lanes2(start, count, estimate, outcome);
    }
}

}  // namespace

BetaPoint beta_point(double x) {
    // Only an x strictly between 0 and 1 reaches the logarithms in the
    // batch; any other x is left to beta_ratio.
    if (!(x > 0.0 && x < 1.0)) return {x, 0.0, 0.0};
    return {x, std::log(x), log1p_series(-x)};
}

void beta_ratio_at(BetaPoint const& point, double a, double b, KernelMemo* memo, KernelResult* out) {
    out->code = ratio_at_point(
        point.x, point.log_x, point.log_not_x, a, b, &out->value, &out->density,
        [memo](double u, double v) { return memo_log_beta(memo, u, v); }, exp_guarded, continued_fraction);
}

void beta_ratio_batch(BetaPoint const& point, double const* a_of, double const* b_of, int count, KernelPath path,
                      KernelMemo* memo, KernelResult* out) {
    if (count == 1 && path != KernelPath::Reference) {
        beta_ratio_at(point, a_of[0], b_of[0], memo, out);
        return;
    }
    const double x = point.x;
    if (path == KernelPath::Lanes4 && !kernel_path_available(path)) path = KernelPath::Lanes2;

    for (int begin = 0; begin < count; begin += CHUNK) {
        const int end = begin + CHUNK < count ? begin + CHUNK : count;
        Pending pending[CHUNK];
        // The set-up in stages over the chunk, so that the evaluations'
        // independent chains of logarithms and exponentials overlap.
        double log_b[CHUNK];
        bool own[CHUNK];
        for (int i = begin; i < end; ++i) {
            const double a = a_of[i];
            const double b = b_of[i];
            // The range step's cases, and every unordinary argument, go to
            // the kernel itself.
            own[i - begin] =
                path == KernelPath::Reference || !ordinary(x, a, b) || a > LARGEST_PARAMETER || b > LARGEST_PARAMETER;
            if (!own[i - begin]) log_b[i - begin] = memo_log_beta(memo, a, b);
        }
        double L_of[CHUNK];
        for (int i = begin; i < end; ++i) {
            if (!own[i - begin]) L_of[i - begin] = log_density(a_of[i], b_of[i], point.log_x, point.log_not_x, log_b[i - begin]);
        }
        int lanes = 0;
        for (int i = begin; i < end; ++i) {
            const double a = a_of[i];
            const double b = b_of[i];
            KernelResult* const r = &out[i];
            if (own[i - begin]) {
                r->code = beta_ratio(x, a, b, &r->value, &r->density);
                continue;
            }
            const double L = L_of[i - begin];
            if (L < EXP_UNDERFLOW_THRESHOLD) {
                r->density = 0.0;
                r->value = underflow_ratio(x, a, b);
                r->code = BETA_RATIO_OK;
                continue;
            }
            pending[lanes] = {i, exp_guarded(L), choose_tail(x, a, b)};
            ++lanes;
        }
        if (lanes == 0) continue;

        double estimate[CHUNK];
        std::int32_t outcome[CHUNK];
        run_fractions(path, pending, lanes, estimate, outcome);

        for (int l = 0; l < lanes; ++l) {
            Pending const& w = pending[l];
            KernelResult* const r = &out[w.job];
            if (outcome[l] == FRACTION_HANDOVER) {
                r->code = beta_ratio(x, a_of[w.job], b_of[w.job], &r->value, &r->density);
                continue;
            }
            if (outcome[l] == FRACTION_UNSETTLED) {
                r->code = unsettled_fraction(x, a_of[w.job], b_of[w.job], w.e, &r->value, &r->density);
                continue;
            }
            r->value = clamped_ratio(ratio_from_fraction(w.tail, w.e, estimate[l]));
            r->density = w.e;
            r->code = BETA_RATIO_OK;
        }
    }
}
