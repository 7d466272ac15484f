// The switching rules (plans/switching_scheme.h) on hand-made sequences, and
// the scheme's long-run OC by the Markov-chain formulas against a bounded,
// seeded simulation of the same rules.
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

Replay replay(std::string const& results, Inspection start = Inspection::normal) {
    Replay r;
    SwitchingState s;
    s.inspection = start;
    for (char c : results) {
        r.inspections += s.inspection == Inspection::normal ? 'N' : 'T';
        if (auto e = record_lot(s, c == 'A')) r.events.push_back(*e);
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
