// probacc2_eval, the evaluation routine the catalogue lists for "PROBACC2":
// reads the argument values out of the host's frame, evaluates them and
// writes back the result and, for a refused argument, the mark in its slot.
#include <cstring>

#include "module/module.h"
#include "probacc2/probacc2.h"

namespace {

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

}  // namespace

std::int32_t probacc2_eval(ArgumentFrame* frame, double* result) {
    // The host passes six or seven arguments; six selects the binomial model
    // and every other count is read as the seven-argument form.
    const int count = frame->count == 6 ? 6 : 7;
    double values[7] = {argument_value(frame, 1), argument_value(frame, 2), argument_value(frame, 3),
                        argument_value(frame, 4), argument_value(frame, 5), argument_value(frame, 6)};
    if (count == 7) values[6] = argument_value(frame, 7);

    const Probacc2Outcome outcome = evaluate_probacc2(values, count);
    std::memcpy(result, &outcome.value, sizeof *result);
    if (outcome.refused_position > 0) {
        slot_bytes(frame, outcome.refused_position)[offsetof(ArgumentSlot, flags)] |= ARGUMENT_FLAG_MARK;
    }
    return outcome.status;
}
