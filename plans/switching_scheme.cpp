// The switching rules as a state machine, and the scheme's long-run OC: in
// closed form for normal <-> tightened, and as a Markov chain in the state of
// the rules for every edition, with or without reduced inspection.
//
// Average run on normal inspection. With P the normal plan's acceptance
// probability and q = 1 - P, lots are accepted independently. A run on
// normal inspection ends at a lot not accepted when another lot not accepted
// is among the 4 lots before it in the run (2 of 5 or fewer consecutive
// lots). Let E0 be the expected remaining lots of the run with no rejection
// among the last 4 lots, E1 the same just after a rejection. The first
// rejection takes 1/q lots on average. After it, the next 4 lots either hold
// a rejection (the run ends there) or are all accepted (probability P^4, and
// the state is E0 again). With T the wait for the next rejection,
// E[min(T, 4)] = 1 + P + P^2 + P^3 = (1 - P^4) / q, so
//   E1 = (1 - P^4) / q + P^4 E0,   E0 = 1 / q + E1,
//   a  = E0 = (2 - P^4) / (q (1 - P^4)).
// Average run on tightened inspection: the wait for 5 accepted lots in a row,
//   b = (1 - P_T^5) / ((1 - P_T) P_T^5) = (1 + P_T + ... + P_T^4) / P_T^5.
// The runs alternate and each lot is accepted with its plan's probability
// whatever came before, so by Wald's identity a run of mean length a holds
// a P_N accepted lots on average, and by the renewal-reward theorem the
// long-run fraction of accepted lots is
//   Pa = (a P_N + b P_T) / (a + b)
// (Stephens and Larson, 1967). a is written as (2 - P^4) / (q^2 (1 + P + P^2
// + P^3)) and b with the sum, so that neither loses digits near P = 1.
//
// The chain (scheme_chain). Its state after a lot is the state of the rules:
//   normal     (w, s): w = 0 when no lot of the last 4 of the run was
//              rejected, else w = j, the last rejection j lots back (1..4);
//              s the lots counted towards reduced inspection (consecutive
//              accepted lots, or the switching score / its step), 0 in the
//              two-state scheme;
//   tightened  (t, d): t consecutive accepted lots (0..4); d the lots not
//              accepted in the run (Z1.4, ISO 2859-1:1999: 0..4) or the lots
//              of the run so far (MIL-STD-105E: 0..9);
//   reduced    one state.
// Each lot is accepted with its plan's probability whatever came before, so
// the state is a Markov chain. A discontinuation leads to tightened (0, 0).
// The long-run figures are the stationary distribution pi of the chain
// restricted to the states the first lot's state (normal (0, 0)) reaches:
// pi (I - P) = 0 with sum pi = 1, one equation replaced by the sum, solved by
// Gaussian elimination with partial pivoting. Pa = sum pi_i P(accept | i),
// the discontinuations per lot sum pi_i P(discontinue | i). With the
// discontinuation absorbing, h = P(discontinue before normal) on the
// tightened states solves (I - Q) h = P(discontinue | i), and the expected
// lots to it from normal (0, 0) solve (I - Q) m = 1 (inf when some state the
// first lot reaches cannot reach a discontinuation). For the two-state scheme
// under Z1.4 (a discontinuation follows a rejection, which clears t) the
// chain's Pa is the closed form's; the tests check both against a seeded
// simulation of record_lot.
#include "plans/switching_scheme.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "plans/measures.h"
#include "plans/oc_curve.h"
#include "plans/table_plan_acceptance.h"

