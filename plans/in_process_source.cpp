#include "plans/in_process_source.h"

#include "probacc2/probacc2.h"

namespace plans {

Outcome InProcessSource::evaluate(double const* args, int count) {
    if (count < MIN_ARGS || count > MAX_ARGS) return wrong_count(count, MIN_ARGS, MAX_ARGS);
    const Probacc2Outcome o = evaluate_probacc2(args, count);
    return judge_call(args, count, o.status, o.value, o.refused_position);
}

}  // namespace plans
