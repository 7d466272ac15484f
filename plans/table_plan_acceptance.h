// Acceptance probabilities of the standard tables' plans, double or single,
// with the reduced plans' gap: P(the lot is accepted), and P(the lot is
// accepted but normal inspection is reinstated from the next lot on).
#pragma once

#include <string>

#include "plans/acceptance_source.h"
#include "plans/plan.h"
#include "plans/sampling_tables.h"

namespace plans {

struct TableAcceptance {
    bool ok = false;
    double pa = 0;         // P(the lot is accepted), counts in a reduced plan's gap included
    double reinstate = 0;  // P(accepted, but normal inspection reinstated); 0 without a gap
    Outcome failure;       // the refused or failed PROBACC2 call, when !ok
};

// At quality x (p, or D in the lot-size model). Double plans through
// PROBACC2 from the source; single plans and first-sample terms through the
// kernels PROBACC2 runs (single_plan_pa).
TableAcceptance table_plan_acceptance(StandardPlan const& plan, Model const& model, double x,
                                      AcceptanceSource& source);

}  // namespace plans