namespace plans {

namespace {

constexpr std::int64_t NORMAL_WINDOW = 5;       // 2 rejections within 5 consecutive lots
constexpr std::int64_t TIGHTENED_ACCEPTED = 5;  // 5 consecutive accepted lots
constexpr std::int64_t DISCONTINUE_REJECTED = 5;  // Z1.4, ISO 2859-1:1999: 5 lots not accepted in one tightened run
constexpr std::int64_t DISCONTINUE_LOTS = 10;      // MIL-STD-105E: 10 consecutive lots on tightened

// The lots the normal -> reduced condition counts: 10, or the lots of
// score_step that reach the score (10 at 3, 15 at 2).
std::int64_t reduced_window(Edition e, int score_step) {
    if (e != Edition::iso_2859_1_1999) return REDUCED_AFTER_LOTS;
    return score_step > 0 ? (REDUCED_SCORE + score_step - 1) / score_step : 0;
}

// The start of a run on an inspection, after lot `lot`.
void start_run(SwitchingState& s, Inspection to, std::int64_t lot) {
    s.inspection = to;
    s.run_start = lot + 1;
    s.last_rejected = -1;
    s.accepted_in_a_row = 0;
    s.rejected_in_run = 0;
    s.accepted_on_normal = 0;
    s.recent_defectives.clear();
    s.score = 0;
}

}  // namespace

bool counts_discontinuation_lots(Edition e) { return e == Edition::mil_std_105e; }

char const* edition_name(Edition e) {
    switch (e) {
        case Edition::mil_std_105e: return "MIL-STD-105E";
        case Edition::z1_4: return "ANSI/ASQ Z1.4 (1993 on)";
        case Edition::iso_2859_1_1999: return "ISO 2859-1:1999";
    }
    return "";
}

char const* edition_word(Edition e) {
    switch (e) {
        case Edition::mil_std_105e: return "105e";
        case Edition::z1_4: return "z1.4";
        case Edition::iso_2859_1_1999: return "iso1999";
    }
    return "";
}

std::optional<Edition> parse_edition(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int i = 0; i < EDITION_COUNT; ++i)
        if (s == edition_word(static_cast<Edition>(i))) return static_cast<Edition>(i);
    if (s == "mil-std-105e") return Edition::mil_std_105e;
    if (s == "z14") return Edition::z1_4;
    if (s == "iso2859-1:1999") return Edition::iso_2859_1_1999;
    return std::nullopt;
}

char const* discontinuation_rule(Edition e) {
    return counts_discontinuation_lots(e) ? "10 consecutive lots remain on tightened inspection"
                                          : "5 lots not accepted while on tightened inspection";
}

ReducedConditions reduced_conditions(SwitchingState const& s) {
    ReducedConditions c;
    c.on_normal = s.inspection == Inspection::normal;
    if (!c.on_normal) return c;
    c.accepted_lots = std::min(s.accepted_on_normal, REDUCED_AFTER_LOTS);
    c.lots_met = s.accepted_on_normal >= REDUCED_AFTER_LOTS;
    if (std::int64_t(s.recent_defectives.size()) >= REDUCED_AFTER_LOTS) {
        c.defectives = 0;
        for (std::int64_t d : s.recent_defectives)
            if (d < 0 || c.defectives < 0)
                c.defectives = -1;
            else
                c.defectives += d;
    }
    c.score = s.score;
    c.score_met = s.score >= REDUCED_SCORE;
    c.eligible = s.edition == Edition::iso_2859_1_1999 ? c.score_met : c.lots_met;
    return c;
}

std::optional<SwitchEvent> record_lot(SwitchingState& s, bool accepted) {
    LotResult r;
    r.accepted = accepted;
    return record_lot(s, r);
}

std::optional<SwitchEvent> record_lot(SwitchingState& s, LotResult const& r) {
    const std::int64_t lot = s.lots++;
    const bool accepted = r.accepted;
    if (s.inspection == Inspection::tightened) {
        s.accepted_in_a_row = accepted ? s.accepted_in_a_row + 1 : 0;
        s.rejected_in_run += accepted ? 0 : 1;
        if (s.accepted_in_a_row >= TIGHTENED_ACCEPTED) {
            SwitchEvent e{lot, Inspection::tightened, Inspection::normal, false, false, lot - TIGHTENED_ACCEPTED + 1,
                          TIGHTENED_ACCEPTED};
            start_run(s, Inspection::normal, lot);
            return e;
        }
        const bool stop = counts_discontinuation_lots(s.edition) ? lot - s.run_start + 1 >= DISCONTINUE_LOTS
                                                 : s.rejected_in_run >= DISCONTINUE_REJECTED;
        if (!stop) return std::nullopt;
        // Resumed as a fresh run on tightened inspection. Under the 5-lot
        // rule the rejection has already cleared the count of accepted lots,
        // so the runs' lengths are those of the scheme without the rule.
        SwitchEvent e{lot, Inspection::tightened, Inspection::tightened, true, false, s.run_start, lot - s.run_start + 1};
        start_run(s, Inspection::tightened, lot);
        return e;
    }
    if (s.inspection == Inspection::reduced) {
        if (accepted && !r.reinstate) return std::nullopt;
        SwitchEvent e{lot, Inspection::reduced, Inspection::normal, false, accepted, lot, 1};
        start_run(s, Inspection::normal, lot);
        return e;
    }
    if (!accepted) {
        if (s.last_rejected >= 0 && lot - s.last_rejected < NORMAL_WINDOW) {
            SwitchEvent e{lot, Inspection::normal, Inspection::tightened, false, false, s.last_rejected,
                          lot - s.last_rejected + 1};
            start_run(s, Inspection::tightened, lot);
            return e;
        }
        s.last_rejected = lot;
        s.accepted_on_normal = 0;
        s.recent_defectives.clear();
        s.score = 0;
        return std::nullopt;
    }
    ++s.accepted_on_normal;
    s.recent_defectives.push_back(r.defectives);
    if (std::int64_t(s.recent_defectives.size()) > REDUCED_AFTER_LOTS)
        s.recent_defectives.erase(s.recent_defectives.begin());
    if (r.first_sample && !*r.first_sample)
        s.score = 0;  // accepted on the second sample
    else if (!r.first_sample || s.score_step <= 0 || s.score < 0)
        s.score = -1;
    else
        s.score += s.score_step;
    if (!s.reduce_when_eligible || !reduced_conditions(s).eligible) return std::nullopt;
    const std::int64_t window = reduced_window(s.edition, s.score_step);
    SwitchEvent e{lot, Inspection::normal, Inspection::reduced, false, false, lot - window + 1, window};
    start_run(s, Inspection::reduced, lot);
    return e;
}

