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
// values (PROBACC2's accuracy), so where the difference is below
// P(accept) / 1024 it is replaced by the direct sum over the gap's counts,
//   sum over ac1 < k < re1 of P(x1 = k) sum over ac2 - k < j < re2 - k of P(x2 = j | k),
// a few terms (the gap and the first sample's range are a table's small
// numbers), each with the count laws' relative accuracy, as Pa2 is
// (plans/measures.h). Under the remaining-lot model each of the two comes
// from that model (double_plan_pa), and the direct sum's second sample is
// drawn from the N - n1 items left, holding D - k.
// A single plan (n; ac, re) accepts with x <= re - 1 and reinstates with
// ac < x < re: P(accept) = P(x <= re - 1), P(reinstate) = P(x <= re - 1) -
// P(x <= ac), or the direct sum of P(x = j) over ac < j < re where that is
// small beside P(accept).
#include "plans/table_plan_acceptance.h"

#include <cmath>

#include "plans/count_laws.h"
#include "plans/measures.h"
#include "plans/poisson_counts.h"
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

// P(a sample of n has j defectives, or nonconformities) at quality x; the
// second sample of the remaining-lot model after k in a first of n1.
double count_pmf(Model const& model, double j, double n, double x) {
    if (model.poisson_model()) return poisson_pmf(j, n * x);
    if (model.lot_size_model()) return hyper_pmf(j, n, x, std::floor(model.N));
    return binomial_pmf(j, n, x);
}
double second_pmf(Model const& model, double j, double n2, double x, double k, double n1) {
    if (model.remaining_lot()) return hyper_pmf(j, n2, x - k, std::floor(model.N) - n1);
    return count_pmf(model, j, n2, x);
}

// The direct sums of the reinstatement probability (see above); NaN when a
// term is.
double single_gap_sum(TableSinglePlan const& s, Model const& model, double x) {
    double sum = 0.0;
    for (double j = s.ac + 1.0; j < s.re; j += 1.0) sum += count_pmf(model, j, s.n, x);
    return sum;
}
double double_gap_sum(TableDoublePlan const& d, Model const& model, double x) {
    double sum = 0.0;
    for (double k = d.ac1 + 1.0; k < d.re1 && k < d.re2; k += 1.0) {
        const double pk = count_pmf(model, k, d.n1, x);
        if (pk == 0.0) continue;
        double inner = 0.0;
        for (double j = std::fmax(0.0, d.ac2 + 1.0 - k); j < d.re2 - k; j += 1.0)
            inner += second_pmf(model, j, d.n2, x, k, d.n1);
        sum += pk * inner;
    }
    return sum;
}

// The reinstatement probability from P(accept) - P(accept, not reinstated),
// or its direct sum where that difference is small beside P(accept).
double reinstatement(double pa, double clean, double direct_sum) {
    const double difference = pa - clean > 0 ? pa - clean : 0.0;
    if (!(difference < pa / 1024.0)) return difference;
    return direct_sum >= 0.0 ? direct_sum : difference;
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
        out.reinstate = s.re - 1 == s.ac ? 0.0 : reinstatement(accept, clean, single_gap_sum(s, model, x));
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
    out.reinstate = reinstatement(out.pa, clean, double_gap_sum(d, model, x));
    return out;
}

}  // namespace plans
