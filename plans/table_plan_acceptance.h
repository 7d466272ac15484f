// Acceptance probabilities of the standard tables' plans, double or single,
// with the reduced plans' gap: P(the lot is accepted), and P(the lot is
// accepted but normal inspection is reinstated from the next lot on).
#pragma once

#include <string>

#include "plans/sampling_tables.h"

namespace plans {

// The quality the lots are drawn at: a process fraction defective p
// (binomial model), or a lot of N items holding D defectives (the lot-size
// model of PROBACC2: both samples drawn from the whole lot).
struct TableQuality {
    bool lot = false;
    double p = 0;
    double D = 0, N = 0;
};

struct TableAcceptance {
    bool ok = false;
    double pa = 0;         // P(the lot is accepted), counts in a reduced plan's gap included
    double reinstate = 0;  // P(accepted, but normal inspection reinstated); 0 without a gap
    std::string error;     // why there is no value (a refused argument), when !ok
};

// Double plans through PROBACC2 (evaluate_probacc2, the module's own code),
// single plans and first-sample terms through the kernels PROBACC2 runs.
TableAcceptance table_plan_acceptance(StandardPlan const& plan, TableQuality const& quality);

// P(X <= c) for the count X of defectives in a sample of n at the quality:
// binomial 1 - I_p(c + 1, n - c), or hypergeometric from the whole lot; NaN
// when a kernel refuses.
double sample_count_cdf(double c, double n, TableQuality const& quality);

}  // namespace plans
