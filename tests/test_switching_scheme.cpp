// The switching rules (plans/switching_scheme.h) on hand-made sequences, and
// the scheme's long-run OC by the Markov-chain formulas against a bounded,
// seeded simulation of the same rules: the two-state closed forms, and the
// chain of every edition with and without reduced inspection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "plans/in_process_source.h"
#include "plans/switching_scheme.h"
#include "splitmix64.h"

namespace {

using namespace plans;

// The inspection of each lot of a sequence ("A" accepted, "R" not), and the
// lots after which the inspection switched.
struct Replay {
    std::string inspections;  // 'N' or 'T' for each lot
    std::vector<SwitchEvent> events;
};

// Results: 'A' accepted (on the first sample), 'S' accepted on the second
// sample, 'G' accepted inside a reduced plan's gap, 'R' not accepted.
Replay replay(std::string const& results, Inspection start = Inspection::normal, Edition edition = DEFAULT_EDITION,
              bool reduce = false) {
    Replay r;
    SwitchingState s;
    s.inspection = start;
    s.edition = edition;
    s.reduce_when_eligible = reduce;
    for (char c : results) {
        r.inspections += s.inspection == Inspection::normal ? 'N' : s.inspection == Inspection::tightened ? 'T' : 'D';
        LotResult lot;
        lot.accepted = c != 'R';
        lot.first_sample = c == 'A';
        lot.reinstate = c == 'G';
        if (auto e = record_lot(s, lot)) r.events.push_back(*e);
    }
    return r;
}

TEST(SwitchingRules, TwoOfFiveOrFewerNotAcceptedTightens) {
    struct Case {
        char const* results;
        char const* inspections;
    };
    const Case cases[] = {
        {"RR" "A", "NN" "T"},                  // 2 of 2
        {"RAAAR" "A", "NNNNN" "T"},            // 2 of 5
        {"RAAAAR" "A", "NNNNNN" "N"},          // 2 of 6: no switch
        {"RAAAARAAAR" "A", "NNNNNNNNNN" "T"},  // the second and third rejection, 5 apart
        {"AAAAAAAAAA", "NNNNNNNNNN"},
    };
    for (Case const& k : cases) EXPECT_EQ(replay(k.results).inspections, k.inspections) << k.results;
    const Replay r = replay("ARAAR");
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].lot, 4);
    EXPECT_EQ(r.events[0].first_lot, 1);
    EXPECT_EQ(r.events[0].window, 4);
    EXPECT_EQ(r.events[0].to, Inspection::tightened);
}

TEST(SwitchingRules, FiveConsecutiveAcceptedRestoreNormal) {
    struct Case {
        char const* results;
        char const* inspections;
    };
    const Case cases[] = {
        {"AAAAA" "A", "TTTTT" "N"},
        {"AAAARAAAAA" "A", "TTTTTTTTTT" "N"},
        {"AAAAR", "TTTTT"},
        // Back on normal inspection the count starts afresh: a rejection
        // just before the switch does not count with one just after it.
        {"RAAAAA" "R" "AAR" "A", "TTTTTT" "N" "NNN" "T"},
    };
    for (Case const& k : cases)
        EXPECT_EQ(replay(k.results, Inspection::tightened).inspections, k.inspections) << k.results;
    const Replay r = replay("RAAAAA", Inspection::tightened);
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].first_lot, 1);
    EXPECT_EQ(r.events[0].window, 5);
}

// 5 lots not accepted in one run of tightened inspection discontinue
// inspection; it resumes on tightened inspection, the count afresh.
TEST(SwitchingRules, FiveNotAcceptedOnTightenedDiscontinue) {
    const Replay r = replay("RARARAARRA" "RRRR" "R", Inspection::tightened);
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_TRUE(r.events[0].discontinued);
    EXPECT_EQ(r.events[0].lot, 8);  // the fifth lot not accepted
    EXPECT_EQ(r.events[0].first_lot, 0);
    EXPECT_EQ(r.events[0].window, 9);
    EXPECT_EQ(r.events[0].to, Inspection::tightened);
    EXPECT_TRUE(r.events[1].discontinued);
    EXPECT_EQ(r.events[1].lot, 14);
    EXPECT_EQ(r.events[1].first_lot, 9);
    EXPECT_EQ(r.inspections, std::string(15, 'T'));
    // A switch back to normal ends the run and its count.
    const Replay back = replay("RRRR" "AAAAA" "RR" "RRRRR", Inspection::tightened);
    ASSERT_EQ(back.events.size(), 3u);
    EXPECT_EQ(back.events[0].to, Inspection::normal);
    EXPECT_EQ(back.events[1].to, Inspection::tightened);
    EXPECT_FALSE(back.events[1].discontinued);
    EXPECT_TRUE(back.events[2].discontinued);
    EXPECT_EQ(back.events[2].lot, 15);
}

