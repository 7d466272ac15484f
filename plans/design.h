// The double-sampling plan with the least ASN that meets two risk points:
// P(accept) >= 1 - alpha at the AQL (the producer's risk 1 - P(accept) at
// most alpha) and P(accept) <= beta at the LTPD (the consumer's risk at most
// beta), searched exactly over a stated space; and the smallest
// single-sampling plan that meets the same points.
//
// The space: every c1 < c2 <= max_c; r1 = c2 + 1, or every r1 from c1 + 2 to
// c2 + 1 (a larger r1 gives the same P(accept), since a first-sample count
// above c2 can only lead to rejection, and draws the second sample more
// often, so it is never better); n2 = n1, n2 = 2 n1, or every n2; every n1
// (binomial: n1 and n2 up to 2147483647; lot-size: n1 + n2 up to N).
//
// The search rests on P(accept) falling at every quality as n1 or n2 grows
// (the acceptance region is a lower set in (x1, x2), and the counts grow
// stochastically with the sample sizes), and on every ASN being at least n1:
//   n2 tied to n1: for each (c1, r1, c2), bisection finds the smallest n1
//     meeting the consumer's point and the largest meeting the producer's;
//     every n1 between them meets both, and a scan of that interval, cut off
//     at the best ASN found so far, finds the least ASN.
//   n2 free: the plans with n2 = n1 are searched first (plans/design_families.h),
//     and what they showed of the consumer's point is kept: (n, n) failing
//     makes every plan with both sizes at most n fail, (n, n) meeting makes
//     every plan with both sizes at least n meet. Then for each (c1, r1, c2)
//     and each n1 up to the best ASN so far, the smallest n2 meeting the
//     consumer's point is found by galloping down from the previous n1's (it
//     does not grow with n1); the ASN grows with n2, so that n2 is the best
//     for the n1, and it is kept when it meets the producer's point too. No
//     n2 whose ASN exceeds the best is judged, and the n1 where even the
//     largest n2 left fails are ruled out in blocks that double while they
//     fail, one call each: the plan with the block's last n1 and its largest
//     n2 fails, and so does every plan of the block below it.
// Every P(accept) the search judges comes from PROBACC2 through the
// acceptance source; the ASN from the first-sample kernels (plans/measures.h).
#pragma once

#include <optional>

#include "plans/acceptance_source.h"
#include "plans/design_request.h"
#include "plans/measures.h"
#include "plans/plan.h"

namespace plans {

// Whether a plan meets the two points, with the risks PROBACC2 gives.
struct Assessment {
    Measures at_aql, at_ltpd;
    double producer_risk = 0;  // 1 - P(accept) at the AQL
    double consumer_risk = 0;  // P(accept) at the LTPD
    bool producer_met = false, consumer_met = false;
    bool met() const { return producer_met && consumer_met; }
};
std::optional<Assessment> assess_plan(AcceptanceSource& source, DoublePlan const& plan, DesignRequest const& request,
                                      Outcome* failure);

// The largest ASN over the quality axis (n1 + n2 max P2).
double max_asn(DoublePlan const& plan, Model const& model);

struct SingleDesign {
    bool found = false;
    SinglePlan plan;
    double pa_aql = 0, pa_ltpd = 0;
};
// The smallest n (and with it the smallest c) of a single plan meeting both
// points, for c up to max_c_single.
SingleDesign design_single(DesignRequest const& request, double max_c_single = 1000);

// The least-ASN search (request.minimise one of the ASN objectives); nullopt
// (with *failure) when a PROBACC2 call fails. design_double
// (plans/design_request.h) runs it or the least-ATI search.
std::optional<DesignResult> design_least_asn(AcceptanceSource& source, DesignRequest const& request,
                                             Outcome* failure);

}  // namespace plans
