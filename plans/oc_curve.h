// The operating characteristic (OC) curve of a double-sampling plan: the
// acceptance probability over a grid of lot qualities, and the two risk
// points where it falls to 0.95 and to 0.10.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "plans/acceptance_source.h"
#include "plans/plan.h"

namespace plans {

// The risk points of a curve: where P(accept) falls to PRODUCER_TARGET (the
// producer's risk point) and to CONSUMER_TARGET (the consumer's); the
// automatic range of a curve runs to where it falls to RANGE_TARGET.
inline constexpr double PRODUCER_TARGET = 0.95;
inline constexpr double CONSUMER_TARGET = 0.10;
inline constexpr double RANGE_TARGET = 0.05;
// The indifference quality: where P(accept) falls to one half.
inline constexpr double INDIFFERENCE_TARGET = 0.50;
// A risk point's target as its name reads: "0.95", "0.10".
std::string target_text(double target);

// The rows of a curve's table unless the user asks for others (--points).
inline constexpr int DEFAULT_POINTS = 21;

struct OcPoint {
    double x;   // p, or D
    double pa;  // P(accept)
};

struct RiskPoint {
    double target;  // PRODUCER_TARGET or CONSUMER_TARGET
    double x;       // binomial: the largest p with P(accept) >= target, to the last bit;
                    // lot-size: the largest D with P(accept) >= 0.95, the smallest with <= 0.10
    double pa;      // P(accept) at x
    // Empty when the point exists; otherwise why not, e.g. "no p with
    // P(accept) = 0.95: the plan accepts every lot with p < 1" (x and pa are
    // then meaningless).
    std::string absent;
    bool exists() const { return absent.empty(); }
};

struct OcCurve {
    std::vector<OcPoint> table;  // the grid of the table
    std::vector<OcPoint> fine;   // a denser grid for the plot
    double x_max = 0;            // right end of both grids
    RiskPoint producer{PRODUCER_TARGET, 0, 0, {}};
    RiskPoint consumer{CONSUMER_TARGET, 0, 0, {}};
};

// The risk points of any falling acceptance curve, given as P(accept) at a
// quality (NaN after a failed call, which ends the search).
using PaFunction = std::function<double(double)>;
// Binomial: bisection on [0, 1], keeping P(lo) >= target > P(hi) until lo and
// hi are neighbouring doubles; x = lo.
RiskPoint binomial_risk_point(PaFunction const& pa, double target);
// Lot-size, on whole D: the largest D with P(accept) >= target (at_least), or
// the smallest with P(accept) <= target. One rule in both models: a plan that
// accepts every lot short of all-defective (c1 >= n1, or r1 > n1 and
// c2 >= n1 + n2) has no risk points; PROBACC2's 0 at p = 1 or D = N is its
// convention, not a fall of the plan's curve.
RiskPoint lot_risk_point(PaFunction const& pa, double target, bool at_least, double N);

// Nonconformities per unit u: P(accept) falls from 1 at u = 0 towards 0
// without bound; the bracket [0, 2^k] found by doubling, then bisection to
// neighbouring doubles as in the binomial model. The point always exists.
RiskPoint rate_risk_point(PaFunction const& pa, double target);
// The model's search: binomial, lot-size (at_least as lot_risk_point's) or
// Poisson.
RiskPoint risk_point(PaFunction const& pa, double target, bool at_least, Model const& model);

// The indifference quality by the same searches as the risk points: the
// largest p with P(accept) >= INDIFFERENCE_TARGET, or the largest whole D.
RiskPoint indifference_point(PaFunction const& pa, Model const& model);
// The same through a source; nullopt and *failure on a refused or failed call.
std::optional<RiskPoint> compute_indifference(AcceptanceSource& source, DoublePlan const& plan, Model const& model,
                                              Outcome* failure);

// The curve of any falling acceptance function on the quality axis of the
// model: p in [0, 1], or whole D in [0, N] (lot). x_max as for compute_oc.
OcCurve acceptance_curve(PaFunction const& pa, Model const& model, int table_points, double x_max);

// The quality of a curve's first call, made before any other so that a
// refused plan is reported at once: p = 1/2, or D = 0.
double first_quality(Model const& model);

// Computes the curve; x_max <= 0 picks the range automatically (up to where
// P(accept) falls to 0.05, rounded up to 1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6 or 8
// times a power of ten). On a refused or failed call returns nullopt and sets *failure.
// The plan's values and the model's N are passed to PROBACC2 as given (the
// module takes their whole parts).
std::optional<OcCurve> compute_oc(AcceptanceSource& source, DoublePlan const& plan, Model const& model,
                                  int table_points, double x_max, Outcome* failure);

}  // namespace plans