// The two discontinuation rules: MIL-STD-105E after 10 consecutive lots on
// tightened inspection, Z1.4 and ISO 2859-1:1999 after 5 lots not accepted
// in one run; the lots (0-based) after which inspection stops.
TEST(SwitchingRules, DiscontinuationByEdition) {
    struct Case {
        Edition edition;
        char const* results;  // from the start of a run on tightened inspection
        std::vector<std::int64_t> stops;
    };
    const Case cases[] = {
        {Edition::mil_std_105e, "RARARAARRA", {9}},              // the 10th lot, 5 not accepted
        {Edition::mil_std_105e, "AAAARAAAAR", {9}},              // 10th lot, only 2 not accepted
        {Edition::mil_std_105e, "RAAAAAAAAA", {}},               // lot 5 restores normal
        {Edition::mil_std_105e, "RRRRRAAAAA", {}},               // the 10th lot is the 5th accepted: back to normal
        {Edition::mil_std_105e, "RRRRRRRRRRRRRRRRRRRR", {9, 19}},  // resumed, counted afresh
        {Edition::z1_4, "RARARAARRA", {8}},
        {Edition::z1_4, "AAAARAAAAR", {}},
        {Edition::z1_4, "RRRRRRRRRR", {4, 9}},
        {Edition::iso_2859_1_1999, "RARARAARRA", {8}},
    };
    for (Case const& k : cases) {
        const Replay r = replay(k.results, Inspection::tightened, k.edition);
        std::vector<std::int64_t> stops;
        for (SwitchEvent const& e : r.events)
            if (e.discontinued) {
                stops.push_back(e.lot);
                EXPECT_EQ(e.to, Inspection::tightened);
            }
        EXPECT_EQ(stops, k.stops) << edition_word(k.edition) << " " << k.results;
    }
    EXPECT_EQ(parse_edition("MIL-STD-105E"), Edition::mil_std_105e);
    EXPECT_EQ(parse_edition("Z1.4"), Edition::z1_4);
    EXPECT_EQ(parse_edition("iso2859-1:1999"), Edition::iso_2859_1_1999);
    EXPECT_FALSE(parse_edition("iso"));
    for (int e = 0; e < EDITION_COUNT; ++e)
        EXPECT_EQ(parse_edition(edition_word(Edition(e))), Edition(e));
}

// Normal -> reduced when the edition's conditions hold (with the authority's
// approval given), and reduced -> normal on a lot not accepted or accepted
// inside the gap.
TEST(SwitchingRules, ReducedInspection) {
    struct Case {
        Edition edition;
        char const* results;
        char const* inspections;
    };
    const Case cases[] = {
        // 10 accepted lots on normal inspection: reduced from the 11th.
        {Edition::z1_4, "AAAAAAAAAA" "A", "NNNNNNNNNN" "D"},
        {Edition::mil_std_105e, "SSSSSSSSSS" "A", "NNNNNNNNNN" "D"},
        // A rejection starts the count again.
        {Edition::z1_4, "AAAAARAAAAAAAAA" "A", "NNNNNNNNNNNNNNN" "N"},
        {Edition::z1_4, "AAAAARAAAAAAAAAA" "A", "NNNNNNNNNNNNNNNN" "D"},
        // The score: +3 for a lot accepted on the first sample, a lot
        // accepted on the second sets it to 0.
        {Edition::iso_2859_1_1999, "AAAAAAAAAA" "A", "NNNNNNNNNN" "D"},
        {Edition::iso_2859_1_1999, "AAAAAAAAAS" "AAAAAAAAA" "A", "NNNNNNNNNN" "NNNNNNNNN" "N"},
        // Back to normal: not accepted, or accepted inside the gap; then the
        // count starts afresh.
        {Edition::z1_4, "AAAAAAAAAA" "AAR" "AAAAAAAAAA" "G" "A", "NNNNNNNNNN" "DDD" "NNNNNNNNNN" "D" "N"},
    };
    for (Case const& k : cases)
        EXPECT_EQ(replay(k.results, Inspection::normal, k.edition, true).inspections, k.inspections)
            << edition_word(k.edition) << " " << k.results;
    const Replay r = replay("AAAAAAAAAA" "G", Inspection::normal, Edition::z1_4, true);
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[0].to, Inspection::reduced);
    EXPECT_EQ(r.events[0].first_lot, 0);
    EXPECT_EQ(r.events[0].window, 10);
    EXPECT_EQ(r.events[1].from, Inspection::reduced);
    EXPECT_TRUE(r.events[1].reinstated);
    // Without the approval the rules only report the conditions.
    SwitchingState s;
    for (int i = 0; i < 12; ++i) {
        LotResult lot;
        lot.accepted = true;
        lot.first_sample = true;
        lot.defectives = i < 2 ? 7 : 1;  // the first two fall out of the last 10
        EXPECT_FALSE(record_lot(s, lot));
    }
    ReducedConditions c = reduced_conditions(s);
    EXPECT_TRUE(c.eligible);
    EXPECT_EQ(c.accepted_lots, 10);
    EXPECT_EQ(c.defectives, 10);
    EXPECT_EQ(c.score, 36);
    record_lot(s, true);  // counts not given: total and score unknown
    c = reduced_conditions(s);
    EXPECT_EQ(c.defectives, -1);
    EXPECT_EQ(c.score, -1);
    EXPECT_TRUE(c.eligible);
    record_lot(s, false);
    c = reduced_conditions(s);
    EXPECT_FALSE(c.lots_met);
    EXPECT_EQ(c.score, 0);
}

