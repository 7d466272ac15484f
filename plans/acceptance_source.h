// Where every acceptance probability of plans/ comes from: one PROBACC2 call
// per request. Two sources give the same bits for the same arguments:
//   plans::InProcessSource (plans/in_process_source.h) calls the models of
//     probacc2/ directly, the code the module runs;
//   answers::ModuleSource (answers/module_source.h) loads the module through the
//     reference host and calls it through the host's argument frames, as a
//     host user's call goes.
#pragma once

#include <vector>

#include "plans/outcome.h"

namespace plans {

class AcceptanceSource {
public:
    virtual ~AcceptanceSource() = default;
    // One call of PROBACC2 with count values at args (6: c1 r1 c2 n1 n2 p;
    // 7: c1 r1 c2 n1 n2 D N). Safe to call from several threads at once.
    virtual Outcome evaluate(double const* args, int count) = 0;
    Outcome evaluate(std::vector<double> const& args) { return evaluate(args.data(), static_cast<int>(args.size())); }
};

}  // namespace plans
