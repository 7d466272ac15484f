#include "plans/remaining_lot.h"

#include <cmath>

#include "plans/count_laws.h"
#include "plans/poisson_counts.h"
#include "text/numbers.h"

namespace plans {

namespace {

// sum over the counts k of x1 that lead to the second sample (within the
// likely ones, and the support) of term(k); NaN as second_stage_sum.
template <class Term>
double second_stage_terms(DoublePlan const& plan, Model const& model, double x, double most_terms, Term&& term) {
    const double c1 = std::floor(plan.c1), r1 = std::floor(plan.r1), c2 = std::floor(plan.c2);
    const double n1 = std::floor(plan.n1);
    CountWindow w;
    if (model.poisson_model()) {
        const PoissonWindow p = poisson_likely_counts(n1 * x);
        w = {p.first, p.last};
    } else {
        w = likely_counts(n1, model.fraction(x));
    }
    double first = std::fmax(w.first, c1 + 1.0), last = std::fmin(std::fmin(w.last, r1 - 1.0), c2);
    if (model.lot_size_model()) {
        first = std::fmax(first, n1 - (std::floor(model.N) - x));
        last = std::fmin(last, x);
    }
    if (last - first + 1.0 > most_terms) return NAN;
    double sum = 0.0;
    for (double k = first; k <= last; k += 1.0) {
        const double pk = model.lot_size_model() ? hyper_pmf(k, n1, x, std::floor(model.N))
                          : model.poisson_model() ? poisson_pmf(k, n1 * x)
                                                  : binomial_pmf(k, n1, x);
        if (pk == 0.0) continue;
        const double t = term(k);
        if (std::isnan(pk) || std::isnan(t)) return NAN;
        sum += pk * t;
    }
    return sum;
}

}  // namespace

double second_stage_sum(DoublePlan const& plan, Model const& model, double x, double most_terms) {
    const double c2 = std::floor(plan.c2), n1 = std::floor(plan.n1), n2 = std::floor(plan.n2);
    const double N = std::floor(model.N), D = x;
    return second_stage_terms(plan, model, x, most_terms, [&](double k) {
        if (model.poisson_model()) return poisson_cdf(c2 - k, n2 * x);
        if (!model.lot_size_model()) return binomial_cdf(c2 - k, n2, x);
        return model.remaining_lot() ? hyper_lower(c2 - k, n2, D - k, N - n1) : hyper_lower(c2 - k, n2, D, N);
    });
}

double second_stage_left(DoublePlan const& plan, Model const& model, double x, double most_terms) {
    const double c2 = std::floor(plan.c2), n1 = std::floor(plan.n1), n2 = std::floor(plan.n2);
    const double N = std::floor(model.N), D = x;
    if (!model.lot_size_model()) return NAN;
    return second_stage_terms(plan, model, x, most_terms, [&](double k) {
        if (model.remaining_lot()) return hyper_left_below(c2 - k, n2, D - k, N - n1);
        // sum over j <= c2 - k of P(x2 = j) (D - k)(D - j) / D
        return D == 0.0 ? 0.0 : ((D - k) / D) * hyper_left_below(c2 - k, n2, D, N);
    });
}

namespace {

// A remaining-lot Pa a kernel could not give, reported as a failed call.
Outcome kernel_failure(Outcome o) {
    o.kind = OutcomeKind::Bad;
    o.position = 0;
    o.reason = "the remaining-lot model's kernels gave no value at this quality";
    return o;
}

// A nonconformity rate PROBACC2 cannot judge, refused as its quality argument.
Outcome refused_rate(double u) {
    Outcome o;
    o.kind = std::isnan(u) ? OutcomeKind::Bad : OutcomeKind::Invalid;
    o.count = 6;
    o.position = 6;
    o.reason = "the nonconformities per unit u must be a finite number of at least 0 (here " +
               text::shortest(u) + ")";
    return o;
}

// Nonconformities: PROBACC2 judges the plan (at p = 1/2, its value unused),
// and the value is P(x1 <= c1) + second_stage_sum from the Poisson law.
Outcome poisson_pa(AcceptanceSource& source, DoublePlan const& plan, double u) {
    Outcome o = source.evaluate(probacc2_arguments(plan, Model::binomial(), 0.5));
    if (!o.ok()) return o;
    if (!(u >= 0.0 && u < INFINITY)) return refused_rate(u);
    const double pa1 = poisson_cdf(std::floor(plan.c1), std::floor(plan.n1) * u);
    const double pa2 = second_stage_sum(plan, Model::poisson(), u, INFINITY);
    if (std::isnan(pa1) || std::isnan(pa2)) {
        o = kernel_failure(o);
        o.reason = "the Poisson model's sums gave no value at this quality";
        return o;
    }
    o.value = std::fmin(1.0, std::fmax(0.0, pa1 + pa2));
    return o;
}

}  // namespace

Outcome double_plan_pa(AcceptanceSource& source, DoublePlan const& plan, Model const& model, double x) {
    if (model.poisson_model()) return poisson_pa(source, plan, x);
    Outcome o = source.evaluate(probacc2_arguments(plan, model, x));
    if (!o.ok() || !model.remaining_lot()) return o;
    const double pa1 = hyper_lower(std::floor(plan.c1), std::floor(plan.n1), x, std::floor(model.N));
    const double pa2 = second_stage_sum(plan, model, x, INFINITY);
    if (std::isnan(pa1) || std::isnan(pa2)) return kernel_failure(o);
    o.value = std::fmin(1.0, std::fmax(0.0, pa1 + pa2));
    return o;
}

}  // namespace plans
