// The normal <-> tightened switching rules of the standard and the long-run
// OC of the scheme they make.
//
// The two rules (stated alike by the public sources):
//   normal -> tightened  when 2 of 5 or fewer consecutive lots on normal
//                        inspection are not accepted on original inspection;
//   tightened -> normal  when 5 consecutive lots on tightened inspection are
//                        accepted on original inspection.
// Each switch applies from the next lot on. And one rule that stops
// inspection under the standard (MIL-STD-105E 4.8, alike in ANSI/ASQ Z1.4-2003
// and ISO 2859-1):
//   discontinuation      when the lots not accepted in the current run of
//                        consecutive lots on tightened inspection reach 5;
//                        inspection resumes, after corrective action, on
//                        tightened inspection as if newly switched to it.
// Normal -> reduced is not modelled: it needs the responsible authority's
// approval and limit numbers (or a switching score) not available here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plans/acceptance_source.h"
#include "plans/sampling_tables.h"

namespace plans {

// The state of the rules after the lots seen so far.
struct SwitchingState {
    Inspection inspection = Inspection::normal;  // the inspection of the next lot (normal or tightened)
    std::int64_t lots = 0;                       // lots seen in all
    std::int64_t run_start = 0;                  // the lot (0-based) from which the current inspection applies
    // Normal: the last lot not accepted in this run, -1 for none.
    std::int64_t last_rejected = -1;
    // Tightened: consecutive accepted lots at the end of this run, and the
    // lots not accepted since the run began.
    std::int64_t accepted_in_a_row = 0;
    std::int64_t rejected_in_run = 0;
};

// A switch, after lot number `lot` (0-based): `to` applies from lot + 1.
struct SwitchEvent {
    std::int64_t lot = 0;
    Inspection from = Inspection::normal;
    Inspection to = Inspection::normal;
    // Discontinuation: inspection stops after `lot`; it resumes on tightened
    // inspection (from = to = tightened).
    bool discontinued = false;
    // normal -> tightened: the earlier lot not accepted; tightened -> normal:
    // the first of the 5; discontinuation: the first lot of the tightened run.
    std::int64_t first_lot = 0;
    std::int64_t window = 0;  // the lots the rule counted: 2..5 (normal), 5 (tightened), the run (discontinuation)
};

// Applies one lot's result on original inspection; the switch (or the
// discontinuation) it causes, if any.
std::optional<SwitchEvent> record_lot(SwitchingState& state, bool accepted);

// The long-run behaviour of the scheme (a two-state Markov chain in the runs
// on each inspection), from the acceptance probabilities P_N of the normal
// and P_T of the tightened plan.
struct SchemeOc {
    double pa_normal = 0, pa_tightened = 0;
    double run_normal = 0;     // average lots per run on normal inspection (inf when P_N = 1)
    double run_tightened = 0;  // average lots per run on tightened inspection (inf when P_T = 0)
    double fraction_normal = 0, fraction_tightened = 0;  // of the lots inspected in the long run
    double pa = 0;             // the scheme's long-run P(accept)
};
SchemeOc scheme_oc(double pa_normal, double pa_tightened);

// The scheme's OC for a lot size, level and AQL (the request's inspection is
// ignored): the normal and tightened plans of the same cell, and the scheme at
// each fraction defective p (binomial model), P(accept) from the source.
struct SchemePoint {
    double p = 0;
    SchemeOc oc;
};
struct SchemeCurve {
    std::optional<StandardPlan> normal, tightened;
    std::vector<SchemePoint> points;
    std::string error;  // empty on success: a refused cell
    Outcome failure;    // a refused or failed PROBACC2 call (failure.ok() when none)
};
SchemeCurve scheme_curve(StandardPlanRequest const& request, std::vector<double> const& ps,
                         AcceptanceSource& source);

// The scheme's OC on the grid of the oc command (acceptance_curve on the
// normal plan's OC: up to where it falls to 0.05, rounded up to a nice value,
// or to x_max > 0), on its finer grid for a plot, and at the AQL itself
// (p = AQL / 100, for AQL columns up to 10).
struct SchemeOcCurve {
    SchemeCurve table;  // table_points points; its normal and tightened plans
    SchemeCurve fine;   // the finer grid
    std::optional<SchemePoint> at_aql;
    double x_max = 0;
    std::string error;  // a refused cell
    Outcome failure;    // a refused or failed PROBACC2 call
    bool ok() const { return error.empty() && failure.ok(); }
};
SchemeOcCurve scheme_oc_curve(StandardPlanRequest const& request, int table_points, double x_max,
                              AcceptanceSource& source);

}  // namespace plans
