// The plans of least average total inspection (ATI) under rectifying
// inspection of lots of L items, at the process average P: the double plan
// and, for comparison, the single plan, each subject to one constraint, the
// consumer's point (P(accept) <= beta at the LTPD) or the AOQ limit (AOQL <=
// a limit), the objectives of the Dodge-Romig tables. L is the lot size N in
// the lot-size model, the rectifying lot in the binomial one; ATI and AOQ are
// those of plans/measures.h, the AOQL the largest AOQ double_plan_aoql finds.
//
// The space: every c1 < c2 <= max_c; r1 = c2 + 1, or every r1 from c1 + 2 to
// c2 + 1 (a larger r1 gives the same P(accept), and a lot it sends to the
// second sample is rejected for certain and inspected completely, as it is
// when rejected on the first: the same ATI and AOQ); n2 = n1, n2 = 2 n1, or
// every n2; every n1, with n1 + n2 <= L.
//
// The search rests on three properties, for fixed (c1, r1, c2). Draw the
// items of the lot (or of the process) in a random order; the first sample is
// the first n1 items, the second sample the next n2 (the whole-lot model
// draws its second sample in an order of its own). Growing n1 or n2 by one
// item can only add defectives to x1 and to x1 + x2, so a lot accepted with
// the larger plan is accepted with the smaller one, and the items it leaves
// uninspected, (L - n1) on the first sample or (L - n1 - n2) on the second,
// are fewer. Hence, at every quality,
//   (1) P(accept) falls as n1 or n2 grows: the consumer's point, once met,
//       stays met;
//   (2) the AOQ, the fraction defective times the expected uninspected
//       share, falls as n1 or n2 grows: the AOQ limit, once met, stays met;
//   (3) ATI = n1 Pa1 + (n1 + n2) Pa2 + L (1 - Pa) = L - E[items left
//       uninspected] grows as n1 or n2 grows.
// And, with Pa2 <= P2 = P(c1 < x1 < r1) at the process average,
//   (4) ATI >= L - (L - n1) P(x1 < r1) =: B(n1), which grows with n1 and
//       does not depend on n2; and ATI >= n1 + n2 P2 + (L - n1) Pr1.
// So:
//   n2 tied to n1: the smallest n1 meeting the constraint (galloping and
//     bisection, by 1 and 2) has the least ATI of its (c1, r1, c2) (by 3); n1
//     is searched up to the last n1 whose bound B does not exceed the best
//     ATI found so far.
//   n2 free: the plans with n2 = n1 are searched first; their pass leaves,
//     for each (c1, r1, c2), the largest n with (n, n) failing (every plan
//     with both sizes at most n fails, by 1, 2) and the smallest with (n, n)
//     meeting (every plan with both sizes at least n meets). Then for each n1
//     up to the last whose B does not exceed the best ATI so far, the
//     smallest n2 meeting the constraint is the best of that n1 (by 3); it
//     does not grow with n1 (by 1, 2), so the previous n1's meets with this
//     one and it is found by galloping down from there; no n2 beyond
//     (best - n1 - (L - n1) Pr1) / P2 is tried (by 4), nor any n2 from one
//     whose ATI with an earlier n1 exceeded the best or was judged against
//     it (by 3; ties go to the smaller n1). The first n1 tried is
//     the smallest that can meet the constraint at all: Pa1 <= beta at the
//     LTPD (Pa >= Pa1), or the first sample's own AOQ (that of the single
//     plan (n1, c1), below the double plan's) at most the limit at a few
//     fixed qualities.
// The AOQL constraint is judged first at the quality where the last AOQL
// peaked: an AOQ there above the limit rules the plan out with one call, and
// so (by 2) every smaller one. Galloping on that call alone finds the
// smallest size that passes it; every plan left has an ATI at least that
// size's (by 3), one call, and when that exceeds the best so far the sizes
// are given up before any AOQL is judged. A plan is then judged by a climb
// from the last peak (an AOQ above the limit rules it out), then by a proof
// from a few AOQs that it is within the limit at every quality: the share of
// the lot left uninspected, AOQ / fraction defective, falls as the quality
// worsens (the coupling above, an item more marked defective), so between
// qualities a < b every AOQ is at most fraction(b) times that share at a.
// Only what neither settles costs a whole AOQL (over a thousand calls).
// The single plan (n, c): for each c the smallest n meeting the constraint is
// the best of that c (ATI = L - (L - n) Pa grows with n); that n does not
// fall as c grows, and ATI >= n, so the search ends at the first c whose
// smallest n reaches the best ATI found, or which has none.
//
// Ties in ATI go to the smaller (n1, n2, c1, r1, c2), as in plans/design.h.
// Every P(accept) the search judges comes from PROBACC2 through the
// acceptance source; Pa1, P2, Pr1 from the first-sample kernels.
#pragma once

#include <optional>

#include "plans/acceptance_source.h"
#include "plans/design_request.h"
#include "plans/measures.h"
#include "plans/plan.h"

namespace plans {

// The double plan of least ATI (request.minimise == DesignObjective::Ati,
// with a lot size); nullopt (with *failure) when a PROBACC2 call fails.
std::optional<DesignResult> design_least_ati(AcceptanceSource& source, DesignRequest const& request,
                                             Outcome* failure);

// The single plan of least ATI meeting the same constraint, for c up to
// max_c_single, with its measures at the process average and the
// constraint's value (P(accept) at the LTPD, or the AOQL).
struct SingleAtiDesign {
    bool found = false;
    SinglePlan plan;
    Measures at_average;
    double constraint = 0;
};
SingleAtiDesign design_single_ati(DesignRequest const& request, double max_c_single = 1000);

// The constraint's value for a double plan: P(accept) at the LTPD, or the
// AOQL; nullopt (with *failure) when a PROBACC2 call fails.
std::optional<double> ati_constraint_value(AcceptanceSource& source, DoublePlan const& plan,
                                           DesignRequest const& request, Outcome* failure);

}  // namespace plans
