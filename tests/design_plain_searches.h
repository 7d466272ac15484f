// The design searches as first written, kept as the oracle of the faster
// ones: the same spaces and the same exactness argument, walked plainly (the
// smallest n2 of every n1 found by galloping up from 0, the AOQL computed in
// full for every plan that passes one call at the last peak, no result of
// the n2 = n1 pass reused). tests/test_design.cpp runs both on seeded
// requests and asks for the same plans, numbers and completeness.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <tuple>

#include "numeric/kernels.h"
#include "numeric/limits.h"
#include "plans/design.h"
#include "plans/design_ati.h"
#include "plans/design_families.h"
#include "plans/first_failure.h"
#include "plans/measures.h"
#include "plans/searches.h"

namespace plain_searches {

using namespace plans;

inline double second_sample_size(SecondSample s, double n1) { return s == SecondSample::Double ? 2.0 * n1 : n1; }

// The largest n1 of the family: both samples within the module's sizes, or
// within the lot.
inline double largest_n1(DesignRequest const& r, SecondSample shape) {
    const double k = shape == SecondSample::Double ? 3.0 : shape == SecondSample::Equal ? 2.0 : 1.0;
    if (r.model.lot_size_model()) return std::floor((r.model.N - (shape == SecondSample::Free ? 1.0 : 0.0)) / k);
    return shape == SecondSample::Double ? std::floor(LARGEST_PARAMETER / 2.0) : LARGEST_PARAMETER;
}

inline double largest_n2(DesignRequest const& r, double n1) { return r.model.lot_size_model() ? r.model.N - n1 : LARGEST_PARAMETER; }

// ln C(n, k) from the log-gamma kernel.
inline double log_choose(double n, double k) { return (log_gamma(n + 1.0) - log_gamma(k + 1.0)) - log_gamma((n - k) + 1.0); }

// The largest P2 = P(c1 < x1 < r1) over the quality axis. Binomial: where the
// derivative n1 (C(n1-1, c1) p^c1 q^(n1-1-c1) - C(n1-1, r1-1) p^(r1-1) q^(n1-r1))
// vanishes, (p / q)^(r1-1-c1) = C(n1-1, c1) / C(n1-1, r1-1); P2 rises before
// that p and falls after it. With r1 > n1 the second sample follows every
// count above c1, and P2 rises to 1 as p does. Lot-size: ternary steps over
// the D where P2 > 0 (c1 < D <= N - n1 + r1 - 1), on which it is unimodal.
inline double max_p2(DoublePlan const& plan, Model const& model) {
    if (plan.c1 >= plan.n1) return 0.0;
    if (!model.lot_size_model()) {
        if (plan.r1 > plan.n1) return 1.0;
        const double b = plan.r1 - 1.0;
        const double t =
            std::exp((log_choose(plan.n1 - 1.0, plan.c1) - log_choose(plan.n1 - 1.0, b)) / (b - plan.c1));
        return first_sample(plan, model, t / (1.0 + t)).p2;
    }
    // P2 > 0 for c1 < D <= N - n1 + r1 - 1; it is unimodal there.
    const double lo = plan.c1 + 1.0, hi = std::fmin(model.N, (model.N - plan.n1) + plan.r1 - 1.0);
    if (lo > hi) return 0.0;
    return whole_peak(lo, hi, [&](double D) { return first_sample(plan, model, D).p2; }).value;
}

// The search over one request: the best plan so far and the PROBACC2 calls.
class Search {
public:
    Search(AcceptanceSource& source, DesignRequest const& request)
        : calls_(source, request.model), r_(request), x_aql_(request.aql_x()), x_ltpd_(request.ltpd_x()) {}

    bool failed() const { return calls_.failed(); }
    Outcome const& failure() const { return calls_.failure(); }
    // A failed call, or the budget of calls spent: the search ends.
    bool stopped() const { return failed() || !best_.complete; }
    DesignResult result() const { return best_; }

    void run() {
        search_families(
            r_, [&] { return stopped(); },
            [&](double c1, double r1, double c2, SecondSample shape) { tied_second_sample(c1, r1, c2, shape); },
            [&](double c1, double r1, double c2) { free_second_sample(c1, r1, c2); });
        best_.evaluations = evaluations_;
    }

private:
    double pa(DoublePlan const& plan, double x) {
        if (stopped()) return NAN;
        if (evaluations_ >= r_.max_calls) {
            best_.complete = false;
            return NAN;
        }
        ++evaluations_;
        return calls_.pa(plan, x);
    }
    bool consumer_met(DoublePlan const& plan) { return pa(plan, x_ltpd_) <= r_.beta; }
    bool producer_met(DoublePlan const& plan) { return 1.0 - pa(plan, x_aql_) <= r_.alpha; }

