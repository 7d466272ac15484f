// The switching rules as a state machine, and the scheme's long-run OC.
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
#include "plans/switching_scheme.h"

#include <cmath>
#include <limits>

#include "plans/oc_curve.h"
#include "plans/table_plan_acceptance.h"

namespace plans {

namespace {

constexpr std::int64_t NORMAL_WINDOW = 5;       // 2 rejections within 5 consecutive lots
constexpr std::int64_t TIGHTENED_ACCEPTED = 5;  // 5 consecutive accepted lots
constexpr std::int64_t DISCONTINUE_AFTER = 5;   // 5 lots not accepted in one tightened run

}  // namespace

std::optional<SwitchEvent> record_lot(SwitchingState& s, bool accepted) {
    const std::int64_t lot = s.lots++;
    if (s.inspection == Inspection::tightened) {
        s.accepted_in_a_row = accepted ? s.accepted_in_a_row + 1 : 0;
        s.rejected_in_run += accepted ? 0 : 1;
        if (s.rejected_in_run >= DISCONTINUE_AFTER) {
            // Resumed as a fresh tightened run: the rejection has already
            // cleared the count of accepted lots, so the runs' lengths are
            // those of the scheme without the rule.
            SwitchEvent e{lot, Inspection::tightened, Inspection::tightened, true, s.run_start, lot - s.run_start + 1};
            s.run_start = lot + 1;
            s.rejected_in_run = 0;
            return e;
        }
        if (s.accepted_in_a_row < TIGHTENED_ACCEPTED) return std::nullopt;
        SwitchEvent e{lot, Inspection::tightened, Inspection::normal, false, lot - TIGHTENED_ACCEPTED + 1,
                      TIGHTENED_ACCEPTED};
        s.inspection = Inspection::normal;
        s.run_start = lot + 1;
        s.last_rejected = -1;
        s.accepted_in_a_row = 0;
        s.rejected_in_run = 0;
        return e;
    }
    if (accepted) return std::nullopt;
    if (s.last_rejected >= 0 && lot - s.last_rejected < NORMAL_WINDOW) {
        SwitchEvent e{lot, Inspection::normal, Inspection::tightened, false, s.last_rejected, lot - s.last_rejected + 1};
        s.inspection = Inspection::tightened;
        s.run_start = lot + 1;
        s.last_rejected = -1;
        s.accepted_in_a_row = 0;
        s.rejected_in_run = 0;
        return e;
    }
    s.last_rejected = lot;
    return std::nullopt;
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

SchemeCurve scheme_curve(StandardPlanRequest const& request, std::vector<double> const& ps,
                         AcceptanceSource& source) {
    SchemeCurve c;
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
    const Model binomial = Model::binomial();
    for (double p : ps) {
        const TableAcceptance n = table_plan_acceptance(*c.normal, binomial, p, source);
        const TableAcceptance t = table_plan_acceptance(*c.tightened, binomial, p, source);
        if (!n.ok || !t.ok) {
            c.failure = n.ok ? t.failure : n.failure;
            c.points.clear();
            return c;
        }
        c.points.push_back({p, scheme_oc(n.pa, t.pa)});
    }
    return c;
}

SchemeOcCurve scheme_oc_curve(StandardPlanRequest const& request, int table_points, double x_max,
                              AcceptanceSource& source) {
    SchemeOcCurve out;
    const SchemeCurve plans = scheme_curve(request, {}, source);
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
        return scheme_curve(request, ps, source);
    };
    out.table = on(grid.table);
    out.fine = on(grid.fine);
    SchemeCurve at_aql;
    if (request.aql <= 10) {
        at_aql = scheme_curve(request, {request.aql / 100}, source);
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