SchemeOc scheme_oc(double pn, double pt) {
    SchemeOc o;
    o.pa_normal = pn;
    o.pa_tightened = pt;
    const double inf = std::numeric_limits<double>::infinity();
    const double qn = 1.0 - pn;
    o.run_normal = pn >= 1.0 ? inf : (2.0 - pn * pn * pn * pn) / (qn * qn * (1.0 + pn + pn * pn + pn * pn * pn));
    const double pt5 = pt * pt * pt * pt * pt;
    o.run_tightened = pt5 == 0.0 ? inf : (1.0 + pt + pt * pt + pt * pt * pt + pt * pt * pt * pt) / pt5;
    if (std::isinf(o.run_normal)) {
        // Normal inspection never ends (inspection starts on normal).
        o.fraction_normal = 1.0;
        o.fraction_tightened = 0.0;
        o.pa = pn;
    } else if (std::isinf(o.run_tightened)) {
        o.fraction_normal = 0.0;
        o.fraction_tightened = 1.0;
        o.pa = pt;
    } else {
        const double total = o.run_normal + o.run_tightened;
        o.fraction_normal = o.run_normal / total;
        o.fraction_tightened = o.run_tightened / total;
        o.pa = (o.run_normal * pn + o.run_tightened * pt) / total;
    }
    return o;
}


