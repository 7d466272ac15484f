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
//   Pa  = PROBACC2 through the module, exactly the value a host user sees
//   Pa2 = Pa - Pa1            accepted after the second sample
//   ASN = n1 + n2 P2          both samples inspected completely
// Rectifying inspection of a lot of L items (rejected lots are inspected
// completely, every defective found is replaced):
//   AOQ = p (Pa1 (L - n1) + Pa2 (L - n1 - n2)) / L
//   ATI = n1 Pa1 + (n1 + n2) Pa2 + L (1 - Pa)
// In the lot-size model L is the lot size N and p = D / N.
//
// Pa1, P2, Pr1 and the single-plan values come from the kernels of the core
// library (beta_ratio for binomial counts, hyper_cdf for hypergeometric
// ones), the code PROBACC2 itself runs. Pa1 is kept within [0, Pa] and Pa2 is
// chosen so that Pa1 + Pa2 == Pa holds exactly in double arithmetic.
#pragma once

#include <optional>
#include <string>

#include "cli/evaluation.h"

namespace cli {

// A double-sampling plan, each value a whole number.
struct DoublePlan {
    double c1 = 0, r1 = 0, c2 = 0, n1 = 0, n2 = 0;
};

// A single-sampling plan: a sample of n, accepted with at most c defectives.
struct SinglePlan {
    double n = 0, c = 0;
};

// The model the counts follow, and the lot size for rectifying inspection.
struct Model {
    bool lot = false;    // lot-size model (hypergeometric) for a lot of N items; binomial otherwise
    double N = 0;        // the lot size of the lot-size model
    double rectify = 0;  // binomial model: the lot size for rectifying inspection; 0 for none

    // The lot size of rectifying inspection: N in the lot-size model, the
    // --rectify size in the binomial one; 0 when there is none.
    double lot_size() const { return lot ? N : rectify; }
    bool has_lot_size() const { return lot_size() > 0; }
    // The quality axis: p in [0, 1], or D in [0, N].
    double quality_max() const { return lot ? N : 1.0; }
    // The fraction defective at quality x: p itself, or D / N.
    double fraction(double x) const { return lot ? x / N : x; }
    char const* quality_name() const { return lot ? "D" : "p"; }
};

// Every measure of a double plan at one quality x (p, or D). aoq and ati are
// NaN without a lot size; asn_curtailed is NaN where it cannot be computed.
struct Measures {
    double x = 0;
    double pa = 0, pa1 = 0, pa2 = 0, p2 = 0, pr1 = 0;
    double asn = 0;
    double asn_curtailed = 0;  // the second sample inspected only until rejection is certain
    double aoq = 0, ati = 0;
};

// The same for a single plan (n, c): pa, asn = n, aoq and ati; the other
// fields hold pa1 = pa, pa2 = p2 = 0, pr1 = 1 - pa, asn_curtailed = n.
Measures single_plan_measures(SinglePlan const& plan, Model const& model, double x);

// P(accept) of a single plan from the kernels; NaN when a kernel refuses.
double single_plan_pa(SinglePlan const& plan, Model const& model, double x);

// Every measure of a double plan at x; Pa through the module. On a refused
// or failed PROBACC2 call returns nullopt and sets *failure.
std::optional<Measures> double_plan_measures(ModuleSession& session, DoublePlan const& plan, Model const& model,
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
};
std::optional<Aoql> double_plan_aoql(ModuleSession& session, DoublePlan const& plan, Model const& model,
                                     Outcome* failure);
Aoql single_plan_aoql(SinglePlan const& plan, Model const& model);

// The plan in the words of the command line: "c1 = 1, r1 = 4, c2 = 4, n1 = 50,
// n2 = 100", and "n = 80, c = 2".
std::string plan_text(DoublePlan const& plan);
std::string plan_text(SinglePlan const& plan);

// PROBACC2's arguments for the plan at x: six (binomial) or seven (lot-size).
std::vector<double> probacc2_arguments(DoublePlan const& plan, Model const& model, double x);

}  // namespace cli
