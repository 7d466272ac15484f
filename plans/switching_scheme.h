// The switching rules of the standard and the long-run OC of the scheme they
// make.
//
// The tables shipped are MIL-STD-105E's (the same as ANSI/ASQ Z1.4 and ISO
// 2859-1:1989; ISO 2859-1:1999 changed its double and reduced plans). The
// rules, each switch applying from the next lot on:
//   normal -> tightened  when 2 of 5 or fewer consecutive lots on normal
//                        inspection are not accepted on original inspection;
//   tightened -> normal  when 5 consecutive lots on tightened inspection are
//                        accepted on original inspection;
//   reduced -> normal    when a lot on reduced inspection is not accepted, or
//                        is accepted with a count inside a reduced plan's gap
//                        (above Ac, below Re: normal inspection reinstated);
//   normal -> reduced    when the conditions of the edition hold and the
//                        responsible authority approves (production steady):
//                        MIL-STD-105E, ANSI/ASQ Z1.4: the preceding 10 lots on
//                        normal inspection all accepted on original
//                        inspection, and their samples' total defectives within
//                        the limit number of Table VIII (optional in Z1.4; the
//                        numbers are the user's, not shipped);
//                        ISO 2859-1:1999: the switching score reaches 30 (for a
//                        double plan, +3 for a lot accepted on the first sample,
//                        else back to 0; for a single plan with Ac 0 or 1, +2
//                        for a lot accepted, else 0);
//   discontinuation      MIL-STD-105E: when 10 consecutive lots remain on
//                        tightened inspection (the 10th lot of a run on
//                        tightened does not restore normal); ANSI/ASQ Z1.4
//                        (1993 on) and ISO 2859-1:1999: when the lots not
//                        accepted in one run on tightened inspection reach 5.
//                        Inspection resumes, after corrective action, on
//                        tightened inspection as if newly switched to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plans/acceptance_source.h"
#include "plans/sampling_tables.h"

