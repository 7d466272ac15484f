// evaluate_probacc2: screens the arguments in position order (missing or
// non-finite, then negative), truncates the counts into an AcceptancePlan,
// checks that the plan is consistent and hands it to the model chosen by the
// argument count. A successful result is clamped to [0, 1]: the sums of
// log-gamma values that grow like n ln n carry rounding errors that can put a
// probability next to 0 or 1 a little outside; a partial sum left by a
// failure is passed on as it is.
#include <cmath>

#include "numeric/double_bits.h"
#include "numeric/host_values.h"
#include "probacc2/probacc2.h"

namespace {

Probacc2Outcome refuse(int position) { return {STATUS_INVALID_ARGUMENT, MISSING_VALUE, position}; }

// Above 1 gives 1, below 0 gives +0; everything in [0, 1] keeps its bits.
Probacc2Outcome clamped(Probacc2Outcome outcome) {
    if (outcome.status != STATUS_OK) return outcome;
    if (outcome.value > 1.0) outcome.value = 1.0;
    if (outcome.value < 0.0) outcome.value = 0.0;
    return outcome;
}

}  // namespace

Probacc2Outcome evaluate_probacc2(double const* values, int count) {
    return evaluate_probacc2_on(values, count, default_kernel_path());
}

Probacc2Outcome evaluate_probacc2_on(double const* values, int count, KernelPath path) {
    const bool binomial = count == 6;
    for (int position = 1; position <= count; ++position) {
        const double v = values[position - 1];
        // Infinities, NaNs and the host's missing value.
        if (binary64::exponent_field(v) == binary64::EXPONENT_ALL_ONES) {
            return {STATUS_BAD_ARGUMENT, MISSING_VALUE, 0};
        }
        if (v < 0.0) return refuse(position);  // -0.0 is not below zero
    }

    // Every value is finite and not negative here, so floor_of_nonnegative
    // gives std::floor's bits.
    using binary64::floor_of_nonnegative;
    const AcceptancePlan plan = {floor_of_nonnegative(values[0]), floor_of_nonnegative(values[1]),
                                 floor_of_nonnegative(values[2]), floor_of_nonnegative(values[3]),
                                 floor_of_nonnegative(values[4])};
    if (plan.c1 + 1.0 >= plan.r1) return refuse(2);
    if (plan.c1 >= plan.c2) return refuse(3);
    if (plan.n1 < 1.0) return refuse(4);
    if (plan.n2 < 1.0) return refuse(5);

    Probacc2Outcome outcome = {STATUS_OK, MISSING_VALUE, 0};
    if (binomial) {
        const double p = values[5];
        if (p > 1.0) return refuse(6);
        outcome.status = binomial_acceptance_on(plan, p, path, &outcome.value);
        return clamped(outcome);
    }
    const double D = floor_of_nonnegative(values[5]);
    const double N = floor_of_nonnegative(values[6]);
    if (N < plan.n1 + plan.n2 || N < D) return refuse(7);
    outcome.status = lot_size_acceptance_on(plan, D, N, path, &outcome.value);
    return clamped(outcome);
}