    // The ASN of the chosen measure per item of the second sample: P2 at the
    // point, or its largest value.
    double p2_weight(DoublePlan const& plan) const {
        switch (r_.minimise) {
            case DesignObjective::AsnAql: return first_sample(plan, r_.model, x_aql_).p2;
            case DesignObjective::AsnLtpd: return first_sample(plan, r_.model, x_ltpd_).p2;
            case DesignObjective::AsnMax: return max_p2(plan, r_.model);
            case DesignObjective::Ati: break;  // plans/design_ati.cpp
        }
        return 0.0;
    }

    // Keeps the plan when its ASN is smaller, or equal with a smaller
    // (n1, n2, c1, r1, c2).
    void consider(DoublePlan const& plan, double weight) {
        const double asn = plan.n1 + plan.n2 * weight;
        const auto key = [](DoublePlan const& p) { return std::make_tuple(p.n1, p.n2, p.c1, p.r1, p.c2); };
        if (!best_.found || asn < best_.objective || (asn == best_.objective && key(plan) < key(best_.plan))) {
            best_.found = true;
            best_.plan = plan;
            best_.objective = asn;
        }
    }
    // No plan with a first sample above this can be better: every ASN is at
    // least n1.
    double n1_bound() const { return best_.found ? std::floor(best_.objective) : INFINITY; }

    // The smallest n in (known_bad, hi] with ok(n), given ok(hi): galloping
    // from known_bad upwards, then bisection; ends with the search.
    template <class Ok>
    double smallest_ok(double known_bad, double hi, Ok&& ok) {
        return gallop_first_pass(known_bad, hi, [&](double n) -> std::optional<bool> {
            if (stopped()) return std::nullopt;
            return ok(n);
        });
    }

    // n2 = n1 or 2 n1: the interval of n1 meeting both points, scanned.
    void tied_second_sample(double c1, double r1, double c2, SecondSample shape) {
        auto plan = [&](double n1) { return DoublePlan{c1, r1, c2, n1, second_sample_size(shape, n1)}; };
        const double upper = std::fmin(largest_n1(r_, shape), n1_bound());
        if (upper < 1 || !consumer_met(plan(upper))) return;
        const double n_low = smallest_ok(0, upper, [&](double n1) { return consumer_met(plan(n1)); });
        if (stopped() || !producer_met(plan(n_low))) return;
        // The largest n1 meeting the producer's point: the smallest failing one, less 1.
        double n_high = upper;
        if (!producer_met(plan(upper)))
            n_high = smallest_ok(n_low, upper, [&](double n1) { return !producer_met(plan(n1)); }) - 1;
        for (double n1 = n_low; n1 <= n_high && n1 <= n1_bound() && !stopped(); n1 += 1) {
            const DoublePlan p = plan(n1);
            consider(p, p2_weight(p));
        }
    }

    // Any n2: for each n1, the smallest n2 meeting the consumer's point.
    void free_second_sample(double c1, double r1, double c2) {
        const Model& m = r_.model;
        // Necessary for the consumer's point: Pa1 <= beta at the LTPD (Pa >=
        // Pa1); for the producer's: P(x1 < r1) >= 1 - alpha at the AQL (Pa <=
        // P(x1 < r1)). Both bounds move one way with n1.
        auto first = [&](double n1, double x) { return first_sample(DoublePlan{c1, r1, c2, n1, 1}, m, x); };
        const double upper = std::fmin(largest_n1(r_, SecondSample::Free), n1_bound());
        // The bounds are judged with a little room, so that rounding in the
        // kernels never drops a plan PROBACC2 would pass.
        const double beta_room = r_.beta * (1 + 1e-9) + 1e-15, alpha_room = r_.alpha * (1 + 1e-9) + 1e-15;
        auto consumer_possible = [&](double n1) { return first(n1, x_ltpd_).pa1 <= beta_room; };
        if (upper < 1 || !consumer_possible(upper)) return;
        const double n_low = smallest_ok(0, upper, consumer_possible);
        double previous_n2 = INFINITY;  // the smallest n2 of the n1 before; it does not grow with n1
        for (double n1 = n_low; n1 <= upper && n1 <= n1_bound() && !stopped(); n1 += 1) {
            if (!(first(n1, x_aql_).pr1 <= alpha_room)) break;
            DoublePlan p{c1, r1, c2, n1, 1};
            const double weight = p2_weight(p);
            double cap = std::fmin(previous_n2, largest_n2(r_, n1));
            // No n2 above this can give an ASN below the best (a little room
            // for rounding; consider() makes the decision).
            if (weight > 0 && best_.found)
                cap = std::fmin(cap, std::floor((best_.objective - n1) / weight * (1 + 1e-12)));
            if (cap < 1) continue;
            p.n2 = cap;
            if (!consumer_met(p)) continue;
            const double n2 = smallest_ok(0, cap, [&](double n) {
                p.n2 = n;
                return consumer_met(p);
            });
            previous_n2 = n2;
            p.n2 = n2;
            if (!stopped() && producer_met(p)) consider(p, weight);
        }
    }

