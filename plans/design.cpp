#include "plans/design.h"

#include <cmath>
#include <tuple>

#include "numeric/kernels.h"
#include "numeric/limits.h"
#include "plans/design_families.h"
#include "plans/first_failure.h"
#include "plans/searches.h"

namespace plans {

namespace {

double second_sample_size(SecondSample s, double n1) { return s == SecondSample::Double ? 2.0 * n1 : n1; }

// The largest n1 of the family: both samples within the module's sizes, or
// within the lot.
double largest_n1(DesignRequest const& r, SecondSample shape) {
    const double k = shape == SecondSample::Double ? 3.0 : shape == SecondSample::Equal ? 2.0 : 1.0;
    if (r.model.lot_size_model()) return std::floor((r.model.N - (shape == SecondSample::Free ? 1.0 : 0.0)) / k);
    return shape == SecondSample::Double ? std::floor(LARGEST_PARAMETER / 2.0) : LARGEST_PARAMETER;
}

double largest_n2(DesignRequest const& r, double n1) { return r.model.lot_size_model() ? r.model.N - n1 : LARGEST_PARAMETER; }

// ln C(n, k) from the log-gamma kernel.
double log_choose(double n, double k) { return (log_gamma(n + 1.0) - log_gamma(k + 1.0)) - log_gamma((n - k) + 1.0); }

// The largest P2 = P(c1 < x1 < r1) over the quality axis. Binomial: where the
// derivative n1 (C(n1-1, c1) p^c1 q^(n1-1-c1) - C(n1-1, r1-1) p^(r1-1) q^(n1-r1))
// vanishes, (p / q)^(r1-1-c1) = C(n1-1, c1) / C(n1-1, r1-1); P2 rises before
// that p and falls after it. With r1 > n1 the second sample follows every
// count above c1, and P2 rises to 1 as p does. Lot-size: ternary steps over
// the D where P2 > 0 (c1 < D <= N - n1 + r1 - 1), on which it is unimodal.
double max_p2(DoublePlan const& plan, Model const& model) {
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
        if (upper < 1) return;
        // What the pass over every n2 may reuse: the consumer's point, met
        // from n_low on.
        TiedKnowledge* known = shape == SecondSample::Equal && r_.n2 == SecondSample::Free ? &tied_(c1, r1, c2) : nullptr;
        if (!consumer_met(plan(upper))) {
            if (known && !stopped()) known->fails_to = upper;
            return;
        }
        const double n_low = smallest_ok(0, upper, [&](double n1) { return consumer_met(plan(n1)); });
        if (stopped()) return;
        if (known) *known = {n_low - 1, n_low};
        if (!producer_met(plan(n_low))) return;
        // The largest n1 meeting the producer's point: the smallest failing one, less 1.
        double n_high = upper;
        if (!producer_met(plan(upper)))
            n_high = smallest_ok(n_low, upper, [&](double n1) { return !producer_met(plan(n1)); }) - 1;
        for (double n1 = n_low; n1 <= n_high && n1 <= n1_bound() && !stopped(); n1 += 1) {
            const DoublePlan p = plan(n1);
            consider(p, p2_weight(p));
        }
    }

