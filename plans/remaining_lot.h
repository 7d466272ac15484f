// The second sample of a double plan, and the remaining-lot model of the
// lot-size model beside PROBACC2's whole-lot one.
//
// PROBACC2's lot-size model draws the second sample from the whole lot of N
// items holding D defectives, as if the first sample's items were put back:
//   Pa = P(x1 <= c1) + sum over c1 < k < r1 of P(x1 = k) H(c2 - k; N, D, n2).
// The remaining-lot model, the usual one of textbooks and other tools, draws
// it from the N - n1 items the first sample left, holding D - k defectives:
//   Pa = P(x1 <= c1) + sum over c1 < k < r1 of P(x1 = k) H(c2 - k; N - n1, D - k, n2),
// H(m; N, D, n) the hypergeometric P(X <= m). The first-sample terms are the
// same in both; only Pa2, the sum, differs. Its terms come from log-gamma sums
// (plans/count_laws.h), the second stages from hyper_cdf, summed over the
// counts of x1 within 40 standard deviations of the mean (the others carry
// less than e^-800). The remaining-lot model is the tool's own: its value at
// D = N is the plan's (x1 = n1 and x2 = n2 for certain), not PROBACC2's 0.
#pragma once

#include "plans/acceptance_source.h"
#include "plans/plan.h"

namespace plans {

// Pa2 = P(c1 < x1 < r1 and x1 + x2 <= c2) summed term by term under the
// model (binomial; lot-size with the whole lot or the remaining lot):
// relative accuracy where Pa - Pa1 has only absolute accuracy. NaN when a
// kernel refuses, or when more than `most_terms` counts of x1 would be summed.
double second_stage_sum(DoublePlan const& plan, Model const& model, double x, double most_terms);

// The expected defectives left in lots accepted after the second sample, the
// defectives found in either sample having been replaced: the sum over the
// second-sample counts as second_stage_sum. Remaining lot: a lot accepted
// with x1 = k and x2 = j keeps D - k - j. Whole lot: the second sample is a
// sample of the whole lot drawn independently of the first, so its j
// defectives are j of the D chosen at random and meet the first sample's k in
// k j / D of them on average; E[defectives left | k, j] = D - k - j + k j / D
// = (D - k)(D - j) / D. Lot-size model only; NaN as second_stage_sum.
double second_stage_left(DoublePlan const& plan, Model const& model, double x, double most_terms);

// P(accept) of the plan at x under the model: PROBACC2's value from the
// source, or under the remaining-lot model the same call (which checks the
// plan and names what it refuses) with its value replaced by
// P(x1 <= c1) + second_stage_sum. Every P(accept) of a double plan that
// plans/ judges comes from here.
Outcome double_plan_pa(AcceptanceSource& source, DoublePlan const& plan, Model const& model, double x);

}  // namespace plans