namespace plans {

// The edition whose discontinuation and normal -> reduced rules apply.
enum class Edition : std::uint8_t { mil_std_105e, z1_4, iso_2859_1_1999 };
inline constexpr Edition DEFAULT_EDITION = Edition::z1_4;
inline constexpr int EDITION_COUNT = 3;
char const* edition_name(Edition edition);  // "ANSI/ASQ Z1.4 (1993 on)"
char const* edition_word(Edition edition);  // "z1.4": the option's value
// Case-insensitive: 105e (or mil-std-105e), z1.4 (or z14), iso1999 (or
// iso2859-1:1999).
std::optional<Edition> parse_edition(std::string_view text);
// The discontinuation rule in words: "5 lots not accepted while on tightened
// inspection".
char const* discontinuation_rule(Edition edition);
// Whether the edition discontinues after a number of lots on tightened
// inspection (MIL-STD-105E) rather than of lots not accepted there.
bool counts_discontinuation_lots(Edition edition);

// The lots of the normal -> reduced conditions (MIL-STD-105E, Z1.4), and the
// ISO 2859-1:1999 switching score that allows reduced inspection.
inline constexpr std::int64_t REDUCED_AFTER_LOTS = 10;
inline constexpr int REDUCED_SCORE = 30;

// One lot's result on original inspection.
struct LotResult {
    bool accepted = false;
    // Accepted on the first sample (double plan); nullopt when not known.
    std::optional<bool> first_sample;
    // Accepted with a count inside a reduced plan's gap.
    bool reinstate = false;
    // The defectives found in all the samples drawn; -1 when not known.
    std::int64_t defectives = -1;
};

// The state of the rules after the lots seen so far.
struct SwitchingState {
    Edition edition = DEFAULT_EDITION;
    // What the switching score adds for a lot accepted (ISO 2859-1:1999): 3
    // for double plans and single plans with Ac 2 or more judged at the
    // tighter AQL, 2 for single plans with Ac 0 or 1; 0 when not known.
    int score_step = 3;
    // Switch to reduced inspection as soon as the conditions hold: production
    // is steady and the responsible authority approves.
    bool reduce_when_eligible = false;
    Inspection inspection = Inspection::normal;  // the inspection of the next lot
    std::int64_t lots = 0;                       // lots seen in all
    std::int64_t run_start = 0;                  // the lot (0-based) from which the current inspection applies
    // Normal: the last lot not accepted in this run, -1 for none.
    std::int64_t last_rejected = -1;
    // Tightened: consecutive accepted lots at the end of this run, and the
    // lots not accepted since the run began.
    std::int64_t accepted_in_a_row = 0;
    std::int64_t rejected_in_run = 0;
    // Normal: the lots of this run accepted since the last one not accepted,
    // the defectives of the last 10 of them (-1 where not known), and the
    // switching score (-1 once a lot's first-sample result is not known).
    std::int64_t accepted_on_normal = 0;
    std::vector<std::int64_t> recent_defectives;
    int score = 0;
};

// What the normal -> reduced conditions give after the lots seen so far (on
// normal inspection only).
struct ReducedConditions {
    bool on_normal = false;
    std::int64_t accepted_lots = 0;  // consecutive accepted lots on normal inspection, up to 10
    bool lots_met = false;           // 10 accepted (MIL-STD-105E, Z1.4)
    // The total defectives in the samples of the last 10 lots; -1 when not
    // all counts are known.
    std::int64_t defectives = -1;
    int score = 0;                   // ISO 2859-1:1999; -1 when not known
    bool score_met = false;
    bool eligible = false;  // the edition's checkable conditions hold (the limit number aside)
};
ReducedConditions reduced_conditions(SwitchingState const& state);

// A switch, after lot number `lot` (0-based): `to` applies from lot + 1.
struct SwitchEvent {
    std::int64_t lot = 0;
    Inspection from = Inspection::normal;
    Inspection to = Inspection::normal;
    // Discontinuation: inspection stops after `lot`; it resumes on tightened
    // inspection (from = to = tightened).
    bool discontinued = false;
    // reduced -> normal: the lot was accepted inside the reduced plan's gap
    // (false: not accepted).
    bool reinstated = false;
    // normal -> tightened: the earlier lot not accepted; tightened -> normal:
    // the first of the 5; discontinuation: the first lot of the tightened run;
    // normal -> reduced: the first of the lots the conditions counted;
    // reduced -> normal: the lot itself.
    std::int64_t first_lot = 0;
    // The lots the rule counted: 2..5 (normal), 5 (tightened), the run
    // (discontinuation), 10 or the score's lots (reduced), 1 (back from
    // reduced).
    std::int64_t window = 0;
};

// Applies one lot's result on original inspection; the switch (or the
// discontinuation) it causes, if any.
std::optional<SwitchEvent> record_lot(SwitchingState& state, LotResult const& lot);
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

// The scheme as a Markov chain in the state of the rules, lot by lot, for any
// edition and with or without reduced inspection.
struct SchemeRules {
    Edition edition = DEFAULT_EDITION;
    bool reduced = false;  // the three-state scheme: normal -> reduced as soon as the conditions hold
    // ISO 2859-1:1999: the score's step (3 or 2, see SwitchingState).
    int score_step = 3;
};
// Each lot's probabilities under each inspection.
struct LotProbabilities {
    double normal = 0;        // P(accept) on normal inspection
    double normal_first = 0;  // P(accepted on the first sample): what raises the score
    double tightened = 0;
    double reduced = 0;            // P(accept) on reduced inspection, the gap included
    double reduced_reinstate = 0;  // P(accepted inside the gap)
};
struct SchemeChain {
    // Long run, inspection going on: after each discontinuation it resumes on
    // tightened inspection as if newly switched to it.
    double pa = 0;                                   // the fraction of lots accepted
    double fraction[INSPECTION_COUNT] = {0, 0, 0};   // of the lots, by Inspection
    double discontinuations_per_1000 = 0;            // lots
    // The average lots of a run on each inspection, from its start until the
    // scheme leaves it (a discontinuation does not end a run on tightened
    // inspection); inf for a run that never ends.
    double run[INSPECTION_COUNT] = {0, 0, 0};
    // The rules as they stand, inspection stopping at the discontinuation:
    // the probability that a run of tightened inspection ends in
    // discontinuation rather than a return to normal, and the expected lots
    // inspected from the first lot on normal inspection up to the one that
    // discontinues (inf when it never comes).
    double discontinue_probability = 0;
    double lots_to_discontinuation = 0;
};
SchemeChain scheme_chain(LotProbabilities const& lot, SchemeRules const& rules);

// The scheme's OC for a lot size, level and AQL (the request's inspection is
// ignored): the normal and tightened plans of the same cell, and the scheme at
// each fraction defective p (binomial model), P(accept) from the source.
struct SchemePoint {
    double p = 0;
    SchemeOc oc;          // the two-state closed forms
    LotProbabilities lot;
    SchemeChain chain;    // the scheme under the rules asked for
};
struct SchemeCurve {
    std::optional<StandardPlan> normal, tightened, reduced;  // reduced with rules.reduced
    SchemeRules rules;
    std::vector<SchemePoint> points;
    std::string error;  // empty on success: a refused cell
    Outcome failure;    // a refused or failed PROBACC2 call (failure.ok() when none)
};
SchemeCurve scheme_curve(StandardPlanRequest const& request, std::vector<double> const& ps,
                         AcceptanceSource& source, SchemeRules const& rules = {});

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
                              AcceptanceSource& source, SchemeRules const& rules = {});

}  // namespace plans