    // Any n2: for each n1, the smallest n2 meeting the consumer's point,
    // found below the n2 known to meet it (the previous n1's, or the pass
    // with n2 = n1's) and above the one known to fail.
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
        const TiedKnowledge known = tied_.find(c1, r1, c2);
        double previous_n2 = INFINITY;  // the smallest n2 of an n1 before: it meets the consumer's point with this n1 too
        // The largest n2 worth judging with n1 (top, below 1 for none), and
        // whether it is known to meet the consumer's point; nullopt where
        // the walk over n1 ends.
        struct Step {
            double weight, top;
            bool known_met;
        };
        auto step = [&](double n1) -> std::optional<Step> {
            if (!(n1 <= upper && n1 <= n1_bound())) return std::nullopt;
            const FirstSample at_aql = first(n1, x_aql_);
            if (!(at_aql.pr1 <= alpha_room)) return std::nullopt;
            const double weight =
                r_.minimise == DesignObjective::AsnAql ? at_aql.p2 : p2_weight(DoublePlan{c1, r1, c2, n1, 1});
            double cap = largest_n2(r_, n1);
            // No n2 above this can give an ASN below the best (a little room
            // for rounding; consider() makes the decision).
            if (weight > 0 && best_.found)
                cap = std::fmin(cap, std::floor((best_.objective - n1) / weight * (1 + 1e-12)));
            const double good = std::fmin(previous_n2, known.good_n2(n1));
            double top = std::fmin(good, cap);
            if (top <= known.bad_n2(n1)) top = 0;  // known to fail
            return Step{weight, top, top >= good};
        };
        // The n1 whose top is not known to meet are judged in blocks
        // (n1_block) against the consumer's point.
        double block = 1;
        for (double n1 = n_low; !stopped();) {
            const std::optional<Step> here = step(n1);
            if (!here) break;
            if (here->top < 1) {
                n1 += 1;
                continue;
            }
            if (!here->known_met) {
                const auto [last, top] =
                    n1_block(n1, here->top, block, step, [&](double k) { return largest_n2(r_, k); });
                if (!consumer_met({c1, r1, c2, last, top})) {
                    n1 = last + 1;
                    block *= 2;
                    continue;
                }
                block = 1;
                if (last > n1 && !consumer_met({c1, r1, c2, n1, here->top})) {
                    n1 += 1;
                    continue;
                }
            }
            DoublePlan p{c1, r1, c2, n1, here->top};
            const double n2 = gallop_down_first_pass(std::fmin(known.bad_n2(n1), here->top - 1), here->top,
                                                     [&](double n) -> std::optional<bool> {
                                                         if (stopped()) return std::nullopt;
                                                         p.n2 = n;
                                                         return consumer_met(p);
                                                     });
            previous_n2 = n2;
            p.n2 = n2;
            if (!stopped() && producer_met(p)) consider(p, here->weight);
            n1 += 1;
        }
    }

    FirstFailure calls_;
    DesignRequest const& r_;
    double x_aql_, x_ltpd_;
    std::int64_t evaluations_ = 0;
    TiedRecord tied_;
    DesignResult best_;
};

}  // namespace

std::optional<Assessment> assess_plan(AcceptanceSource& source, DoublePlan const& plan, DesignRequest const& request,
                                      Outcome* failure) {
    const auto aql = double_plan_measures(source, plan, request.model, request.aql_x(), failure);
    if (!aql) return std::nullopt;
    const auto ltpd = double_plan_measures(source, plan, request.model, request.ltpd_x(), failure);
    if (!ltpd) return std::nullopt;
    Assessment a;
    a.at_aql = *aql;
    a.at_ltpd = *ltpd;
    a.producer_risk = 1.0 - aql->pa;
    a.consumer_risk = ltpd->pa;
    a.producer_met = a.producer_risk <= request.alpha;
    a.consumer_met = a.consumer_risk <= request.beta;
    return a;
}

double max_asn(DoublePlan const& plan, Model const& model) { return plan.n1 + plan.n2 * max_p2(plan, model); }

SingleDesign design_single(DesignRequest const& request, double max_c_single) {
    Model const& m = request.model;
    const double x_aql = request.aql_x(), x_ltpd = request.ltpd_x();
    const double n_max = m.lot_size_model() ? m.N : LARGEST_PARAMETER;
    SingleDesign out;
    double known_bad = 0;  // every n up to it fails the consumer's point for the c before, so for this c too
    for (double c = 0; c <= max_c_single; c += 1) {
        auto consumer = [&](double n) { return single_plan_pa({n, c}, m, x_ltpd) <= request.beta; };
        if (!consumer(n_max)) return out;
        // Galloping from the last failing n, then bisection.
        const double good = gallop_first_pass(std::fmax(known_bad, c), n_max,
                                              [&](double n) -> std::optional<bool> { return consumer(n); });
        known_bad = good - 1;
        const double pa_aql = single_plan_pa({good, c}, m, x_aql);
        if (1.0 - pa_aql <= request.alpha) {
            out = {true, {good, c}, pa_aql, single_plan_pa({good, c}, m, x_ltpd)};
            return out;
        }
    }
    return out;
}

std::optional<DesignResult> design_least_asn(AcceptanceSource& source, DesignRequest const& request,
                                             Outcome* failure) {
    Search search(source, request);
    search.run();
    if (search.failed()) {
        *failure = search.failure();
        return std::nullopt;
    }
    return search.result();
}

}  // namespace plans
