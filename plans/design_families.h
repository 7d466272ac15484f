// The order in which the design searches (plans/design.cpp,
// plans/design_ati.cpp) walk their space: every (c1, r1, c2) with
// c1 < c2 <= max_c and r1 = c2 + 1 (or every r1 from c1 + 2 to c2 + 1), c2
// first, then c1, then r1. With any n2, the plans with n2 = n1 belong to the
// space and are found with few calls, so they are searched first: the best
// of them bounds n1 and n2 in the search over every n2 from the start, which
// finds a plan even when the budget of calls runs out, and soon.
#pragma once

#include <cmath>
#include <map>
#include <tuple>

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

// The walk over n1 of the pass over every n2 judges the n1 whose largest n2
// worth judging (their top) is not known to meet the constraint in blocks
// that double while they fail: when the plan with the block's last n1 and its
// largest top fails, so does every plan of the block (each has both sizes at
// most that plan's). The block of at most size n1 from n1, whose top is top:
// its last n1 and largest top. It ends before an n1 where the walk ends
// (step(k) nullopt), whose top is known to meet (step(k)->known_met), or
// where the largest top would exceed the n2 allowed with it (largest_n2(k)).
struct N1Block {
    double last, top;
};
template <class Step, class LargestN2>
N1Block n1_block(double n1, double top, double size, Step&& step, LargestN2&& largest_n2) {
    N1Block b{n1, top};
    for (double k = n1 + 1; k < n1 + size; k += 1) {
        const auto s = step(k);
        if (!s || s->known_met || std::fmax(b.top, s->top) > largest_n2(k)) break;
        b.last = k;
        b.top = std::fmax(b.top, s->top);
    }
    return b;
}

// What the pass with n2 = n1 learnt of one (c1, r1, c2), for the pass over
// every n2, of a constraint that, once met, stays met as n1 or n2 grows: the
// plans (n, n) fail it for every n <= fails_to, so every (n1, n2) with both
// sizes at most fails_to fails it; and (n, n) meets it from meets_from on, so
// every (n1, n2) with both sizes at least meets_from meets it.
struct TiedKnowledge {
    double fails_to = 0;
    double meets_from = INFINITY;

    // The largest n2 known to fail with this n1, and the smallest known to
    // meet (INFINITY when none is known).
    double bad_n2(double n1) const { return n1 <= fails_to ? fails_to : 0; }
    double good_n2(double n1) const { return n1 >= meets_from ? meets_from : INFINITY; }
};

// The knowledge of every (c1, r1, c2) the pass with n2 = n1 saw.
class TiedRecord {
public:
    TiedKnowledge& operator()(double c1, double r1, double c2) { return known_[{c1, r1, c2}]; }
    TiedKnowledge find(double c1, double r1, double c2) const {
        const auto it = known_.find({c1, r1, c2});
        return it == known_.end() ? TiedKnowledge{} : it->second;
    }

private:
    std::map<std::tuple<double, double, double>, TiedKnowledge> known_;
};

}  // namespace plans
