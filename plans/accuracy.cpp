#include "plans/accuracy.h"

namespace plans {

double accuracy_bound(ModelKind model, double size) {
    double last = 0;
    for (AccuracyRow const& row : ACCURACY) {
        if (row.model != model) continue;
        if (size <= row.max_size) return row.bound;
        last = row.bound;
    }
    return last;
}

double accuracy_size(double const* args, int count) { return count == 7 ? args[6] : args[3]; }

}  // namespace plans
