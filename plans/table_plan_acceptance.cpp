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
// differ only after the second sample. The difference is exact up to the
// rounding of the two values (an absolute error of a few units of 1e-16).
// A single plan (n; ac, re) accepts with x <= re - 1 and reinstates with
// ac < x < re: P(accept) = P(x <= re - 1), P(reinstate) = P(x <= re - 1) -
// P(x <= ac).
#include "plans/table_plan_acceptance.h"

#include <cmath>
#include <string>

#include "numeric/kernels.h"
#include "probacc2/probacc2.h"

namespace plans {

namespace {

// The largest lot hyper_cdf accepts.
constexpr double LARGEST_LOT = 2147483647.0;

struct Value {
    bool ok;
    double value;
    std::string error;
};

Value probacc2_value(double c1, double r1, double c2, double n1, double n2, TableQuality const& q) {
    double args[7] = {c1, r1, c2, n1, n2, q.lot ? q.D : q.p, q.N};
    const Probacc2Outcome o = evaluate_probacc2(args, q.lot ? 7 : 6);
    if (o.status != 0) {
        return {false, NAN,
                "PROBACC2 refused argument " + std::to_string(o.refused_position) + " of the plan (" +
                    std::to_string(int(c1)) + ", " + std::to_string(int(r1)) + ", " + std::to_string(int(c2)) + ", " +
                    std::to_string(int(n1)) + ", " + std::to_string(int(n2)) + ") at this quality"};
    }
    return {true, o.value, ""};
}

}  // namespace

double sample_count_cdf(double c, double n, TableQuality const& q) {
    if (c < 0) return 0.0;
    if (q.lot) {
        double low = (n - q.N) + q.D;
        if (low < 0.0) low = 0.0;
        const double high = q.D < n ? q.D : n;
        if (c < low) return 0.0;
        if (c >= high) return 1.0;
        if (q.N > LARGEST_LOT) return NAN;
        double out;
        if (hyper_cdf(q.N, q.D, n, c, &out) != HYPER_CDF_OK) return NAN;
        return out;
    }
    if (c >= n || q.p == 0.0) return 1.0;
    if (q.p == 1.0) return 0.0;
    double ratio, density;
    if (beta_ratio(q.p, c + 1.0, n - c, &ratio, &density) != BETA_RATIO_OK) return NAN;
    return 1.0 - ratio;
}

TableAcceptance table_plan_acceptance(StandardPlan const& plan, TableQuality const& q) {
    TableAcceptance out;
    const bool bad_quality = q.lot ? !(q.N >= 1 && q.D >= 0 && q.D <= q.N) : !(q.p >= 0 && q.p <= 1);
    if (bad_quality) {
        out.error = q.lot ? "the defectives must lie in [0, N]" : "p must lie in [0, 1]";
        return out;
    }
    if (plan.single) {
        TableSinglePlan const& s = plan.single_plan;
        if (q.lot && q.N < s.n) {
            out.error = "the lot is smaller than the sample";
            return out;
        }
        const double accept = sample_count_cdf(s.re - 1.0, s.n, q);
        const double clean = sample_count_cdf(s.ac, s.n, q);
        if (std::isnan(accept) || std::isnan(clean)) {
            out.error = "the count distribution could not be evaluated at this quality";
            return out;
        }
        out.ok = true;
        out.pa = accept;
        out.reinstate = accept - clean > 0 ? accept - clean : 0.0;
        return out;
    }
    TableDoublePlan const& d = plan.double_plan;
    const Value accept = probacc2_value(d.ac1, d.re1, d.re2 - 1.0, d.n1, d.n2, q);
    if (!accept.ok) {
        out.error = accept.error;
        return out;
    }
    out.ok = true;
    out.pa = accept.value;
    if (d.re2 - 1 == d.ac2) return out;
    double clean;
    if (d.ac2 > d.ac1) {
        const Value v = probacc2_value(d.ac1, d.re1, d.ac2, d.n1, d.n2, q);
        if (!v.ok) {
            out = TableAcceptance{};
            out.error = v.error;
            return out;
        }
        clean = v.value;
    } else {
        clean = sample_count_cdf(d.ac1, d.n1, q);
    }
    // Both values come from the same sums; a rounding below zero is no probability.
    out.reinstate = out.pa - clean > 0 ? out.pa - clean : 0.0;
    return out;
}

}  // namespace plans
