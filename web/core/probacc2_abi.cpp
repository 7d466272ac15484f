// The page's calls into PROBACC2: plain C functions over the wasm memory, so
// that JavaScript passes a Float64Array's address and reads the results back
// from typed arrays. Each evaluation is the module's own evaluate_probacc2,
// on the default kernel path of this build (2 lanes of wasm SIMD).
#include <cstdint>

#include "probacc2/probacc2.h"

extern "C" {

// One call: values[0..count-1] as PROBACC2 takes them (count 6 or 7). Writes
// the result (a probability or the host's missing value) to *value and the
// refused argument's position (1-based, 0 when none) to *refused; returns
// the status.
__attribute__((used)) std::int32_t tk_probacc2(double const* values, int count, double* value, std::int32_t* refused) {
    const Probacc2Outcome outcome = evaluate_probacc2(values, count);
    *value = outcome.value;
    *refused = outcome.refused_position;
    return outcome.status;
}

// Many calls: the argument lists one after the other in values, call i
// taking counts[i] of them (6 or 7). Writes status[i] and value[i].
__attribute__((used)) void tk_probacc2_rows(double const* values, std::int32_t const* counts, int rows,
                                            std::int32_t* status, double* value) {
    for (int i = 0; i < rows; ++i) {
        const Probacc2Outcome outcome = evaluate_probacc2(values, counts[i]);
        status[i] = outcome.status;
        value[i] = outcome.value;
        values += counts[i];
    }
}

}  // extern "C"
