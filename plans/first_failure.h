// P(accept) of double plans at qualities, through an acceptance source (and
// the remaining-lot model, plans/remaining_lot.h), for
// a search that ends at the first failed call: the failure is kept, and
// every later value is NaN without a call.
#pragma once

#include <cmath>
#include <utility>

#include "plans/acceptance_source.h"
#include "plans/plan.h"
#include "plans/remaining_lot.h"

namespace plans {

class FirstFailure {
public:
    FirstFailure(AcceptanceSource& source, Model const& model) : source_(source), model_(model) {}

    // P(accept) of plan at x (p, or D), or NaN once a call has failed.
    double pa(DoublePlan const& plan, double x) {
        if (failed_) return NAN;
        Outcome o = double_plan_pa(source_, plan, model_, x);
        if (o.ok()) return o.value;
        failure_ = std::move(o);
        failed_ = true;
        return NAN;
    }
    bool failed() const { return failed_; }
    // The first failed call's outcome (meaningful when failed()).
    Outcome const& failure() const { return failure_; }

private:
    AcceptanceSource& source_;
    Model model_;
    bool failed_ = false;
    Outcome failure_;
};

}  // namespace plans
