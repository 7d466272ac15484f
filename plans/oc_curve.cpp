#include "plans/oc_curve.h"

#include <cmath>
#include <cstdio>

#include "plans/first_failure.h"
#include "plans/searches.h"
#include "text/decimal_ratio.h"
#include "text/numbers.h"

namespace plans {

using text::DecimalRatio;
using text::decimal_ratio;
using text::nice_ceiling;
using text::shortest;

std::string target_text(double target) {
    char text[16];  // two decimals, as the risk points are named: 0.95, 0.10
    std::snprintf(text, sizeof text, "%.2f", target);
    return text;
}

// The binomial risk point: bisection on [0, 1], where P(accept) falls from 1
// to 0, keeping P(lo) >= target > P(hi) until lo and hi are neighbouring
// doubles. The curve is continuous below p = 1; when it stays above the
// target up to the last double below 1 it drops only at p = 1 itself (a plan
// with c1 >= n1, say), and no p has P(accept) = target.
RiskPoint binomial_risk_point(PaFunction const& pa_at, double target) {
    double lo = 0.0, hi = 1.0;
    double pa_lo = 1.0;
    bool failed = false;
    for (int i = 0; i < 200; ++i) {
        const double mid = lo + (hi - lo) / 2;
        if (mid <= lo || mid >= hi) break;
        const double pa = pa_at(mid);
        if (std::isnan(pa)) {  // a failed call: the caller reports it
            failed = true;
            break;
        }
        if (pa >= target) {
            lo = mid;
            pa_lo = pa;
        } else {
            hi = mid;
        }
    }
    RiskPoint point{target, lo, pa_lo, {}};
    // Far above the target next to 1: a jump, not a crossing.
    if (hi == 1.0 && !failed && pa_lo - target > 1e-9) {
        point.absent = "no p with P(accept) = " + target_text(target) + ": ";
        point.absent += pa_lo == 1.0 ? "the plan accepts every lot with p < 1"
                                     : "P(accept) stays above it for every p < 1 (" + shortest(pa_lo) + " just below 1)";
    }
    return point;
}

RiskPoint rate_risk_point(PaFunction const& pa_at, double target) {
    // The bracket: P(0) = 1, and the curve falls to 0 as u grows (every
    // count above c2 rejects); doubling from 1 finds a u with P < target.
    double lo = 0.0, hi = 1.0, pa_lo = 1.0;
    for (int i = 0; i < 64; ++i) {
        const double pa = pa_at(hi);
        if (std::isnan(pa)) return {target, lo, pa_lo, {}};  // a failed call: the caller reports it
        if (pa < target) break;
        lo = hi;
        pa_lo = pa;
        hi *= 2.0;
    }
    for (int i = 0; i < 200; ++i) {
        const double mid = lo + (hi - lo) / 2;
        if (mid <= lo || mid >= hi) break;
        const double pa = pa_at(mid);
        if (std::isnan(pa)) break;
        if (pa >= target) {
            lo = mid;
            pa_lo = pa;
        } else {
            hi = mid;
        }
    }
    return {target, lo, pa_lo, {}};
}

RiskPoint risk_point(PaFunction const& pa, double target, bool at_least, Model const& model) {
    if (model.lot_size_model()) return lot_risk_point(pa, target, at_least, model.N);
    return model.poisson_model() ? rate_risk_point(pa, target) : binomial_risk_point(pa, target);
}

RiskPoint lot_risk_point(PaFunction const& pa_at, double target, bool at_least, double N) {
    // Invariant: P(lo) passes the test "pa >= target" (at_least) or fails
    // "pa <= target"; P(hi) the opposite. P(0) = 1 and P(N) = 0.
    // The smallest D on the high side: P(lo) passes the test "pa >= target"
    // (at_least) or fails "pa <= target", P(hi) the opposite; P(0) = 1 and
    // P(N) = 0. A failed call (NaN) ends the search.
    double lo = 0;
    const double hi = bisect_first_pass(0, N, [&](double D) -> std::optional<bool> {
        const double pa = pa_at(D);
        if (std::isnan(pa)) return std::nullopt;
        const bool low_side = at_least ? pa >= target : !(pa <= target);
        if (low_side) lo = D;
        return !low_side;
    });
    const double x = at_least ? lo : hi;
    RiskPoint point{target, x, pa_at(x), {}};
    // PROBACC2 gives P(accept) = 0 at D = N by its convention, also for a plan
    // that accepts every lot short of that (c1 >= n1, or r1 > n1 and
    // c2 >= n1 + n2: P(accept) = 1 at D = N - 1). Its curve does not fall to
    // the target, so it has no risk point, as in the binomial model, whose
    // curve stays at 1 up to p = 1 for the same plans.
    if (N >= 2 && x >= N - 1 && (at_least || x >= N) && pa_at(N - 1) >= 1.0 - 1e-9)
        point.absent = "no D with P(accept) = " + target_text(target) + ": the plan accepts every lot with D < " +
                       shortest(N);
    return point;
}

RiskPoint indifference_point(PaFunction const& pa, Model const& model) {
    return risk_point(pa, INDIFFERENCE_TARGET, true, model);
}

std::optional<RiskPoint> compute_indifference(AcceptanceSource& source, DoublePlan const& plan, Model const& model,
                                              Outcome* failure) {
    FirstFailure calls(source, model);
    const RiskPoint point = indifference_point([&](double x) { return calls.pa(plan, x); }, model);
    if (!calls.failed()) return point;
    *failure = calls.failure();
    return std::nullopt;
}

namespace {

// The automatic right end of a curve: 1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6 or 8
// times a power of ten.
constexpr double RANGE_HUNDREDTHS[] = {100, 120, 150, 200, 250, 300, 400, 500, 600, 800};
// The step of a grid of whole D: 1, 2 or 5 times a power of ten.
constexpr double WHOLE_STEP_HUNDREDTHS[] = {100, 200, 500};

}  // namespace

double first_quality(Model const& model) { return model.lot_size_model() ? 0.0 : 0.5; }

OcCurve acceptance_curve(PaFunction const& pa, Model const& model, int table_points, double x_max) {
    const bool lot = model.lot_size_model();
    const double N = model.N;
    OcCurve curve;
    curve.producer = risk_point(pa, PRODUCER_TARGET, true, model);
    curve.consumer = risk_point(pa, CONSUMER_TARGET, false, model);

    DecimalRatio range{0, 1};
    if (x_max > 0) {
        range = decimal_ratio(x_max);
    } else {
        // Up to where P(accept) falls to RANGE_TARGET, past the consumer's
        // risk point, rounded up to a nice value.
        const double top = risk_point(pa, RANGE_TARGET, false, model).x;
        // Room to the right of the consumer's risk point for its label.
        const double right = std::max(top, 1.2 * curve.consumer.x);
        range = nice_ceiling(right > 0 ? right : (lot ? 1.0 : 1e-9), RANGE_HUNDREDTHS);
        const double limit = model.quality_max();
        if (range.numerator / range.denominator > limit) range = {limit, 1};
    }
    curve.x_max = range.numerator / range.denominator;

    // p: points evenly spaced values i * numerator / (steps * denominator),
    // each the double nearest to its decimal.
    auto even_grid = [&](int points) {
        std::vector<OcPoint> out;
        const double steps = points - 1;
        for (int i = 0; i < points; ++i) {
            // Exact products below 2^53, one rounding in the division.
            const double x = (i * range.numerator) / (steps * range.denominator);
            out.push_back({x, pa(x)});
        }
        return out;
    };
    // D: whole numbers 0, step, 2 step, ... and the right end.
    auto whole_grid = [&](double step) {
        std::vector<OcPoint> out;
        for (double x = 0; x < curve.x_max; x += step) out.push_back({x, pa(x)});
        out.push_back({curve.x_max, pa(curve.x_max)});
        return out;
    };
    // The smallest step of 1, 2 or 5 times a power of ten, at least 1, that
    // covers the range in at most `rows` steps.
    auto whole_step = [&](int rows) {
        return nice_ceiling(std::max(curve.x_max / rows, 1.0), WHOLE_STEP_HUNDREDTHS).value();
    };

    if (lot) {
        curve.x_max = std::floor(curve.x_max);
        if (curve.x_max < 1) curve.x_max = std::min(1.0, N);
        curve.table = whole_grid(whole_step(table_points - 1));
        curve.fine = whole_grid(whole_step(600));
    } else {
        curve.table = even_grid(table_points);
        curve.fine = even_grid(301);
    }
    return curve;
}

std::optional<OcCurve> compute_oc(AcceptanceSource& source, DoublePlan const& plan, Model const& model,
                                  int table_points, double x_max, Outcome* failure) {
    FirstFailure calls(source, model);
    const PaFunction pa = [&](double x) { return calls.pa(plan, x); };
    // One call first, so that a refused plan is reported before any work;
    // after a failure every value is NaN at once and the result is dropped.
    pa(first_quality(model));
    if (!calls.failed()) {
        OcCurve curve = acceptance_curve(pa, model, table_points, x_max);
        if (!calls.failed()) return curve;
    }
    *failure = calls.failure();
    return std::nullopt;
}

}  // namespace plans