    FirstFailure calls_;
    DesignRequest const& r_;
    double x_aql_, x_ltpd_;
    std::int64_t evaluations_ = 0;
    DesignResult best_;
};

// The source of the search's calls, counted: the AOQL's calls as well as the
// search's own.
class CountedSource : public AcceptanceSource {
public:
    explicit CountedSource(AcceptanceSource& inner) : inner_(inner) {}
    Outcome evaluate(double const* args, int count) override {
        ++calls_;
        return inner_.evaluate(args, count);
    }
    std::int64_t calls() const { return calls_; }

private:
    AcceptanceSource& inner_;
    std::int64_t calls_ = 0;
};

// Comparisons of a bound from the kernels with a value from PROBACC2 keep a
// little room, so that rounding never drops a plan; consider() decides.
inline double with_room(double v) { return v * (1 + 1e-9) + 1e-12; }

// The qualities at which a first sample's own AOQ is compared with the
// limit before any plan of that n1 is tried: multiples of the limit, where
// the AOQ of plans near the limit peaks. Any quality gives a necessary
// condition; these make it a sharp one.
inline constexpr double AOQ_PROBES[] = {1.25, 1.5, 2, 2.5, 3, 4, 6};

class AtiSearch {
public:
    AtiSearch(AcceptanceSource& source, DesignRequest const& request)
        : counted_(source),
          calls_(counted_, request.model),
          r_(request),
          L_(request.model.rectifying_lot()),
          x_avg_(request.average_x()),
          x_ltpd_(request.ltpd_x()) {}

    bool failed() const { return calls_.failed() || aoql_failed_; }
    Outcome const& failure() const { return aoql_failed_ ? aoql_failure_ : calls_.failure(); }
    bool stopped() const { return failed() || !best_.complete; }

    DesignResult run() {
        search_families(
            r_, [&] { return stopped(); },
            [&](double c1, double r1, double c2, SecondSample shape) { tied(c1, r1, c2, shape); },
            [&](double c1, double r1, double c2) { free_n2(c1, r1, c2); });
        best_.evaluations = counted_.calls();
        return best_;
    }

private:
    // False once the budget of calls is spent (the search then stops).
    bool budget_left() {
        if (counted_.calls() < r_.max_calls) return true;
        best_.complete = false;
        return false;
    }

    // Whether the plan meets the constraint; false once the search stops.
    bool met(DoublePlan const& plan) {
        if (stopped() || !budget_left()) return false;
        if (!r_.aoql_constraint()) return calls_.pa(plan, x_ltpd_) <= r_.beta;
        // One call at the last peak rules most plans out.
        if (have_peak_) {
            const auto at = double_plan_aoq(counted_, plan, r_.model, peak_x_, &aoql_failure_);
            if (!at) return aoql_failed_ = true, false;
            if (*at > r_.aoql_limit) return false;
        }
        const auto a = double_plan_aoql(counted_, plan, r_.model, &aoql_failure_, false);
        if (!a) return aoql_failed_ = true, false;
        have_peak_ = true;
        peak_x_ = a->x;
        return a->aoql <= r_.aoql_limit;
    }

    FirstSample first(double c1, double r1, double n1, double x) const {
        return first_sample(DoublePlan{c1, r1, c1 + 1, n1, 1}, r_.model, x);
    }
    // B(n1) = L - (L - n1) P(x1 < r1) at the process average, below the ATI
    // of every plan with that first sample.
    double bound(double c1, double r1, double n1) const {
        const FirstSample s = first(c1, r1, n1, x_avg_);
        return L_ - (L_ - n1) * (s.pa1 + s.p2);
    }
    // The largest n1 <= upper whose bound does not exceed the best ATI so far
    // (B grows with n1); 0 when none.
    double last_n1_within_best(double c1, double r1, double upper) const {
        if (!best_.found || upper < 1) return upper;
        auto over = [&](double n1) { return bound(c1, r1, n1) > with_room(best_.objective); };
        if (!over(upper)) return upper;
        return gallop_first_pass(0, upper, [&](double n1) -> std::optional<bool> { return over(n1); }) - 1;
    }

    // The smallest n in (known_bad, hi] with ok(n), given ok(hi).
    template <class Ok>
    double smallest_ok(double known_bad, double hi, Ok&& ok) {
        return gallop_first_pass(known_bad, hi, [&](double n) -> std::optional<bool> {
            if (stopped()) return std::nullopt;
            return ok(n);
        });
    }