TEST(SchemeOc, ClosedFormValues) {
    // a at P_N = 0.9: (2 - 0.6561) / (0.1 * 0.3439) = 39.0782...; b at
    // P_T = 0.5: (31/32) / (1/64) = 62.
    const SchemeOc o = scheme_oc(0.9, 0.5);
    EXPECT_NEAR(o.run_normal, 1.3439 / 0.03439, 1e-11);
    EXPECT_NEAR(o.run_tightened, 62.0, 1e-12);
    EXPECT_NEAR(o.fraction_normal, o.run_normal / (o.run_normal + 62.0), 1e-15);
    EXPECT_NEAR(o.pa, (o.run_normal * 0.9 + 62.0 * 0.5) / (o.run_normal + 62.0), 1e-15);
    // The ends: every lot accepted never leaves normal inspection; none
    // accepted on tightened never leaves tightened.
    const SchemeOc all = scheme_oc(1.0, 0.9);
    EXPECT_TRUE(std::isinf(all.run_normal));
    EXPECT_EQ(all.fraction_normal, 1.0);
    EXPECT_EQ(all.pa, 1.0);
    const SchemeOc none = scheme_oc(0.0, 0.0);
    EXPECT_EQ(none.run_normal, 2.0);
    EXPECT_TRUE(std::isinf(none.run_tightened));
    EXPECT_EQ(none.pa, 0.0);
    EXPECT_EQ(scheme_oc(0.5, 1.0).run_tightened, 5.0);
}

