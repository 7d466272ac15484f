// Several plans, double and single, compared on one grid of qualities: each
// plan's own risk points, its measures on the common grids and at its risk
// points, and its AOQL with a lot size. What `probacc2 compare` shows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "plans/acceptance_source.h"
#include "plans/measures.h"
#include "plans/oc_curve.h"
#include "plans/plan.h"

namespace plans {

struct ComparisonRequest {
    std::vector<Plan> plans;
    Model model;
    int points = DEFAULT_POINTS;  // rows of the table's grid
    double x_max = 0;             // right end of the grids; 0: the widest of the plans' own ranges
};

// A comparison keeps every plan's curves until they are shown: the most
// plans it takes, and the most values on the table's grid (plans x points).
// Within both, the tool stays under 100 MB for any request.
inline constexpr std::size_t MAX_COMPARED_PLANS = 500;
inline constexpr long long MAX_COMPARED_VALUES = 200000;

// Why a request is beyond those bounds ("" when it is not), in a user's
// words: "300 plans of 100000 points are 30000000 values; ...".
std::string comparison_size_problem(ComparisonRequest const& request);

// One plan of the comparison with everything shown of it.
struct ComparedPlan {
    Plan plan;
    OcCurve curve;                // its own risk points; the grids are the common ones
    std::vector<Measures> table;  // on the table's grid
    std::vector<Measures> fine;   // on the plot's grid
    Measures producer, consumer;  // at the risk points (where they exist)
    std::optional<Aoql> aoql;     // with a lot size
};

// The plan (0-based) whose call failed, and the call.
struct ComparisonFailure {
    std::size_t plan = 0;
    Outcome outcome;
};

// Every plan's curve on one range. A refused plan is found with one call
// before any other work; nullopt and *failure set on a refused or failed
// call.
std::optional<std::vector<ComparedPlan>> compare_plans(AcceptanceSource& source, ComparisonRequest const& request,
                                                       ComparisonFailure* failure);

}  // namespace plans
