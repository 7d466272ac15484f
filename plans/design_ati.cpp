#include "plans/design_ati.h"

#include <cmath>
#include <cstdint>
#include <tuple>

#include "plans/design_families.h"
#include "plans/first_failure.h"
#include "plans/searches.h"

namespace plans {

namespace {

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
double with_room(double v) { return v * (1 + 1e-9) + 1e-12; }

// The qualities at which a first sample's own AOQ is compared with the
// limit before any plan of that n1 is tried: multiples of the limit, where
// the AOQ of plans near the limit peaks. Any quality gives a necessary
// condition; these make it a sharp one.
constexpr double AOQ_PROBES[] = {1.25, 1.5, 2, 2.5, 3, 4, 6};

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
        return !fails_at_peak(plan) && aoql_met(plan);
    }
    // Whether the plan's AOQ at the quality where the last AOQL peaked is
    // above the limit (then so is its AOQL): one call, which rules most
    // plans out; false while no AOQL has been found.
    bool fails_at_peak(DoublePlan const& plan) {
        if (!have_peak_ || stopped() || !budget_left()) return false;
        const auto at = double_plan_aoq(counted_, plan, r_.model, peak_x_, &aoql_failure_);
        if (!at) return aoql_failed_ = true, false;
        return *at > r_.aoql_limit;
    }
    // Whether the plan's AOQ rises above the limit on a climb from the last
    // peak (its AOQL is then above it too): steps of 1, 2, 4, ... (D, or
    // 1/64 of p and its doubles) each way while the AOQ rises, a call each;
    // false while no AOQL has been found.
    bool fails_near_peak(DoublePlan const& plan) {
        if (!have_peak_) return false;
        const Model& m = r_.model;
        auto aoq = [&](double x) -> double {
            if (stopped() || !budget_left()) return NAN;
            const auto at = double_plan_aoq(counted_, plan, m, x, &aoql_failure_);
            if (!at) return aoql_failed_ = true, NAN;
            return *at;
        };
        const double v0 = aoq(peak_x_);
        if (v0 > r_.aoql_limit) return true;
        const double unit = m.lot_size_model() ? 1.0 : peak_x_ / 64;
        for (const double sign : {1.0, -1.0}) {
            double v = v0;
            for (double step = unit;; step *= 2) {
                const double x = peak_x_ + sign * step;
                if (!(x > 0 && x < m.quality_max())) break;
                const double next = aoq(x);
                if (next > r_.aoql_limit) return true;
                if (!(next > v)) break;
                v = next;
            }
        }
        return false;
    }
    // Whether the plan's AOQ is within the limit at every quality, shown
    // from a few of its AOQs, a call each: the expected share of the lot
    // left uninspected, U = AOQ / fraction defective, falls as the quality
    // worsens (the coupling of (2), an item more marked defective), so
    // between qualities a < b every AOQ is at most fraction(b) U(a) (U <= 1
    // at a = 0). Intervals are halved from the last peak and the two ends
    // until each is within the limit by that bound (with room for rounding)
    // or holds no whole D inside; an AOQ above the limit ends it (Above).
    // Unknown when PROOF_CALLS calls do not settle it (a whole AOQL costs
    // a thousand to some two thousand).
    enum class Proof { Within, Above, Unknown };
    static constexpr int PROOF_CALLS = 600;
    Proof aoq_within_limit(DoublePlan const& plan) {
        if (!have_peak_) return Proof::Unknown;
        const Model& m = r_.model;
        const bool lot = m.lot_size_model();
        int calls = 0;
        Peak seen{0, peak_x_};
        auto aoq = [&](double x) -> double {
            if (stopped() || !budget_left()) return NAN;
            ++calls;
            const auto at = double_plan_aoq(counted_, plan, m, x, &aoql_failure_);
            if (!at) return aoql_failed_ = true, NAN;
            if (*at > seen.value) seen = {*at, x};
            return *at;
        };
        auto prove = [&](auto&& self, double a, double va, double b, double vb) -> Proof {
            const double share_left = a == 0 ? 1.0 : va / m.fraction(a);
            if (with_room(m.fraction(b) * share_left) <= r_.aoql_limit) return Proof::Within;
            if (lot && b - a <= 1) return Proof::Within;  // both ends are within the limit
            if (calls >= PROOF_CALLS) return Proof::Unknown;
            const double mid = lot ? std::floor(a + (b - a) / 2) : a + (b - a) / 2;
            const double vm = aoq(mid);
            if (std::isnan(vm)) return Proof::Unknown;
            if (vm > r_.aoql_limit) return Proof::Above;
            const Proof left = self(self, a, va, mid, vm);
            return left != Proof::Within ? left : self(self, mid, vm, b, vb);
        };
        const double end = m.quality_max(), x = peak_x_;
        const double vx = aoq(x), vend = aoq(end);
        if (std::isnan(vx) || std::isnan(vend)) return Proof::Unknown;
        if (vx > r_.aoql_limit || vend > r_.aoql_limit) return Proof::Above;
        Proof p = x > 0 ? prove(prove, 0, 0, x, vx) : Proof::Within;
        if (p == Proof::Within && x < end) p = prove(prove, x, vx, end, vend);
        if (p == Proof::Within && seen.value > 0) peak_x_ = seen.x;
        return p;
    }
    // Whether the plan's whole AOQL is within the limit.
    bool aoql_met(DoublePlan const& plan) {
        if (stopped() || !budget_left() || fails_near_peak(plan)) return false;
        switch (aoq_within_limit(plan)) {
            case Proof::Within: return true;
            case Proof::Above: return false;
            case Proof::Unknown: break;
        }
        if (stopped() || !budget_left()) return false;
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
    double bound(double n1, FirstSample const& at_average) const {
        return L_ - (L_ - n1) * (at_average.pa1 + at_average.p2);
    }
    // The largest n1 <= upper whose bound does not exceed the best ATI so far
    // (B grows with n1); 0 when none.
    double last_n1_within_best(double c1, double r1, double upper) const {
        if (!best_.found || upper < 1) return upper;
        auto over = [&](double n1) { return bound(n1, first(c1, r1, n1, x_avg_)) > with_room(best_.objective); };
        if (!over(upper)) return upper;
        return gallop_first_pass(0, upper, [&](double n1) -> std::optional<bool> { return over(n1); }) - 1;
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
        if (upper < 1) return;
        TiedKnowledge* known = shape == SecondSample::Equal && r_.n2 == SecondSample::Free ? &tied_(c1, r1, c2) : nullptr;
        double fails_to = 0;
        const double n1 = smallest_meeting(plan, 0, upper, false, false, &fails_to);
        if (stopped()) return;
        if (n1 > upper) {
            if (known) known->fails_to = fails_to;
            return;
        }
        if (known) *known = {n1 - 1, n1};
        consider(plan(n1));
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

    // Any n2: for each n1, the smallest n2 meeting the constraint, found
    // below the n2 known to meet it (the previous n1's, or the pass with
    // n2 = n1's) and above the one known to fail.
    void free_n2(double c1, double r1, double c2) {
        const double upper = last_n1_within_best(c1, r1, L_ - 1);
        auto can = [&](double n1) { return first_sample_can_meet(c1, r1, n1); };
        if (upper < 1 || !can(upper)) return;
        const double n_low = gallop_first_pass(0, upper, [&](double n1) -> std::optional<bool> { return can(n1); });
        const TiedKnowledge known = tied_.find(c1, r1, c2);
        double previous_n2 = INFINITY;  // the smallest n2 of an n1 before: it meets the constraint with this n1 too
        // No n2 from this one on is worth judging with the n1 to come: a plan
        // of an n1 before with that n2 had an ATI above the best, or was
        // judged against it (ATI grows with n1 and n2; ties go to the smaller
        // n1).
        double ati_cap = INFINITY;
        // The largest n2 worth judging with n1 (top, below 1 for none), and
        // whether it is known to meet the constraint; nullopt where the walk
        // over n1 ends (n1 beyond upper, or B(n1) above the best ATI).
        struct Step {
            double top;
            bool known_met;
        };
        auto step = [&](double n1) -> std::optional<Step> {
            if (!(n1 <= upper)) return std::nullopt;
            const FirstSample s = first(c1, r1, n1, x_avg_);
            if (best_.found && bound(n1, s) > with_room(best_.objective)) return std::nullopt;
            double cap = L_ - n1;
            // ATI >= n1 + n2 P2 + (L - n1) Pr1.
            if (s.p2 > 0 && best_.found)
                cap = std::fmin(cap, std::floor((with_room(best_.objective) - n1 - (L_ - n1) * s.pr1) / s.p2));
            const double good = std::fmin(previous_n2, known.good_n2(n1));
            double top = std::fmin(good, std::fmin(cap, ati_cap));
            if (top <= known.bad_n2(n1)) top = 0;  // known to fail
            return Step{top, top == good};
        };
        // One call that rules a plan out: the AOQ at the last peak, or the
        // consumer's point.
        auto fails_at_once = [&](DoublePlan const& q) { return r_.aoql_constraint() ? fails_at_peak(q) : !met(q); };
        // The n1 whose top is not known to meet are judged in blocks
        // (n1_block) by fails_at_once.
        double block = 1;
        for (double n1 = n_low; !stopped();) {
            const std::optional<Step> here = step(n1);
            if (!here) break;
            if (here->top < 1) {
                n1 += 1;
                continue;
            }
            bool top_met = here->known_met, top_passes_at_peak = false;
            if (!here->known_met && (have_peak_ || !r_.aoql_constraint())) {
                const auto [last, top] = n1_block(n1, here->top, block, step, [&](double k) { return L_ - k; });
                if (fails_at_once({c1, r1, c2, last, top})) {
                    n1 = last + 1;
                    block *= 2;
                    continue;
                }
                block = 1;
                // A block of this n1 alone has judged its top already.
                if (last == n1) (r_.aoql_constraint() ? top_passes_at_peak : top_met) = true;
            }
            const double top = here->top;
            double ati_over = INFINITY;
            const double n2 = smallest_meeting([&](double n) { return DoublePlan{c1, r1, c2, n1, n}; },
                                               std::fmin(known.bad_n2(n1), top - 1), top, top_met, true, nullptr,
                                               &ati_over, top_passes_at_peak);
            if (stopped()) return;
            n1 += 1;
            ati_cap = std::fmin(ati_cap, ati_over - 1);
            if (n2 > top) continue;
            previous_n2 = n2;
            consider({c1, r1, c2, n1 - 1, n2});
            ati_cap = std::fmin(ati_cap, n2 - 1);
        }
    }

    // The ATI of the plan at the process average; NaN once the search stops.
    double ati(DoublePlan const& plan) {
        if (stopped() || !budget_left()) return NAN;
        const auto m = double_plan_measures(counted_, plan, r_.model, x_avg_, &aoql_failure_);
        if (!m) return aoql_failed_ = true, NAN;
        return m->ati;
    }

    // The smallest n in (bad, top] with which plan_of(n) meets the
    // constraint and whose ATI may not exceed the best so far, given that
    // every plan_of(n) up to bad fails it and that a plan meeting it, with
    // n, meets it with every larger n; top + 1 when there is none, and then
    // *fails_to (when asked) the largest n known to fail, and *ati_over the n
    // whose ATI, above the best, ended the search. top_met: plan_of(top) is
    // known to meet it; top_passes_at_peak: its AOQ at the last peak is
    // known to be within the limit. down: galloping down from top, else up
    // from bad.
    // Under the AOQ limit the AOQs at the last peak come first, a call each:
    // galloping finds the largest n whose AOQ there is above the limit (every
    // n up to it fails); the ATI with the n above it is below that of every
    // plan left (ATI grows with n1 and n2); and only then are whole AOQLs,
    // many calls each, found from that n up.
    template <class PlanOf>
    double smallest_meeting(PlanOf&& plan_of, double bad, double top, bool top_met, bool down,
                            double* fails_to = nullptr, double* ati_over = nullptr,
                            bool top_passes_at_peak = false) {
        auto first_pass = [&](double from, auto&& test) {
            auto passes = [&](double n) -> std::optional<bool> {
                if (stopped()) return std::nullopt;
                return test(plan_of(n));
            };
            return down ? gallop_down_first_pass(from, top, passes) : gallop_first_pass(from, top, passes);
        };
        auto none = [&](double known_bad) {
            if (fails_to) *fails_to = known_bad;
            return top + 1;
        };
        if (!r_.aoql_constraint() || !have_peak_) {
            if (!top_met && !met(plan_of(top))) return none(top);
            return first_pass(bad, [&](DoublePlan const& q) { return met(q); });
        }
        if (!top_met && !top_passes_at_peak && fails_at_peak(plan_of(top))) return none(top);
        for (double from = bad;;) {
            const double n = first_pass(from, [&](DoublePlan const& q) { return !fails_at_peak(q); });
            if (stopped()) return none(from);
            if (best_.found && !(ati(plan_of(n)) <= with_room(best_.objective))) {
                if (ati_over) *ati_over = n;
                return none(n - 1);
            }
            if (n == top && top_met) return n;
            if (aoql_met(plan_of(n))) return n;
            if (n == top || stopped() || fails_at_peak(plan_of(top))) return none(stopped() ? n : top);
            from = n;  // fails; its AOQL moved the peak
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
    TiedRecord tied_;
    DesignResult best_;
};

// Whether the single plan meets the constraint, and the constraint's value.
double single_constraint(SinglePlan const& plan, DesignRequest const& r) {
    return r.aoql_constraint() ? single_plan_aoql(plan, r.model, false).aoql
                               : single_plan_pa(plan, r.model, r.ltpd_x());
}
bool single_met(SinglePlan const& plan, DesignRequest const& r) {
    const double v = single_constraint(plan, r);
    return r.aoql_constraint() ? v <= r.aoql_limit : v <= r.beta;
}

}  // namespace

std::optional<DesignResult> design_least_ati(AcceptanceSource& source, DesignRequest const& request,
                                             Outcome* failure) {
    if (!request.model.rectifying()) return DesignResult{};  // no lot, no ATI
    AtiSearch search(source, request);
    DesignResult result = search.run();
    if (search.failed()) {
        *failure = search.failure();
        return std::nullopt;
    }
    return result;
}

SingleAtiDesign design_single_ati(DesignRequest const& request, double max_c_single) {
    Model const& m = request.model;
    const double L = m.rectifying_lot();
    const double x_avg = request.average_x();
    SingleAtiDesign out;
    double known_bad = 0;  // every n up to it fails for the c before, so for this c too
    for (double c = 0; c <= max_c_single && c < L; c += 1) {
        auto ok = [&](double n) { return single_met({n, c}, request); };
        if (!ok(L)) break;
        const double n = gallop_first_pass(std::fmax(known_bad, c), L,
                                           [&](double k) -> std::optional<bool> { return ok(k); });
        known_bad = n - 1;
        if (out.found && n >= out.at_average.ati) break;  // ATI >= n, and n does not fall as c grows
        const Measures at = single_plan_measures({n, c}, m, x_avg);
        if (!out.found || at.ati < out.at_average.ati) {
            out.found = true;
            out.plan = {n, c};
            out.at_average = at;
            out.constraint = single_constraint(out.plan, request);
        }
    }
    return out;
}

std::optional<double> ati_constraint_value(AcceptanceSource& source, DoublePlan const& plan,
                                           DesignRequest const& request, Outcome* failure) {
    if (request.aoql_constraint()) {
        const auto a = double_plan_aoql(source, plan, request.model, failure);
        if (!a) return std::nullopt;
        return a->aoql;
    }
    const auto m = double_plan_measures(source, plan, request.model, request.ltpd_x(), failure);
    if (!m) return std::nullopt;
    return m->pa;
}

}  // namespace plans