// The rules driven by seeded Bernoulli lots: the mean run on each inspection
// and the fraction of accepted lots, each within 5 standard errors of the
// formulas (the runs of one inspection are independent and alike, so their
// sample variance gives the error of their mean; the accepted fraction is a
// ratio of cycle sums, its error by the delta method).
TEST(SchemeOc, MarkovChainAgreesWithASimulationOfTheRules) {
    struct Case {
        double pn, pt;
    };
    const Case cases[] = {{0.7, 0.5}, {0.8, 0.6}, {0.9, 0.75}, {0.95, 0.85}, {0.99, 0.9}};
    std::uint64_t seed = 0x5EED5C4E3E0Cull;
    for (Case const& k : cases) {
        const SchemeOc oc = scheme_oc(k.pn, k.pt);
        SwitchingState s;
        const std::int64_t lots = 3000000;
        // Per completed cycle (a normal run then a tightened run): lengths and accepted lots.
        std::vector<double> normal_runs, tightened_runs, cycle_lots, cycle_accepted;
        double run = 0, cycle = 0, accepted = 0;
        for (std::int64_t i = 0; i < lots; ++i) {
            const double u = double(splitmix64_next(&seed) >> 11) * 0x1p-53;
            const bool ok = u < (s.inspection == Inspection::normal ? k.pn : k.pt);
            run += 1;
            cycle += 1;
            accepted += ok;
            if (auto e = record_lot(s, ok)) {
                // Inspection resumes on tightened after a discontinuation:
                // the tightened run goes on.
                if (e->discontinued) continue;
                if (e->from == Inspection::normal) {
                    normal_runs.push_back(run);
                } else {
                    tightened_runs.push_back(run);
                    cycle_lots.push_back(cycle);
                    cycle_accepted.push_back(accepted);
                    cycle = accepted = 0;
                }
                run = 0;
            }
        }
        auto mean_and_error = [](std::vector<double> const& v) {
            double m = 0, s2 = 0;
            for (double x : v) m += x;
            m /= double(v.size());
            for (double x : v) s2 += (x - m) * (x - m);
            return std::make_pair(m, std::sqrt(s2 / double(v.size() - 1) / double(v.size())));
        };
        ASSERT_GT(cycle_lots.size(), 1000u) << k.pn;
        const auto [a, a_error] = mean_and_error(normal_runs);
        const auto [b, b_error] = mean_and_error(tightened_runs);
        EXPECT_NEAR(a, oc.run_normal, 5 * a_error) << "P_N " << k.pn;
        EXPECT_NEAR(b, oc.run_tightened, 5 * b_error) << "P_T " << k.pt;
        double total_lots = 0, total_accepted = 0;
        for (std::size_t i = 0; i < cycle_lots.size(); ++i) {
            total_lots += cycle_lots[i];
            total_accepted += cycle_accepted[i];
        }
        const double pa = total_accepted / total_lots;
        std::vector<double> residual;
        for (std::size_t i = 0; i < cycle_lots.size(); ++i) residual.push_back(cycle_accepted[i] - pa * cycle_lots[i]);
        const double mean_cycle = total_lots / double(cycle_lots.size());
        const double pa_error = mean_and_error(residual).second / mean_cycle;
        EXPECT_NEAR(pa, oc.pa, 5 * pa_error) << "P_N " << k.pn << ", P_T " << k.pt;
        EXPECT_NEAR(double(normal_runs.size() ? a / (a + b) : 0), oc.fraction_normal, 0.01) << k.pn;
    }
}

// The chain of the two-state scheme under the 5-lot rule is the closed
// form: a discontinuation follows a rejection, which restarts the count of
// accepted lots anyway.
TEST(SchemeChain, TwoStateAgreesWithTheClosedForm) {
    for (double pn : {0.3, 0.7, 0.9, 0.99, 0.9999})
        for (double pt : {0.1, 0.5, 0.8, 0.999}) {
            const SchemeOc o = scheme_oc(pn, pt);
            LotProbabilities lot;
            lot.normal = lot.normal_first = pn;
            lot.tightened = pt;
            const SchemeChain c = scheme_chain(lot, {});
            EXPECT_NEAR(c.pa, o.pa, 1e-12 * o.pa) << pn << " " << pt;
            EXPECT_NEAR(c.fraction[0], o.fraction_normal, 1e-11) << pn << " " << pt;
            EXPECT_NEAR(c.fraction[1], o.fraction_tightened, 1e-11) << pn << " " << pt;
            EXPECT_NEAR(c.run[0], o.run_normal, 1e-9 * o.run_normal) << pn << " " << pt;
            EXPECT_NEAR(c.run[1], o.run_tightened, 1e-9 * o.run_tightened) << pn << " " << pt;
        }
    // The ends: all accepted on normal never discontinues.
    LotProbabilities all;
    all.normal = all.normal_first = 1.0;
    all.tightened = 0.5;
    const SchemeChain c = scheme_chain(all, {});
    EXPECT_EQ(c.pa, 1.0);
    EXPECT_EQ(c.fraction[0], 1.0);
    EXPECT_EQ(c.discontinuations_per_1000, 0.0);
    EXPECT_TRUE(std::isinf(c.lots_to_discontinuation));
    // None accepted on tightened: every run on it ends in discontinuation.
    LotProbabilities none;
    none.tightened = 0.0;
    for (Edition e : {Edition::mil_std_105e, Edition::z1_4}) {
        const SchemeChain n = scheme_chain(none, {e, false, 3});
        EXPECT_EQ(n.discontinue_probability, 1.0);
        EXPECT_EQ(n.pa, 0.0);
        // 2 lots on normal, then 5 (or 10) on tightened.
        EXPECT_NEAR(n.lots_to_discontinuation, e == Edition::z1_4 ? 7.0 : 12.0, 1e-12);
        EXPECT_NEAR(n.discontinuations_per_1000, e == Edition::z1_4 ? 200.0 : 100.0, 1e-9);
    }
}