    // Keeps the plan when its ATI is smaller, or equal with a smaller
    // (n1, n2, c1, r1, c2).
    void consider(DoublePlan const& plan) {
        if (stopped()) return;
        const auto m = double_plan_measures(counted_, plan, r_.model, x_avg_, &aoql_failure_);
        if (!m) {
            aoql_failed_ = true;
            return;
        }
        const double ati = m->ati;
        const auto key = [](DoublePlan const& p) { return std::make_tuple(p.n1, p.n2, p.c1, p.r1, p.c2); };
        if (!best_.found || ati < best_.objective || (ati == best_.objective && key(plan) < key(best_.plan))) {
            best_.found = true;
            best_.plan = plan;
            best_.objective = ati;
        }
    }

    // n2 = n1 or 2 n1: the smallest n1 meeting the constraint.
    void tied(double c1, double r1, double c2, SecondSample shape) {
        const double k = shape == SecondSample::Double ? 2.0 : 1.0;
        auto plan = [&](double n1) { return DoublePlan{c1, r1, c2, n1, k * n1}; };
        const double upper = last_n1_within_best(c1, r1, std::floor(L_ / (1.0 + k)));
        if (upper < 1 || !met(plan(upper))) return;
        consider(plan(smallest_ok(0, upper, [&](double n1) { return met(plan(n1)); })));
    }

    // Necessary for any n2: Pa1 <= beta at the LTPD, or the first sample's
    // AOQ at most the limit at the probe qualities; both hold from some n1 on.
    bool first_sample_can_meet(double c1, double r1, double n1) const {
        if (!r_.aoql_constraint()) return first(c1, r1, n1, x_ltpd_).pa1 <= with_room(r_.beta);
        const Model& m = r_.model;
        for (double k : AOQ_PROBES) {
            double x = k * r_.aoql_limit;
            if (m.lot_size_model()) x = std::round(x * m.N);
            if (!(x < m.quality_max())) continue;
            if (single_plan_measures({n1, c1}, m, x).aoq > with_room(r_.aoql_limit)) return false;
        }
        return true;
    }

    // Any n2: for each n1, the smallest n2 meeting the constraint.
    void free_n2(double c1, double r1, double c2) {
        const double upper = last_n1_within_best(c1, r1, L_ - 1);
        auto can = [&](double n1) { return first_sample_can_meet(c1, r1, n1); };
        if (upper < 1 || !can(upper)) return;
        const double n_low = gallop_first_pass(0, upper, [&](double n1) -> std::optional<bool> { return can(n1); });
        double previous_n2 = INFINITY;  // the smallest n2 of the n1 before; it does not grow with n1
        for (double n1 = n_low; n1 <= upper && !stopped(); n1 += 1) {
            if (best_.found && bound(c1, r1, n1) > with_room(best_.objective)) break;
            const FirstSample s = first(c1, r1, n1, x_avg_);
            double cap = std::fmin(previous_n2, L_ - n1);
            // ATI >= n1 + n2 P2 + (L - n1) Pr1.
            if (s.p2 > 0 && best_.found)
                cap = std::fmin(cap, std::floor((with_room(best_.objective) - n1 - (L_ - n1) * s.pr1) / s.p2));
            if (cap < 1) continue;
            DoublePlan p{c1, r1, c2, n1, cap};
            if (!met(p)) continue;
            const double n2 = smallest_ok(0, cap, [&](double n) {
                p.n2 = n;
                return met(p);
            });
            if (stopped()) return;
            previous_n2 = n2;
            p.n2 = n2;
            consider(p);
        }
    }

    CountedSource counted_;
    FirstFailure calls_;
    DesignRequest const& r_;
    double L_, x_avg_, x_ltpd_;
    bool aoql_failed_ = false;
    Outcome aoql_failure_;
    bool have_peak_ = false;
    double peak_x_ = 0;
    DesignResult best_;
};


inline std::optional<DesignResult> least_asn(AcceptanceSource& source, DesignRequest const& request,
                                             Outcome* failure) {
    Search search(source, request);
    search.run();
    if (search.failed()) {
        *failure = search.failure();
        return std::nullopt;
    }
    return search.result();
}

inline std::optional<DesignResult> least_ati(AcceptanceSource& source, DesignRequest const& request,
                                             Outcome* failure) {
    if (!request.model.rectifying()) return DesignResult{};
    AtiSearch search(source, request);
    DesignResult result = search.run();
    if (search.failed()) {
        *failure = search.failure();
        return std::nullopt;
    }
    return result;
}

}  // namespace plain_searches
