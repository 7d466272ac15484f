// Acceptance and reinstatement probabilities of the table plans.
//
// A double plan (n1, n2; ac1, re1; ac2, re2), x1 and x2 the defectives found
// in the two samples:
//   x1 <= ac1                    accept on the first sample
//   x1 >= re1                    reject on the first sample
//   ac1 < x1 < re1               take the second sample, then with x = x1 + x2
//     x <= ac2                   accept
//     x >= re2                   reject
//     ac2 < x < re2              (reduced plans only) accept the lot, but
//                                reinstate normal inspection from the next lot
// PROBACC2(c1, r1, c2, n1, n2, q) is the probability of x1 <= c1, or of
// c1 < x1 < r1 and x1 + x2 <= c2. Hence
//   P(accept)              = PROBACC2(ac1, re1, re2 - 1, n1, n2, q)
//   P(accept, no reinstatement)
//                          = PROBACC2(ac1, re1, ac2, n1, n2, q)   when ac2 > ac1
//                          = P(x1 <= ac1)                         when ac2 = ac1
// (with ac2 = ac1 no second-sample count can be at most ac2, since x1 > ac1
// there; PROBACC2 refuses c2 = c1, so the first-sample term comes from the
// kernel directly), and
//   P(accept and reinstate) = P(ac1 < x1 < re1, ac2 < x1 + x2 < re2)
//                           = P(accept) - P(accept, no reinstatement),
// the difference of two acceptance probabilities whose acceptance numbers
// differ only after the second sample. Its absolute error is that of the two
// values (PROBACC2's accuracy); a tiny reinstatement probability has no
// relative accuracy of its own. Under the remaining-lot model each of the
// two comes from that model (double_plan_pa), so the difference holds there
// too.
// A single plan (n; ac, re) accepts with x <= re - 1 and reinstates with
// ac < x < re: P(accept) = P(x <= re - 1), P(reinstate) = P(x <= re - 1) -
// P(x <= ac).
#include "plans/table_plan_acceptance.h"

#include "plans/measures.h"
#include "plans/remaining_lot.h"

namespace plans {

namespace {

Outcome kernel_failure(int count) {
    Outcome o;
    o.kind = OutcomeKind::Bad;
    o.count = count;
    o.reason = "the count distribution of a sample could not be evaluated at this quality";
    return o;
}

}  // namespace

TableAcceptance table_plan_acceptance(StandardPlan const& plan, Model const& model, double x,
                                      AcceptanceSource& source) {
    TableAcceptance out;
    const int count = model.lot_size_model() ? 7 : 6;
    if (plan.single) {
        TableSinglePlan const& s = plan.single_plan;
        const double accept = single_plan_pa({double(s.n), double(s.re - 1)}, model, x);
        const double clean = single_plan_pa({double(s.n), double(s.ac)}, model, x);
        if (!(accept >= 0) || !(clean >= 0)) {
            out.failure = kernel_failure(count);
            return out;
        }
        out.ok = true;
        out.pa = accept;
        out.reinstate = accept - clean > 0 ? accept - clean : 0.0;
        return out;
    }
    TableDoublePlan const& d = plan.double_plan;
    const Outcome accept = double_plan_pa(source, lot_acceptance_plan(d), model, x);
    if (!accept.ok()) {
        out.failure = accept;
        return out;
    }
    out.ok = true;
    out.pa = accept.value;
    if (d.re2 - 1 == d.ac2) return out;
    double clean;
    if (d.ac2 > d.ac1) {
        const DoublePlan strict{double(d.ac1), double(d.re1), double(d.ac2), double(d.n1), double(d.n2)};
        const Outcome v = double_plan_pa(source, strict, model, x);
        if (!v.ok()) {
            out = TableAcceptance{};
            out.failure = v;
            return out;
        }
        clean = v.value;
    } else {
        clean = single_plan_pa({double(d.n1), double(d.ac1)}, model, x);
        if (!(clean >= 0)) {
            out = TableAcceptance{};
            out.failure = kernel_failure(count);
            return out;
        }
    }
    // Both values come from the same sums; a rounding below zero is no probability.
    out.reinstate = out.pa - clean > 0 ? out.pa - clean : 0.0;
    return out;
}

}  // namespace plans