// One seeded simulation of the rules (record_lot) for the chain's figures,
// each within 5 standard errors (batch means over 40 batches for the long-run
// ratios; independent first passages for the lots to discontinuation).
struct Simulated {
    double value = 0, error = 0;
};
Simulated batch_mean(std::vector<double> const& v) {
    double m = 0, s2 = 0;
    for (double x : v) m += x;
    m /= double(v.size());
    for (double x : v) s2 += (x - m) * (x - m);
    return {m, std::sqrt(s2 / double(v.size() - 1) / double(v.size()))};
}

LotResult draw(SwitchingState const& s, LotProbabilities const& p, std::uint64_t* seed) {
    const double u = double(splitmix64_next(seed) >> 11) * 0x1p-53;
    LotResult r;
    switch (s.inspection) {
        case Inspection::normal:
            r.accepted = u < p.normal;
            r.first_sample = u < p.normal_first;
            break;
        case Inspection::tightened: r.accepted = u < p.tightened; break;
        case Inspection::reduced:
            r.accepted = u < p.reduced;
            r.reinstate = u >= p.reduced - p.reduced_reinstate && r.accepted;
            break;
    }
    return r;
}

TEST(SchemeChain, AgreesWithASimulationOfTheRules) {
    struct Case {
        Edition edition;
        bool reduced;
        LotProbabilities lot;  // normal, normal_first, tightened, reduced, reduced_reinstate
    };
    const Case cases[] = {
        {Edition::z1_4, false, {0.8, 0.8, 0.5, 0, 0}},
        {Edition::mil_std_105e, false, {0.8, 0.8, 0.5, 0, 0}},
        {Edition::mil_std_105e, false, {0.6, 0.6, 0.7, 0, 0}},
        {Edition::z1_4, true, {0.9, 0.9, 0.6, 0.85, 0.1}},
        {Edition::mil_std_105e, true, {0.85, 0.85, 0.5, 0.9, 0.05}},
        {Edition::iso_2859_1_1999, true, {0.93, 0.8, 0.6, 0.9, 0.2}},
        {Edition::iso_2859_1_1999, false, {0.75, 0.6, 0.4, 0, 0}},
    };
    std::uint64_t seed = 0x5EEDC4A1A5EEDull;
    for (Case const& k : cases) {
        const SchemeRules rules{k.edition, k.reduced, 3};
        const SchemeChain want = scheme_chain(k.lot, rules);
        const std::string where = std::string(edition_word(k.edition)) + (k.reduced ? " three-state" : "");
        constexpr int BATCHES = 40;
        constexpr std::int64_t LOTS = 50000;  // per batch
        std::vector<double> pa, fraction[3], rate, stop_share, run[3];
        SwitchingState s;
        s.edition = k.edition;
        s.reduce_when_eligible = k.reduced;
        for (int b = 0; b < BATCHES; ++b) {
            double accepted = 0, on[3] = {0, 0, 0}, stops = 0, tightened_ends = 0, to_normal = 0, exits[3] = {0, 0, 0};
            for (std::int64_t i = 0; i < LOTS; ++i) {
                on[static_cast<int>(s.inspection)] += 1;
                const LotResult r = draw(s, k.lot, &seed);
                accepted += r.accepted;
                if (auto e = record_lot(s, r)) {
                    stops += e->discontinued;
                    to_normal += e->from == Inspection::tightened && e->to == Inspection::normal;
                    if (e->from != e->to) exits[static_cast<int>(e->from)] += 1;
                }
            }
            tightened_ends = stops + to_normal;
            pa.push_back(accepted / double(LOTS));
            for (int j = 0; j < 3; ++j) {
                fraction[j].push_back(on[j] / double(LOTS));
                if (exits[j] >= 20) run[j].push_back(on[j] / exits[j]);  // the mean run, where the batch holds runs
            }
            rate.push_back(1000 * stops / double(LOTS));
            if (tightened_ends > 0) stop_share.push_back(stops / tightened_ends);
        }
        const Simulated got_pa = batch_mean(pa);
        EXPECT_NEAR(got_pa.value, want.pa, 5 * got_pa.error) << where;
        for (int j = 0; j < 3; ++j) {
            const Simulated f = batch_mean(fraction[j]);
            EXPECT_NEAR(f.value, want.fraction[j], 5 * f.error + 1e-12) << where << " inspection " << j;
        }
        for (int j = 0; j < 3; ++j) {
            if (run[j].size() < BATCHES) continue;  // an inspection seldom left
            const Simulated r = batch_mean(run[j]);
            EXPECT_NEAR(r.value, want.run[j], 5 * r.error) << where << " run " << j;
        }
        const Simulated got_rate = batch_mean(rate);
        EXPECT_NEAR(got_rate.value, want.discontinuations_per_1000, 5 * got_rate.error + 1e-12) << where;
        const Simulated got_share = batch_mean(stop_share);
        EXPECT_NEAR(got_share.value, want.discontinue_probability, 5 * got_share.error + 1e-12) << where;
        // First passages from the first lot on normal inspection.
        std::vector<double> passages;
        for (std::int64_t budget = 2000000; budget > 0 && passages.size() < 20000;) {
            SwitchingState f;
            f.edition = k.edition;
            f.reduce_when_eligible = k.reduced;
            double lots = 0;
            for (bool stopped = false; !stopped && budget > 0; --budget) {
                lots += 1;
                const auto e = record_lot(f, draw(f, k.lot, &seed));
                stopped = e && e->discontinued;
            }
            passages.push_back(lots);
        }
        ASSERT_GT(passages.size(), 1000u) << where;
        const Simulated got_lots = batch_mean(passages);
        EXPECT_NEAR(got_lots.value, want.lots_to_discontinuation, 5 * got_lots.error) << where;
    }
}

