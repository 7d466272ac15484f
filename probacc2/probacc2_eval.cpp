// probacc2_eval: reads the host's argument frame, screens the arguments in
// position order (missing or non-finite, then negative), truncates the counts
// into an AcceptancePlan, checks that the plan is consistent and hands it to
// the model chosen by the argument count.
#include <cmath>
#include <cstring>

#include "probacc2/probacc2.h"

namespace {

constexpr std::uint64_t EXPONENT_FIELD = 0x7FF0000000000000ull;

unsigned char* slot_bytes(ArgumentFrame* frame, int position) {
    return reinterpret_cast<unsigned char*>(frame) + ARGUMENT_FRAME_SLOTS_OFFSET +
           sizeof(ArgumentSlot) * static_cast<std::size_t>(position - 1);
}

double argument_value(ArgumentFrame* frame, int position) {
    double const* pointer;
    std::memcpy(&pointer, slot_bytes(frame, position) + offsetof(ArgumentSlot, value), sizeof pointer);
    double value;
    std::memcpy(&value, pointer, sizeof value);
    return value;
}

std::int32_t refuse(ArgumentFrame* frame, int position) {
    slot_bytes(frame, position)[offsetof(ArgumentSlot, flags)] |= ARGUMENT_FLAG_MARK;
    return STATUS_INVALID_ARGUMENT;
}

}  // namespace

std::int32_t probacc2_eval(ArgumentFrame* frame, double* result) {
    std::memcpy(result, &MISSING_VALUE_BITS, sizeof *result);

    // The host passes six or seven arguments; six selects the binomial model
    // and every other count is read as the seven-argument form.
    const bool binomial = frame->count == 6;
    const int count = binomial ? 6 : 7;

    double value[7];
    for (int position = 1; position <= count; ++position) {
        const double v = argument_value(frame, position);
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        if ((bits & EXPONENT_FIELD) == EXPONENT_FIELD) return STATUS_BAD_ARGUMENT;
        if (v < 0.0) return refuse(frame, position);  // -0.0 is not below zero
        value[position - 1] = v;
    }

    const AcceptancePlan plan = {std::floor(value[0]), std::floor(value[1]), std::floor(value[2]),
                                 std::floor(value[3]), std::floor(value[4])};
    if (plan.c1 + 1.0 >= plan.r1) return refuse(frame, 2);
    if (plan.c1 >= plan.c2) return refuse(frame, 3);
    if (plan.n1 < 1.0) return refuse(frame, 4);
    if (plan.n2 < 1.0) return refuse(frame, 5);

    if (binomial) {
        const double p = value[5];
        if (p > 1.0) return refuse(frame, 6);
        return binomial_acceptance(plan, p, result);
    }
    const double D = std::floor(value[5]);
    const double N = std::floor(value[6]);
    if (N < plan.n1 + plan.n2 || N < D) return refuse(frame, 7);
    return lot_size_acceptance(plan, D, N, result);
}