namespace {

// The chain's states and transitions.
struct Chain {
    int normal_s = 1;   // the s of normal (w, s)
    int tightened_d = 5;
    int n = 0;
    std::vector<double> p;     // n x n, row i: P(i -> j), discontinuations included
    std::vector<double> stop;  // P(the lot from i discontinues)
    std::vector<double> accept;
    std::vector<Inspection> inspection;
    int normal_index(int w, int s) const { return w * normal_s + s; }
    int tightened_index(int t, int d) const { return 5 * normal_s + t * tightened_d + d; }
    int reduced_index() const { return 5 * normal_s + 5 * tightened_d; }
    double& at(int i, int j) { return p[std::size_t(i) * std::size_t(n) + std::size_t(j)]; }
};

Chain build_chain(LotProbabilities const& lot, SchemeRules const& rules) {
    Chain c;
    const bool iso = rules.edition == Edition::iso_2859_1_1999;
    const bool by_lots = counts_discontinuation_lots(rules.edition);
    if (rules.reduced) c.normal_s = int(reduced_window(rules.edition, rules.score_step));
    c.tightened_d = by_lots ? int(DISCONTINUE_LOTS) : int(DISCONTINUE_REJECTED);
    c.n = 5 * c.normal_s + 5 * c.tightened_d + (rules.reduced ? 1 : 0);
    c.p.assign(std::size_t(c.n) * std::size_t(c.n), 0.0);
    c.stop.assign(std::size_t(c.n), 0.0);
    c.accept.assign(std::size_t(c.n), 0.0);
    c.inspection.assign(std::size_t(c.n), Inspection::normal);
    const int tightened_start = c.tightened_index(0, 0);
    // Normal (w, s).
    const double first = iso ? lot.normal_first : lot.normal;  // what counts towards reduced
    for (int w = 0; w < 5; ++w)
        for (int s = 0; s < c.normal_s; ++s) {
            const int i = c.normal_index(w, s);
            c.accept[i] = lot.normal;
            const int w_next = w == 0 || w == 4 ? 0 : w + 1;
            c.at(i, w >= 1 ? tightened_start : c.normal_index(1, 0)) += 1.0 - lot.normal;
            if (!rules.reduced) {
                c.at(i, c.normal_index(w_next, 0)) += lot.normal;
                continue;
            }
            c.at(i, s + 1 == c.normal_s ? c.reduced_index() : c.normal_index(w_next, s + 1)) += first;
            c.at(i, c.normal_index(w_next, 0)) += lot.normal - first;
        }
    // Tightened (t, d).
    for (int t = 0; t < 5; ++t)
        for (int d = 0; d < c.tightened_d; ++d) {
            const int i = c.tightened_index(t, d);
            c.inspection[i] = Inspection::tightened;
            c.accept[i] = lot.tightened;
            const bool last = d + 1 == c.tightened_d;
            if (t + 1 == 5)
                c.at(i, c.normal_index(0, 0)) += lot.tightened;
            else if (by_lots && last)
                c.stop[i] += lot.tightened;
            else
                c.at(i, c.tightened_index(t + 1, by_lots ? d + 1 : d)) += lot.tightened;
            if (last)
                c.stop[i] += 1.0 - lot.tightened;
            else
                c.at(i, c.tightened_index(0, d + 1)) += 1.0 - lot.tightened;
            c.at(i, tightened_start) += c.stop[i];
        }
    if (rules.reduced) {
        const int r = c.reduced_index();
        c.inspection[r] = Inspection::reduced;
        c.accept[r] = lot.reduced;
        const double stay = lot.reduced - lot.reduced_reinstate;
        c.at(r, r) += stay;
        c.at(r, c.normal_index(0, 0)) += 1.0 - stay;
    }
    return c;
}

// The states reachable from `from` by transitions of positive probability
// (those into discontinuation too when `through_stop`).
std::vector<bool> reachable(Chain const& c, int from) {
    std::vector<bool> seen(std::size_t(c.n), false);
    std::vector<int> todo = {from};
    seen[std::size_t(from)] = true;
    while (!todo.empty()) {
        const int i = todo.back();
        todo.pop_back();
        for (int j = 0; j < c.n; ++j)
            if (!seen[std::size_t(j)] && c.p[std::size_t(i) * std::size_t(c.n) + std::size_t(j)] > 0) {
                seen[std::size_t(j)] = true;
                todo.push_back(j);
            }
    }
    return seen;
}

// Solves a x = b (m x m, row-major) by Gaussian elimination with partial
// pivoting; false when a pivot is 0.
bool solve(std::vector<double> a, std::vector<double>& b) {
    const std::size_t m = b.size();
    for (std::size_t k = 0; k < m; ++k) {
        std::size_t best = k;
        for (std::size_t i = k + 1; i < m; ++i)
            if (std::fabs(a[i * m + k]) > std::fabs(a[best * m + k])) best = i;
        if (a[best * m + k] == 0.0) return false;
        if (best != k) {
            for (std::size_t j = 0; j < m; ++j) std::swap(a[k * m + j], a[best * m + j]);
            std::swap(b[k], b[best]);
        }
        for (std::size_t i = k + 1; i < m; ++i) {
            const double f = a[i * m + k] / a[k * m + k];
            if (f == 0.0) continue;
            for (std::size_t j = k; j < m; ++j) a[i * m + j] -= f * a[k * m + j];
            b[i] -= f * b[k];
        }
    }
    for (std::size_t k = m; k-- > 0;) {
        double v = b[k];
        for (std::size_t j = k + 1; j < m; ++j) v -= a[k * m + j] * b[j];
        b[k] = v / a[k * m + k];
    }
    return true;
}

}  // namespace