// The cell 1200:II:1.0 at p = 0.03: the 5-lot rule stops nearly every run on
// tightened inspection.
TEST(SchemeChain, DiscontinuationAtAStandardCell) {
    StandardPlanRequest r;
    r.lot_size = 1200;
    r.level = InspectionLevel::II;
    r.aql = 1.0;
    InProcessSource source;
    const SchemeCurve z = scheme_curve(r, {0.03}, source);
    ASSERT_EQ(z.points.size(), 1u);
    EXPECT_GT(z.points[0].chain.discontinue_probability, 0.985);
    EXPECT_LT(z.points[0].chain.discontinue_probability, 0.995);
    EXPECT_NEAR(z.points[0].chain.pa, z.points[0].oc.pa, 1e-12);
    const SchemeCurve m = scheme_curve(r, {0.03}, source, {Edition::mil_std_105e, false, 3});
    EXPECT_LT(m.points[0].chain.discontinuations_per_1000, z.points[0].chain.discontinuations_per_1000);
    // The three-state scheme takes the reduced plan of the cell.
    const SchemeCurve three = scheme_curve(r, {0.001, 0.03}, source, {Edition::z1_4, true, 3});
    ASSERT_TRUE(three.error.empty()) << three.error;
    EXPECT_EQ(three.reduced->reference(), "Table III-C, code letter J, AQL 1.0");
    EXPECT_GT(three.points[0].chain.fraction[2], 0.5);
    EXPECT_GT(three.points[0].lot.reduced_reinstate, 0.0);
}

TEST(SchemeOc, CurveOfAStandardCell) {
    StandardPlanRequest r;
    r.lot_size = 1200;
    r.level = InspectionLevel::II;
    r.aql = 1.0;
    InProcessSource source;
    const SchemeCurve c = scheme_curve(r, {0.0, 0.01, 0.03, 0.1}, source);
    ASSERT_TRUE(c.error.empty()) << c.error;
    ASSERT_EQ(c.points.size(), 4u);
    EXPECT_EQ(c.normal->reference(), "Table III-A, code letter J, AQL 1.0");
    EXPECT_EQ(c.tightened->reference(), "Table III-B, code letter J, AQL 1.0");
    EXPECT_EQ(c.points[0].oc.pa, 1.0);
    for (SchemePoint const& p : c.points) {
        EXPECT_LE(p.oc.pa_tightened, p.oc.pa_normal) << p.p;
        EXPECT_LE(p.oc.pa, p.oc.pa_normal) << p.p;
        EXPECT_GE(p.oc.pa, p.oc.pa_tightened) << p.p;
    }
    r.aql = 1.1;
    EXPECT_FALSE(scheme_curve(r, {0.01}, source).error.empty());
}

}  // namespace
