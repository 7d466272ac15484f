#include "plans/measures.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "numeric/kernels.h"
#include "numeric/limits.h"
#include "plans/count_laws.h"
#include "plans/first_failure.h"
#include "plans/oc_curve.h"
#include "plans/poisson_counts.h"
#include "plans/remaining_lot.h"
#include "plans/searches.h"

namespace plans {

namespace {

double cdf(Model const& model, double c, double n, double x) {
    if (model.poisson_model()) return poisson_cdf(c, n * x);
    return model.lot_size_model() ? hyper_lower(c, n, x, model.N) : binomial_cdf(c, n, x);
}

// E[min(n2, T_m)], the items of the second sample inspected when inspection
// stops at the m-th defective (rejection certain) or at the end of the
// sample. Derivation (binomial, q = 1 - p): T_m, the position of the m-th
// defective, has P(T_m = t) = C(t - 1, m - 1) p^m q^(t - m), and
//   E[min(n, T_m)] = sum_{t=m..n} t P(T_m = t) + n P(T_m > n).
// With t C(t - 1, m - 1) = m C(t, m),
//   sum_{t=m..n} t P(T_m = t) = (m / p) sum_{t=m..n} C(t, m) p^(m+1) q^(t-m)
//                             = (m / p) P(T_{m+1} <= n + 1)
//                             = (m / p) P(Bin(n + 1, p) >= m + 1),
// and P(T_m > n) = P(Bin(n, p) <= m - 1). So
//   E[min(n, T_m)] = n P(Bin(n, p) <= m - 1) + (m / p) P(Bin(n + 1, p) >= m + 1).
// Without replacement from a lot of N holding D (the lot-size model draws the
// second sample from the whole lot), P(T_m = t) = C(t-1, m-1) C(N-t, D-m) / C(N, D)
// and the same step gives C(t, m) C(N - t, D - m) / C(N + 1, D + 1) as the law
// of T_{m+1} in a lot of N + 1 holding D + 1, so
//   E[min(n, T_m)] = n P(H(N, D, n) <= m - 1) + m (N + 1) / (D + 1) P(H(N + 1, D + 1, n + 1) >= m + 1).
// The remaining-lot model draws the second sample from the N - n1 items left
// with D - k defectives: the same formula in that lot.
double curtailed_items(Model const& model, double m, double n, double x, double k, double n1) {
    if (model.lot_size_model()) {
        const double N = model.remaining_lot() ? model.N - n1 : model.N;
        const double D = model.remaining_lot() ? x - k : x;
        if (N + 1.0 > LARGEST_PARAMETER) return NAN;
        const double tail = 1.0 - hyper_lower(m, n + 1.0, D + 1.0, N + 1.0);
        return n * hyper_lower(m - 1.0, n, D, N) + (m * (N + 1.0) / (D + 1.0)) * tail;
    }
    return n * binomial_cdf(m - 1.0, n, x) + (m / x) * binomial_upper(m, n + 1.0, x);
}

// ASN when the second sample is inspected only until rejection is certain:
// after x1 = k (c1 < k < r1) the lot is rejected at the (c2 - k + 1)-th
// defective of the second sample; a count k > c2 rejects at once, with no
// item of the second sample inspected.
//
// Only the counts within 40 standard deviations (and 40 counts) of the mean
// of x1 are summed; the others carry less than e^-800 of probability. When
// more than MOST_CURTAILED_TERMS counts remain, the value is not computed
// (NaN): plans whose acceptance numbers run into the thousands.
constexpr double MOST_CURTAILED_TERMS = 4000;

double curtailed_asn(DoublePlan const& plan, Model const& model, double x) {
    double asn = plan.n1;
    const CountWindow w = likely_counts(plan.n1, model.fraction(x));
    const double first = std::fmax(plan.c1 + 1.0, w.first);
    const double last = std::fmin(std::fmin(plan.r1 - 1.0, plan.c2), w.last);
    if (last - first + 1.0 > MOST_CURTAILED_TERMS) return NAN;
    for (double k = first; k <= last; k += 1.0) {
        const double pk = cdf(model, k, plan.n1, x) - cdf(model, k - 1.0, plan.n1, x);
        if (pk == 0.0) continue;
        asn += pk * curtailed_items(model, plan.c2 - k + 1.0, plan.n2, x, k, plan.n1);
    }
    return asn;
}

// Pa1 within [0, pa] and Pa2 >= 0 with pa1 + pa2 == pa exactly: the nearest
// double to pa - pa1 gives pa back in all but rounding ties, which a step of
// one unit mends.
void split_pa(double pa, double* pa1, double* pa2) {
    if (!(*pa1 <= pa)) *pa1 = pa;  // also a NaN first stage
    if (*pa1 < 0.0) *pa1 = 0.0;
    double rest = pa - *pa1;
    for (int i = 0; i < 8 && *pa1 + rest != pa; ++i)
        rest = std::nextafter(rest, *pa1 + rest > pa ? -INFINITY : INFINITY);
    *pa2 = rest < 0.0 ? 0.0 : rest;
}

// Pa2 = Pa - Pa1 has the absolute accuracy of Pa and Pa1 (a few units of
// 1e-16 Pa), so a Pa2 far below Pa keeps few relative digits. Where Pa - Pa1
// is below Pa / 1024, Pa2 is taken from the direct sum over the second-sample
// counts instead (plans/remaining_lot.h; at most DIRECT_PA2_TERMS counts of
// x1), which has the kernels' relative accuracy, and Pa1 = Pa - Pa2 takes
// the rounding, small beside Pa1 there; Pa1 + Pa2 == Pa still holds exactly.
constexpr double DIRECT_PA2_TERMS = 4000;

void small_pa2_direct(DoublePlan const& plan, Model const& model, double x, Measures* m) {
    if (!(m->pa2 < m->pa / 1024.0) || x == 0.0 || x == model.quality_max()) return;
    const double direct = second_stage_sum(plan, model, x, DIRECT_PA2_TERMS);
    if (!(direct >= 0.0)) return;  // NaN: a kernel refused, or too many terms
    m->pa2 = direct;
    split_pa(m->pa, &m->pa2, &m->pa1);
}

// AOQ, the fraction defective times the expected share of the lot left
// uninspected in accepted lots:
//   AOQ = f (Pa1 (L - n1) + Pa2 (L - n1 - n2)) / L, f = p or D / N,
// the usual form for a process of fraction defective p; ATI as in measures.h.
// aoq_left: the expected defectives left in the lot after inspection, over
// L (defectives found are replaced, rejected lots sorted completely). In the
// binomial model the uninspected items are independent of the counts, so it
// is the AOQ itself; in the lot-size model a lot accepted with k defectives
// in its samples keeps D - k and more than f of the uninspected items are
// defective, so it is summed over the counts (plans/count_laws.h,
// plans/remaining_lot.h). At D = N the whole-lot model keeps PROBACC2's
// P(accept) = 0 there, and with it 0.
double lot_aoq_left(DoublePlan const& plan, Model const& model, double x) {
    if (x == 0.0 || (x == model.N && !model.remaining_lot())) return 0.0;
    const double first = hyper_left_below(plan.c1, plan.n1, x, model.N);
    const double second = second_stage_left(plan, model, x, INFINITY);
    return (first + second) / model.N;
}

void rectify(DoublePlan const& plan, Model const& model, double x, bool with_left, Measures* m) {
    const double L = model.rectifying_lot();
    if (!(L > 0)) {
        m->aoq = m->ati = m->aoq_left = NAN;
        return;
    }
    const double f = model.fraction(x);
    const double n1 = plan.n1, n2 = plan.n2;
    m->aoq = f * (m->pa1 * (L - n1) + m->pa2 * ((L - n1) - n2)) / L;
    m->ati = (n1 * m->pa1 + (n1 + n2) * m->pa2) + L * (1.0 - m->pa);
    m->aoq_left = !model.lot_size_model() ? m->aoq : with_left ? lot_aoq_left(plan, model, x) : NAN;
}

// The AOQ of a plan is 0 at quality 0 and at most P(accept) everywhere, and
// it may have more than one peak (a plan whose first sample accepts only
// perfect samples rises, falls as the second sample takes over, and rises
// again). So every local maximum is looked for:
//   - the quality axis is searched up to `top`, where P(accept) has fallen
//     to AOQ_NEGLIGIBLE, beyond which no AOQ exceeds it (all of it when the
//     largest AOQ found is smaller);
//   - binomial: AOQ_GRID even steps of p on [0, top]; every grid point at
//     least as high as the one before it and higher than the one after it
//     brackets a peak between its neighbours, refined by golden-section
//     steps to a relative width of 1e-13 (the AOQ_REFINED highest brackets);
//   - lot-size: every whole D up to top when there are at most AOQ_GRID of
//     them, else AOQ_GRID even steps of whole D with each bracket refined by
//     ternary steps over whole D.
// The largest peak wins. The AOQ varies on the scale of the fall of the OC
// curve, which for acceptance numbers up to some 10^5 spans many steps of
// the grid. NaN from f or pa ends the search with NaN.
constexpr double AOQ_NEGLIGIBLE = 1e-9;
constexpr int AOQ_GRID = 2048;
constexpr std::size_t AOQ_REFINED = 16;

template <class F, class Pa>
Aoql maximise(F&& f, Pa&& pa, Model const& model) {
    Aoql best{0.0, 0.0};
    bool failed = false;
    auto see = [&](double x) {
        const double v = failed ? NAN : f(x);
        if (std::isnan(v)) failed = true;
        if (v > best.aoql) best = {v, x};
        return v;
    };
    const bool lot = model.lot_size_model();
    auto golden = [&](double a, double c) {
        static constexpr double INV_PHI = 0.6180339887498949;
        double x1 = c - INV_PHI * (c - a), x2 = a + INV_PHI * (c - a);
        double f1 = see(x1), f2 = see(x2);
        for (int i = 0; i < 200 && (c - a) > 1e-13 * c && !failed; ++i) {
            if (f1 < f2) {
                a = x1;
                x1 = x2;
                f1 = f2;
                x2 = a + INV_PHI * (c - a);
                f2 = see(x2);
            } else {
                c = x2;
                x2 = x1;
                f2 = f1;
                x1 = c - INV_PHI * (c - a);
                f1 = see(x1);
            }
        }
    };
    auto search = [&](double top) {
        std::vector<double> xs, vs;
        if (lot && top <= AOQ_GRID) {
            for (double d = 0; d <= top && !failed; d += 1) see(d);
            return;
        }
        for (int i = 0; i <= AOQ_GRID && !failed; ++i) {
            const double x = lot ? std::round(top * i / AOQ_GRID) : top * i / AOQ_GRID;
            xs.push_back(x);
            vs.push_back(see(x));
        }
        if (failed) return;
        std::vector<std::pair<double, std::size_t>> peaks;  // grid value, index
        for (std::size_t i = 1; i < xs.size(); ++i) {
            const bool rises = vs[i] >= vs[i - 1] && vs[i] > 0.0;
            if (rises && (i + 1 == xs.size() || vs[i] > vs[i + 1])) peaks.push_back({vs[i], i});
        }
        std::sort(peaks.begin(), peaks.end(), [](auto const& a, auto const& b) { return a.first > b.first; });
        if (peaks.size() > AOQ_REFINED) peaks.resize(AOQ_REFINED);
        for (auto const& [value, i] : peaks) {
            const double a = xs[i - 1], c = i + 1 < xs.size() ? xs[i + 1] : xs[i];
            if (lot) {
                const Peak p = whole_peak(a, c, see);
                if (std::isnan(p.value)) failed = true;
            } else {
                golden(a, c);
            }
            if (failed) return;
        }
    };
    const double end = model.quality_max();
    double top = risk_point(pa, AOQ_NEGLIGIBLE, false, model).x;
    if (!(top > 0.0) || !(top <= end)) top = model.poisson_model() ? NAN : end;
    if (lot) top = std::fmin(end, std::ceil(top));
    if (std::isnan(top)) failed = true;
    else search(top);
    if (!failed && best.aoql < AOQ_NEGLIGIBLE && top < end && !model.poisson_model()) search(end);
    if (failed) best.aoql = NAN;
    return best;
}

// The largest AOQ and the largest AOQ of defectives left, as maximise finds them.
template <class Aoq, class Left, class Pa>
Aoql both_limits(Aoq&& aoq, Left&& left, Pa&& pa, Model const& model, bool with_left) {
    Aoql best = maximise(aoq, pa, model);
    if (model.lot_size_model() && !with_left) {
        best.left = best.left_x = NAN;
        return best;
    }
    if (!model.lot_size_model() || std::isnan(best.aoql)) {
        best.left = best.aoql;
        best.left_x = best.x;
        return best;
    }
    const Aoql l = maximise(left, pa, model);
    best.left = l.aoql;
    best.left_x = l.x;
    if (std::isnan(l.aoql)) best.aoql = NAN;
    return best;
}

}  // namespace

double single_plan_pa(SinglePlan const& plan, Model const& model, double x) {
    return cdf(model, plan.c, plan.n, x);
}

Measures single_plan_measures(SinglePlan const& plan, Model const& model, double x) {
    Measures m;
    m.x = x;
    m.pa = m.pa1 = single_plan_pa(plan, model, x);
    m.pa2 = m.p2 = 0.0;
    m.pr1 = 1.0 - m.pa;
    m.asn = m.asn_curtailed = plan.n;
    const double L = model.rectifying_lot();
    if (L > 0) {
        m.aoq = model.fraction(x) * m.pa * (L - plan.n) / L;
        m.ati = plan.n * m.pa + L * (1.0 - m.pa);
        m.aoq_left = model.lot_size_model() ? hyper_left_below(plan.c, plan.n, x, model.N) / model.N : m.aoq;
    } else {
        m.aoq = m.ati = m.aoq_left = NAN;
    }
    return m;
}

FirstSample first_sample(DoublePlan const& plan, Model const& model, double x) {
    // A lot without defectives is accepted on the first sample. In a lot of
    // defectives only (p = 1, D = N) the first sample finds x1 = n1 for
    // certain, which the plan accepts (n1 <= c1), rejects (n1 >= r1) or
    // follows with the second sample.
    if (x == 0.0) return {1.0, 0.0, 0.0};
    if (x == model.quality_max()) {
        const bool accept = plan.n1 <= plan.c1, reject = !accept && plan.n1 >= plan.r1;
        return {accept ? 1.0 : 0.0, accept || reject ? 0.0 : 1.0, reject ? 1.0 : 0.0};
    }
    FirstSample s;
    if (model.poisson_model()) {
        const double mu = plan.n1 * x;
        s.pa1 = poisson_cdf(plan.c1, mu);
        const double from_r1 = poisson_upper(plan.r1 - 1.0, mu);
        s.p2 = poisson_upper(plan.c1, mu) - from_r1;
        s.pr1 = from_r1;
    } else if (model.lot_size_model()) {
        s.pa1 = hyper_lower(plan.c1, plan.n1, x, model.N);
        const double below_r1 = hyper_lower(plan.r1 - 1.0, plan.n1, x, model.N);
        s.p2 = below_r1 - s.pa1;
        s.pr1 = 1.0 - below_r1;
    } else {
        s.pa1 = binomial_cdf(plan.c1, plan.n1, x);
        const double from_r1 = binomial_upper(plan.r1 - 1.0, plan.n1, x);
        s.p2 = binomial_upper(plan.c1, plan.n1, x) - from_r1;
        s.pr1 = from_r1;
    }
    if (s.p2 < 0.0) s.p2 = 0.0;
    return s;
}

namespace {

// Every measure but the curtailed ASN (NaN here), from the plan's pa; the
// AOQ of defectives left only when asked (it costs a sum).
Measures measures_with_pa(DoublePlan const& plan, Model const& model, double x, double pa, bool with_left) {
    const FirstSample s = first_sample(plan, model, x);
    Measures m;
    m.x = x;
    m.pa = pa;
    m.pa1 = s.pa1;
    split_pa(m.pa, &m.pa1, &m.pa2);
    small_pa2_direct(plan, model, x, &m);
    m.p2 = s.p2;
    m.pr1 = s.pr1;
    m.asn = plan.n1 + plan.n2 * m.p2;
    m.asn_curtailed = NAN;
    rectify(plan, model, x, with_left, &m);
    // At p = 1 (D = N) a plan with c1 >= n1 accepts on the first sample for
    // certain, while PROBACC2 gives P(accept) = 0 there by its convention:
    // Pa1 is the plan's 1, so that Pa1, P2 and Pr1 still sum to 1; Pa2 is 0,
    // and the AOQ and ATI follow P(accept).
    if (x == model.quality_max() && s.pa1 > m.pa) {
        m.pa1 = s.pa1;
        m.pa2 = 0.0;
    }
    return m;
}

// At p = 1 (D = N) a second sample, when drawn, finds a defective at every
// item: inspection stops after the c2 - n1 + 1 items that make rejection
// certain, or at once when n1 > c2.
double curtailed_asn_at_end(DoublePlan const& plan, FirstSample const& s) {
    return plan.n1 + s.p2 * std::fmin(plan.n2, std::fmax(0.0, (plan.c2 - plan.n1) + 1.0));
}

}  // namespace

std::optional<Measures> double_plan_measures(AcceptanceSource& source, DoublePlan const& plan, Model const& model,
                                             double x, Outcome* failure) {
    const Outcome o = double_plan_pa(source, plan, model, x);
    if (!o.ok()) {
        *failure = o;
        return std::nullopt;
    }
    Measures m = measures_with_pa(plan, model, x, o.value, true);
    if (x == 0.0)
        m.asn_curtailed = plan.n1;
    else if (model.poisson_model())
        m.asn_curtailed = NAN;  // a unit may hold several nonconformities: not computed
    else if (x == model.quality_max())
        m.asn_curtailed = curtailed_asn_at_end(plan, first_sample(plan, model, x));
    else
        m.asn_curtailed = curtailed_asn(plan, model, x);
    return m;
}

std::optional<Aoql> double_plan_aoql(AcceptanceSource& source, DoublePlan const& plan, Model const& model,
                                     Outcome* failure, bool with_left) {
    if (!model.rectifying()) return std::nullopt;
    FirstFailure calls(source, model);
    auto with = [&](double x, bool left) -> double {
        const double pa = calls.pa(plan, x);
        if (calls.failed()) return NAN;
        const Measures m = measures_with_pa(plan, model, x, pa, left);
        return left ? m.aoq_left : m.aoq;
    };
    const Aoql best = both_limits([&](double x) { return with(x, false); }, [&](double x) { return with(x, true); },
                                  [&](double x) { return calls.pa(plan, x); }, model, with_left);
    if (!calls.failed()) return best;
    *failure = calls.failure();
    return std::nullopt;
}

std::optional<double> double_plan_aoq(AcceptanceSource& source, DoublePlan const& plan, Model const& model, double x,
                                      Outcome* failure) {
    const Outcome o = double_plan_pa(source, plan, model, x);
    if (!o.ok()) {
        *failure = o;
        return std::nullopt;
    }
    return measures_with_pa(plan, model, x, o.value, false).aoq;
}

Aoql single_plan_aoql(SinglePlan const& plan, Model const& model, bool with_left) {
    return both_limits([&](double x) { return single_plan_measures(plan, model, x).aoq; },
                       [&](double x) { return single_plan_measures(plan, model, x).aoq_left; },
                       [&](double x) { return single_plan_pa(plan, model, x); }, model, with_left);
}

std::optional<std::vector<Measures>> measures_over(AcceptanceSource& source, Plan const& plan, Model const& model,
                                                   std::vector<double> const& xs, Outcome* failure) {
    std::vector<Measures> out;
    out.reserve(xs.size());
    for (double x : xs) {
        if (auto const* single = std::get_if<SinglePlan>(&plan)) {
            out.push_back(single_plan_measures(*single, model, x));
            continue;
        }
        const auto m = double_plan_measures(source, std::get<DoublePlan>(plan), model, x, failure);
        if (!m) return std::nullopt;
        out.push_back(*m);
    }
    return out;
}

}  // namespace plans
