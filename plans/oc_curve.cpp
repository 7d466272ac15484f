#include "plans/oc_curve.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "text/numbers.h"

namespace plans {

using text::shortest;

namespace {

struct Evaluator {
    AcceptanceSource& source;
    DoublePlan const& plan;
    Model const& model;
    Outcome failure;
    bool failed = false;

    // P(accept) at quality x; NaN after a failure (recorded once).
    double operator()(double x) {
        if (failed) return NAN;
        Outcome o = source.evaluate(probacc2_arguments(plan, model, x));
        if (!o.ok()) {
            failure = o;
            failed = true;
            return NAN;
        }
        return o.value;
    }
};

}  // namespace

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
        char target_text[16];  // two decimals, as the risk points are named: 0.95, 0.10
        std::snprintf(target_text, sizeof target_text, "%.2f", target);
        point.absent = "no p with P(accept) = " + std::string(target_text) + ": ";
        point.absent += pa_lo == 1.0 ? "the plan accepts every lot with p < 1"
                                     : "P(accept) stays above it for every p < 1 (" + shortest(pa_lo) + " just below 1)";
    }
    return point;
}

RiskPoint lot_risk_point(PaFunction const& pa_at, double target, bool at_least, double N) {
    // Invariant: P(lo) passes the test "pa >= target" (at_least) or fails
    // "pa <= target"; P(hi) the opposite. P(0) = 1 and P(N) = 0.
    double lo = 0, hi = N;
    while (hi - lo > 1) {
        const double mid = std::floor(lo + (hi - lo) / 2);
        const double pa = pa_at(mid);
        if (std::isnan(pa)) break;
        const bool low_side = at_least ? pa >= target : !(pa <= target);
        (low_side ? lo : hi) = mid;
    }
    const double x = at_least ? lo : hi;
    return {target, x, pa_at(x), {}};
}

Nice nice_ceiling(double x) {
    double denominator = 1;
    double scale = 1;  // 10^e as numerator when e >= 0
    // Bring x into [1, 10) times 10^e.
    int e = static_cast<int>(std::floor(std::log10(x)));
    if (e < 0) {
        for (int i = 0; i < -e; ++i) denominator *= 10;
    } else {
        for (int i = 0; i < e; ++i) scale *= 10;
    }
    // Two more decimals in the denominator so 2.5 stays a whole numerator.
    denominator *= 100;
    static constexpr double steps[] = {100, 120, 150, 200, 250, 300, 400, 500, 600, 800, 1000};
    for (double s : steps)
        if (s * scale / denominator >= x * (1 - 1e-12)) return {s * scale, denominator};
    return {1000 * scale, denominator};
}

namespace {

// A user's right end as numerator / denominator with a power-of-ten
// denominator, read from its shortest decimal (0.05 -> 5 / 100), so that the
// grid values are the doubles nearest to their decimals as well; the value
// itself over 1 when it has no such short form.
Nice decimal_ratio(double x) {
    char buffer[40];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific).ptr;
    const std::string text(buffer, end);  // d.ddde[+-]xx
    const auto e_at = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e_at))
        if (c != '.') digits += c;
    const int exponent = std::atoi(text.c_str() + e_at + 1) - static_cast<int>(digits.size() - 1);
    double numerator = std::atof(digits.c_str());
    double denominator = 1;
    for (int i = 0; i < exponent; ++i) numerator *= 10;
    for (int i = 0; i < -exponent; ++i) denominator *= 10;
    if (numerator > 9007199254740992.0 || exponent < -22) return {x, 1};
    return {numerator, denominator};
}

}  // namespace

OcCurve acceptance_curve(PaFunction const& pa, Model const& model, int table_points, double x_max) {
    const bool lot = model.lot_size_model();
    const double N = model.N;
    OcCurve curve;
    curve.producer = lot ? lot_risk_point(pa, 0.95, true, N) : binomial_risk_point(pa, 0.95);
    curve.consumer = lot ? lot_risk_point(pa, 0.10, false, N) : binomial_risk_point(pa, 0.10);

    Nice range{0, 1};
    if (x_max > 0) {
        range = decimal_ratio(x_max);
    } else {
        // Up to where P(accept) falls to 0.05, past the consumer's risk
        // point, rounded up to a nice value.
        const double top = lot ? lot_risk_point(pa, 0.05, false, N).x : binomial_risk_point(pa, 0.05).x;
        // Room to the right of the consumer's risk point for its label.
        const double right = std::max(top, 1.2 * curve.consumer.x);
        range = nice_ceiling(right > 0 ? right : (lot ? 1.0 : 1e-9));
        const double limit = lot ? N : 1.0;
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
    // The smallest step of 1, 2 or 5 times a power of ten that covers the
    // range in at most `rows` steps.
    auto whole_step = [&](int rows) {
        double decade = 1;
        for (; decade < 1e18; decade *= 10)  // bounded, should x_max be NaN
            for (double m : {1.0, 2.0, 5.0})
                if (m * decade * rows >= curve.x_max) return m * decade;
        return decade;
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
    Evaluator f{source, plan, model, {}, false};
    // One call first, so that a refused plan is reported before any work;
    // after a failure every value is NaN at once and the result is dropped.
    f(model.lot_size_model() ? 0.0 : 0.5);
    if (!f.failed) {
        OcCurve curve = acceptance_curve([&f](double x) { return f(x); }, model, table_points, x_max);
        if (!f.failed) return curve;
    }
    *failure = f.failure;
    return std::nullopt;
}

}  // namespace plans