SchemeChain scheme_chain(LotProbabilities const& lot, SchemeRules const& rules) {
    SchemeChain out;
    const double inf = std::numeric_limits<double>::infinity();
    const Chain c = build_chain(lot, rules);
    const int start = c.normal_index(0, 0);
    const std::vector<bool> live = reachable(c, start);
    std::vector<int> states;
    for (int i = 0; i < c.n; ++i)
        if (live[std::size_t(i)]) states.push_back(i);
    const std::size_t m = states.size();
    auto P = [&](std::size_t a, std::size_t b) {
        return c.p[std::size_t(states[a]) * std::size_t(c.n) + std::size_t(states[b])];
    };
    // Stationary: (I - P)^T pi = 0, the last equation replaced by sum pi = 1.
    {
        std::vector<double> a(m * m, 0.0), b(m, 0.0);
        for (std::size_t i = 0; i < m; ++i)
            for (std::size_t j = 0; j < m; ++j) a[j * m + i] = (i == j ? 1.0 : 0.0) - P(i, j);
        for (std::size_t j = 0; j < m; ++j) a[(m - 1) * m + j] = 1.0;
        b[m - 1] = 1.0;
        if (solve(a, b)) {
            double rate = 0;
            for (std::size_t i = 0; i < m; ++i) {
                const double pi = b[i] > 0 ? b[i] : 0.0;
                out.pa += pi * c.accept[std::size_t(states[i])];
                out.fraction[static_cast<int>(c.inspection[std::size_t(states[i])])] += pi;
                rate += pi * c.stop[std::size_t(states[i])];
            }
            out.discontinuations_per_1000 = 1000 * rate;
        } else {
            out.pa = NAN;
        }
    }
    // Q: the transitions other than discontinuation.
    auto Q = [&](int i, int j) {
        double v = c.p[std::size_t(i) * std::size_t(c.n) + std::size_t(j)];
        if (j == c.tightened_index(0, 0)) v -= c.stop[std::size_t(i)];
        return v;
    };
    // With the discontinuation absorbing: whether every live state can still
    // reach it.
    std::vector<bool> to_stop(std::size_t(c.n), false);
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < c.n; ++i) {
            if (to_stop[std::size_t(i)]) continue;
            bool r = c.stop[std::size_t(i)] > 0;
            for (int j = 0; j < c.n && !r; ++j) r = to_stop[std::size_t(j)] && Q(i, j) > 0;
            if (r) to_stop[std::size_t(i)] = changed = true;
        }
    }
    bool all = true;
    for (int i : states) all = all && to_stop[std::size_t(i)];
    out.lots_to_discontinuation = inf;
    if (all) {
        std::vector<double> a(m * m, 0.0), b(m, 1.0);
        for (std::size_t i = 0; i < m; ++i)
            for (std::size_t j = 0; j < m; ++j) a[i * m + j] = (i == j ? 1.0 : 0.0) - Q(states[i], states[j]);
        if (solve(a, b)) out.lots_to_discontinuation = b[0];
    }
    // The runs: from the inspection's first state, the expected lots until
    // a state of another inspection.
    for (int k = 0; k < INSPECTION_COUNT; ++k) {
        std::vector<int> own;
        for (int i = 0; i < c.n; ++i)
            if (static_cast<int>(c.inspection[std::size_t(i)]) == k) own.push_back(i);
        out.run[k] = inf;
        if (own.empty()) continue;
        const std::size_t q = own.size();
        std::vector<double> a(q * q, 0.0), b(q, 1.0);
        for (std::size_t i = 0; i < q; ++i)
            for (std::size_t j = 0; j < q; ++j)
                a[i * q + j] = (i == j ? 1.0 : 0.0) - c.p[std::size_t(own[i]) * std::size_t(c.n) + std::size_t(own[j])];
        if (solve(a, b) && std::isfinite(b[0]) && b[0] > 0) out.run[k] = b[0];
    }
    // P(discontinue before normal) from tightened (0, 0): on the tightened states.
    {
        const std::size_t k = std::size_t(5 * c.tightened_d);
        const int first = c.tightened_index(0, 0);
        std::vector<double> a(k * k, 0.0), b(k, 0.0);
        for (std::size_t i = 0; i < k; ++i) {
            b[i] = c.stop[std::size_t(first) + i];
            for (std::size_t j = 0; j < k; ++j)
                a[i * k + j] = (i == j ? 1.0 : 0.0) - Q(first + int(i), first + int(j));
        }
        out.discontinue_probability = solve(a, b) ? b[0] : NAN;
    }
    return out;
}

