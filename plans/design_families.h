// The order in which the design searches (plans/design.cpp,
// plans/design_ati.cpp) walk their space: every (c1, r1, c2) with
// c1 < c2 <= max_c and r1 = c2 + 1 (or every r1 from c1 + 2 to c2 + 1), c2
// first, then c1, then r1. With any n2, the plans with n2 = n1 belong to the
// space and are found with few calls, so they are searched first: the best
// of them bounds n1 and n2 in the search over every n2 from the start, which
// finds a plan even when the budget of calls runs out, and soon.
#pragma once

#include "plans/design_request.h"

namespace plans {

// tied(c1, r1, c2, shape) searches n2 = n1 or 2 n1, any_n2(c1, r1, c2) every
// n2; the walk ends as soon as stopped() holds.
template <class Stopped, class Tied, class AnyN2>
void search_families(DesignRequest const& r, Stopped&& stopped, Tied&& tied, AnyN2&& any_n2) {
    auto each = [&](auto&& f) {
        for (double c2 = 1; c2 <= r.max_c && !stopped(); c2 += 1)
            for (double c1 = 0; c1 < c2 && !stopped(); c1 += 1) {
                const double r1_low = r.r1_free ? c1 + 2.0 : c2 + 1.0;
                for (double r1 = r1_low; r1 <= c2 + 1.0 && !stopped(); r1 += 1) f(c1, r1, c2);
            }
    };
    if (r.n2 == SecondSample::Free) each([&](double c1, double r1, double c2) { tied(c1, r1, c2, SecondSample::Equal); });
    each([&](double c1, double r1, double c2) {
        if (r.n2 == SecondSample::Free)
            any_n2(c1, r1, c2);
        else
            tied(c1, r1, c2, r.n2);
    });
}

}  // namespace plans
