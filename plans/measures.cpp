#include "plans/measures.h"

#include <cmath>

#include "numeric/kernels.h"
#include "numeric/limits.h"
#include "plans/first_failure.h"
#include "plans/searches.h"

namespace plans {

namespace {

// P(X <= c) and P(X > c) for X binomial with n trials: 1 - I_p(c + 1, n - c)
// and I_p(c + 1, n - c), the form PROBACC2's first stage uses. NaN when
// beta_ratio refuses its parameters or does not settle.
double binomial_upper(double c, double n, double p) {
    if (c < 0) return 1.0;
    if (c >= n) return 0.0;
    if (p == 0.0) return 0.0;
    if (p == 1.0) return 1.0;
    double ratio, density;
    if (beta_ratio(p, c + 1.0, n - c, &ratio, &density) != BETA_RATIO_OK) return NAN;
    return ratio;
}

double binomial_cdf(double c, double n, double p) {
    if (c < 0) return 0.0;
    if (c >= n) return 1.0;
    if (p == 0.0) return 1.0;
    if (p == 1.0) return 0.0;
    return 1.0 - binomial_upper(c, n, p);
}

// P(X <= c) for X hypergeometric: a sample of n from N items holding D
// defectives, with the range tests PROBACC2 applies before hyper_cdf.
double hyper_lower(double c, double n, double D, double N) {
    double low = (n - N) + D;
    if (low < 0.0) low = 0.0;
    const double high = D < n ? D : n;
    if (c < low) return 0.0;
    if (c >= high) return 1.0;
    double out;
    if (hyper_cdf(N, D, n, c, &out) != HYPER_CDF_OK) return NAN;
    return out;
}

double cdf(Model const& model, double c, double n, double x) {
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
double curtailed_items(Model const& model, double m, double n, double x) {
    if (model.lot_size_model()) {
        if (model.N + 1.0 > LARGEST_PARAMETER) return NAN;
        const double tail = 1.0 - hyper_lower(m, n + 1.0, x + 1.0, model.N + 1.0);
        return n * hyper_lower(m - 1.0, n, x, model.N) + (m * (model.N + 1.0) / (x + 1.0)) * tail;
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
    const double f = model.fraction(x);
    const double mean = plan.n1 * f, spread = 40.0 * std::sqrt(plan.n1 * f * (1.0 - f)) + 40.0;
    const double first = std::fmax(plan.c1 + 1.0, std::floor(mean - spread));
    const double last = std::fmin(std::fmin(std::fmin(plan.r1 - 1.0, plan.c2), plan.n1), std::ceil(mean + spread));
    if (last - first + 1.0 > MOST_CURTAILED_TERMS) return NAN;
    for (double k = first; k <= last; k += 1.0) {
        const double pk = cdf(model, k, plan.n1, x) - cdf(model, k - 1.0, plan.n1, x);
        if (pk == 0.0) continue;
        asn += pk * curtailed_items(model, plan.c2 - k + 1.0, plan.n2, x);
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

void rectify(Model const& model, double n1, double n2, double x, Measures* m) {
    const double L = model.rectifying_lot();
    if (!(L > 0)) {
        m->aoq = m->ati = NAN;
        return;
    }
    const double f = model.fraction(x);
    m->aoq = f * (m->pa1 * (L - n1) + m->pa2 * ((L - n1) - n2)) / L;
    m->ati = (n1 * m->pa1 + (n1 + n2) * m->pa2) + L * (1.0 - m->pa);
}

// The largest value of a unimodal f on the quality axis, which is 0 at both
// ends. Binomial: from p = 1/2 down by halves while the value does not fall,
// which brackets the peak within [p/2, 2p], then golden-section steps to a
// relative width of 1e-13. Lot-size: ternary steps over whole D, ties kept to
// the left (where the AOQ is not yet flat at zero), then the last few D read
// one by one. NaN from f ends the search with NaN.
template <class F>
Aoql maximise(F&& f, Model const& model) {
    Aoql best{0.0, 0.0};
    auto see = [&](double x) {
        const double v = f(x);
        if (std::isnan(v)) best.aoql = NAN;
        if (v > best.aoql) best = {v, x};
        return v;
    };
    if (model.lot_size_model()) {
        const Peak peak = whole_peak(0, model.N, f);
        return {peak.value, peak.x};
    }
    double b = 0.5, fb = see(b);
    double c = 1.0;
    for (int i = 0; i < 1100 && !std::isnan(best.aoql); ++i) {
        const double a = b / 2, fa = see(a);
        if (fa < fb || a == 0.0) break;
        c = b;
        b = a;
        fb = fa;
    }
    double a = b / 2;
    static constexpr double INV_PHI = 0.6180339887498949;
    double x1 = c - INV_PHI * (c - a), x2 = a + INV_PHI * (c - a);
    double f1 = see(x1), f2 = see(x2);
    for (int i = 0; i < 200 && (c - a) > 1e-13 * best.x && !std::isnan(best.aoql); ++i) {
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
    } else {
        m.aoq = m.ati = NAN;
    }
    return m;
}

FirstSample first_sample(DoublePlan const& plan, Model const& model, double x) {
    // The conventions of PROBACC2: a lot without defectives is accepted on
    // the first sample, a lot of defectives only is rejected on it.
    if (x == 0.0) return {1.0, 0.0, 0.0};
    if (x == model.quality_max()) return {0.0, 0.0, 1.0};
    FirstSample s;
    if (model.lot_size_model()) {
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

// Every measure but the curtailed ASN (NaN here), from PROBACC2's pa.
Measures measures_with_pa(DoublePlan const& plan, Model const& model, double x, double pa) {
    const FirstSample s = first_sample(plan, model, x);
    Measures m;
    m.x = x;
    m.pa = pa;
    m.pa1 = s.pa1;
    split_pa(m.pa, &m.pa1, &m.pa2);
    m.p2 = s.p2;
    m.pr1 = s.pr1;
    m.asn = plan.n1 + plan.n2 * m.p2;
    m.asn_curtailed = NAN;
    rectify(model, plan.n1, plan.n2, x, &m);
    return m;
}

}  // namespace

std::optional<Measures> double_plan_measures(AcceptanceSource& source, DoublePlan const& plan, Model const& model,
                                             double x, Outcome* failure) {
    const Outcome o = source.evaluate(probacc2_arguments(plan, model, x));
    if (!o.ok()) {
        *failure = o;
        return std::nullopt;
    }
    Measures m = measures_with_pa(plan, model, x, o.value);
    m.asn_curtailed = (x == 0.0 || x == model.quality_max()) ? plan.n1 : curtailed_asn(plan, model, x);
    return m;
}

std::optional<Aoql> double_plan_aoql(AcceptanceSource& source, DoublePlan const& plan, Model const& model,
                                     Outcome* failure) {
    if (!model.rectifying()) return std::nullopt;
    FirstFailure calls(source, model);
    const Aoql best = maximise(
        [&](double x) {
            const double pa = calls.pa(plan, x);
            return calls.failed() ? NAN : measures_with_pa(plan, model, x, pa).aoq;
        },
        model);
    if (!calls.failed()) return best;
    *failure = calls.failure();
    return std::nullopt;
}

Aoql single_plan_aoql(SinglePlan const& plan, Model const& model) {
    return maximise([&](double x) { return single_plan_measures(plan, model, x).aoq; }, model);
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