SchemeCurve scheme_curve(StandardPlanRequest const& request, std::vector<double> const& ps,
                         AcceptanceSource& source, SchemeRules const& rules) {
    SchemeCurve c;
    c.rules = rules;
    StandardPlanRequest r = request;
    r.inspection = Inspection::normal;
    StandardLookup normal = look_up_standard_plan(r);
    r.inspection = Inspection::tightened;
    StandardLookup tightened = look_up_standard_plan(r);
    if (!normal.plan || !tightened.plan) {
        c.error = normal.plan ? tightened.error : normal.error;
        return c;
    }
    c.normal = normal.plan;
    c.tightened = tightened.plan;
    if (rules.reduced) {
        r.inspection = Inspection::reduced;
        StandardLookup reduced = look_up_standard_plan(r);
        if (!reduced.plan) {
            c.error = reduced.error;
            return c;
        }
        c.reduced = reduced.plan;
        if (rules.edition == Edition::iso_2859_1_1999) {
            // The score's step follows the normal plan.
            c.rules.score_step = !c.normal->single ? 3 : c.normal->single_plan.ac <= 1 ? 2 : 0;
            if (c.rules.score_step == 0) {
                c.error = c.normal->reference() + " is a single plan with Ac " +
                          std::to_string(c.normal->single_plan.ac) +
                          ": its switching score needs the plan of the next tighter AQL, which the "
                          "three-state scheme does not model";
                return c;
            }
        }
    }
    const Model binomial = Model::binomial();
    for (double p : ps) {
        const TableAcceptance n = table_plan_acceptance(*c.normal, binomial, p, source);
        const TableAcceptance t = table_plan_acceptance(*c.tightened, binomial, p, source);
        TableAcceptance d;
        d.ok = true;
        if (c.reduced) d = table_plan_acceptance(*c.reduced, binomial, p, source);
        if (!n.ok || !t.ok || !d.ok) {
            c.failure = !n.ok ? n.failure : !t.ok ? t.failure : d.failure;
            c.points.clear();
            return c;
        }
        SchemePoint pt{p, scheme_oc(n.pa, t.pa), {}, {}};
        pt.lot.normal = n.pa;
        pt.lot.normal_first =
            c.normal->single
                ? n.pa
                : single_plan_pa({double(c.normal->double_plan.n1), double(c.normal->double_plan.ac1)}, binomial, p);
        pt.lot.tightened = t.pa;
        pt.lot.reduced = d.pa;
        pt.lot.reduced_reinstate = d.reinstate;
        pt.chain = scheme_chain(pt.lot, c.rules);
        if (!c.rules.reduced && !counts_discontinuation_lots(c.rules.edition)) {
            // Two states under the 5-lot rule: the closed forms hold, and keep
            // their digits where the runs are long (the chain's solve loses
            // digits in proportion to them).
            pt.chain.pa = pt.oc.pa;
            pt.chain.fraction[0] = pt.oc.fraction_normal;
            pt.chain.fraction[1] = pt.oc.fraction_tightened;
            pt.chain.run[0] = pt.oc.run_normal;
            pt.chain.run[1] = pt.oc.run_tightened;
        }
        c.points.push_back(pt);
    }
    return c;
}

SchemeOcCurve scheme_oc_curve(StandardPlanRequest const& request, int table_points, double x_max,
                              AcceptanceSource& source, SchemeRules const& rules) {
    SchemeOcCurve out;
    const SchemeCurve plans = scheme_curve(request, {}, source, rules);
    if (!plans.error.empty()) {
        out.error = plans.error;
        return out;
    }
    Outcome failure;
    auto normal_pa = [&](double p) {
        const TableAcceptance a = table_plan_acceptance(*plans.normal, Model::binomial(), p, source);
        if (!a.ok && failure.ok()) failure = a.failure;
        return a.ok ? a.pa : NAN;
    };
    const OcCurve grid = acceptance_curve(normal_pa, Model::binomial(), table_points, x_max);
    if (!failure.ok()) {
        out.failure = failure;
        return out;
    }
    out.x_max = grid.x_max;
    auto on = [&](std::vector<OcPoint> const& at) {
        std::vector<double> ps;
        for (OcPoint const& pt : at) ps.push_back(pt.x);
        return scheme_curve(request, ps, source, rules);
    };
    out.table = on(grid.table);
    out.fine = on(grid.fine);
    SchemeCurve at_aql;
    if (request.aql <= 10) {
        at_aql = scheme_curve(request, {request.aql / 100}, source, rules);
        if (!at_aql.points.empty()) out.at_aql = at_aql.points.front();
    }
    for (SchemeCurve const* c : {&out.table, &out.fine, &at_aql})
        if (!c->failure.ok()) {
            out.failure = c->failure;
            return out;
        }
    return out;
}

}  // namespace plans
