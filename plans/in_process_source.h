// PROBACC2 called in this process: the models of probacc2/ directly, the
// code the module runs, with no module to load. The plan tests and the
// design benchmark use it; its results are bit-identical with the module's.
#pragma once

#include "plans/acceptance_source.h"

namespace plans {

class InProcessSource final : public AcceptanceSource {
public:
    using AcceptanceSource::evaluate;
    Outcome evaluate(double const* args, int count) override;
};

}  // namespace plans
