// Measures of double- and single-sampling plans beyond P(accept): the
// probabilities of the first-sample outcomes, the average sample number
// (ASN), and under rectifying inspection the average outgoing quality (AOQ),
// the average total inspection (ATI) and the AOQ limit (AOQL).
//
// For a double plan (c1, r1, c2, n1, n2) with x1 defectives in the first
// sample:
//   Pa1 = P(x1 <= c1)         accepted on the first sample
//   P2  = P(c1 < x1 < r1)     a second sample drawn
//   Pr1 = P(x1 >= r1)         rejected on the first sample
//   Pa  = PROBACC2 from the acceptance source, exactly the value a host user sees
//         (or the remaining-lot model's, plans/remaining_lot.h)
//   Pa2 = Pa - Pa1            accepted after the second sample; where that is
//                             below Pa / 1024, the direct sum over the counts
//   ASN = n1 + n2 P2          both samples inspected completely
// Rectifying inspection of a lot of L items (rejected lots are inspected
// completely, every defective found is replaced):
//   AOQ = p (Pa1 (L - n1) + Pa2 (L - n1 - n2)) / L
//         (the fraction defective times the expected uninspected share)
//   AOQ left = E[defectives left after inspection] / L (the textbook AOQ;
//         the same in the binomial model, larger in the lot-size one)
//   ATI = n1 Pa1 + (n1 + n2) Pa2 + L (1 - Pa)
// In the lot-size model L is the lot size N and p = D / N. The AOQL is the
// largest AOQ over the quality axis, every local maximum searched.
// At p = 1 (D = N) the first sample finds n1 defectives for certain, and
// Pa1, P2, Pr1 and the ASNs follow from the plan (they sum to 1; Pa1 = 1
// for a plan with c1 >= n1); P(accept) is PROBACC2's, 0 there by its
// convention (the remaining-lot model gives the plan's own), and there only
// Pa1 + Pa2 may exceed it.
//
// Pa1, P2, Pr1 and the single-plan values come from the kernels of the core
// library (beta_ratio for binomial counts, hyper_cdf for hypergeometric
// ones), the code PROBACC2 itself runs. Pa1 is kept within [0, Pa] and Pa2 is
// chosen so that Pa1 + Pa2 == Pa holds exactly in double arithmetic, but at
// that end point.
#pragma once

#include <optional>
#include <vector>

#include "plans/acceptance_source.h"
#include "plans/plan.h"

namespace plans {

// Every measure of a double plan at one quality x (p, or D). aoq and ati are
// NaN without a lot size; asn_curtailed is NaN where it cannot be computed.
struct Measures {
    double x = 0;
    double pa = 0, pa1 = 0, pa2 = 0, p2 = 0, pr1 = 0;
    double asn = 0;
    double asn_curtailed = 0;  // the second sample inspected only until rejection is certain
    double aoq = 0, ati = 0;
    // The expected defectives left in the lot after inspection, over the lot
    // size (the textbook AOQ); equal to aoq in the binomial model. NaN
    // without a lot size.
    double aoq_left = 0;
};

// P(reject) = 1 - P(accept): a lot the plan does not accept it rejects.
inline double rejection_probability(double pa) { return 1 - pa; }

// The same for a single plan (n, c): pa, asn = n, aoq and ati; the other
// fields hold pa1 = pa, pa2 = p2 = 0, pr1 = 1 - pa, asn_curtailed = n.
Measures single_plan_measures(SinglePlan const& plan, Model const& model, double x);

// P(accept) of a single plan from the kernels; NaN when a kernel refuses.
double single_plan_pa(SinglePlan const& plan, Model const& model, double x);

// Every measure of a double plan at x; Pa from the source. On a refused
// or failed PROBACC2 call returns nullopt and sets *failure.
std::optional<Measures> double_plan_measures(AcceptanceSource& source, DoublePlan const& plan, Model const& model,
                                             double x, Outcome* failure);

// The first-sample probabilities alone, from the kernels (no module call):
// Pa1, P2 and Pr1 at x, before Pa1 is matched to a Pa.
struct FirstSample {
    double pa1 = 0, p2 = 0, pr1 = 0;
};
FirstSample first_sample(DoublePlan const& plan, Model const& model, double x);

// The largest AOQ over the quality axis and the x where it is reached (a
// bracketing search on the unimodal AOQ; whole D in the lot-size model).
// Needs a lot size; nullopt (and *failure set) when a PROBACC2 call fails.
struct Aoql {
    double aoql = 0;
    double x = 0;  // p, or D
    // The largest aoq_left and where (the same as aoql and x in the binomial model).
    double left = 0;
    double left_x = 0;
};
// With with_left false only the AOQ's limit is searched (left and left_x
// NaN in the lot-size model): a search that judges plans by it alone.
std::optional<Aoql> double_plan_aoql(AcceptanceSource& source, DoublePlan const& plan, Model const& model,
                                     Outcome* failure, bool with_left = true);
Aoql single_plan_aoql(SinglePlan const& plan, Model const& model, bool with_left = true);

// The AOQ of a double plan at one quality x (p, or D), as Measures::aoq;
// nullopt (and *failure set) when the PROBACC2 call fails. Needs a lot size.
std::optional<double> double_plan_aoq(AcceptanceSource& source, DoublePlan const& plan, Model const& model, double x,
                                      Outcome* failure);

// The measures of a plan at each x. On a refused or failed call returns
// nullopt and sets *failure.
std::optional<std::vector<Measures>> measures_over(AcceptanceSource& source, Plan const& plan, Model const& model,
                                                   std::vector<double> const& xs, Outcome* failure);

}  // namespace plans
