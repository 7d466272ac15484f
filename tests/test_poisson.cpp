// The Poisson model of nonconformities (u per unit, a sample of n units
// holding a Poisson count of mean n u): its distribution function, every
// measure of double and single plans, the risk points and the AOQL against
// mpmath at 50 digits (tests/data/poisson_reference.txt, written by
// tools/make_poisson_reference.py), and what it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "plan_source.h"
#include "plans/measures.h"
#include "plans/oc_curve.h"
#include "plans/poisson_counts.h"
#include "plans/remaining_lot.h"
#include "reference_data.h"

namespace {

using namespace plans;
using reference::tagged_rows;

constexpr char const DATA[] = "poisson_reference.txt";

class Poisson : public PlanSource {};

// Relative to the value, with an absolute floor for values near 1 whose
// complement is the small one.
void expect_close(double got, double want, double relative, std::string const& where) {
    EXPECT_LE(std::fabs(got - want), relative * std::fabs(want) + 1e-300) << where << ": " << got << " vs " << want;
}

// Both tails keep their relative accuracy: the smaller one is summed
// directly, the larger is its complement (to 1e-16 absolute).
TEST_F(Poisson, DistributionFunctionMatchesTheIncompleteGamma) {
    const auto rows = tagged_rows(DATA, "cdf");
    ASSERT_GE(rows.size(), 15u);
    for (auto const& r : rows) {
        const double c = r.numbers[0], mu = r.numbers[1], lower = r.numbers[2], upper = r.numbers[3];
        const std::string where = "c = " + r.words[0] + ", mu = " + r.words[1];
        // A term's exponent carries about (mu + c |ln mu|) units of rounding.
        const double tolerance = 64 * 0x1p-53 * (mu + c * std::fabs(std::log(mu)) + 4);
        const double got_lower = poisson_cdf(c, mu), got_upper = poisson_upper(c, mu);
        if (lower < upper) {
            expect_close(got_lower, lower, tolerance, where + " lower");
            EXPECT_NEAR(got_upper, upper, 2e-16 + tolerance * lower) << where;
        } else {
            expect_close(got_upper, upper, tolerance, where + " upper");
            EXPECT_NEAR(got_lower, lower, 2e-16 + tolerance * upper) << where;
        }
    }
}

TEST_F(Poisson, EveryMeasureOfADoublePlanMatchesMpmath) {
    const auto rows = tagged_rows(DATA, "double");
    ASSERT_GE(rows.size(), 10u);
    for (auto const& r : rows) {
        const auto& v = r.numbers;  // c1 r1 c2 n1 n2 u L, then pa pa1 pa2 p2 pr1 asn aoq ati
        const DoublePlan plan{v[0], v[1], v[2], v[3], v[4]};
        const Model model = Model::poisson(v[6]);
        Outcome failure;
        const auto m = double_plan_measures(source_, plan, model, v[5], &failure);
        ASSERT_TRUE(m) << failure.reason;
        const std::string where = plan_text(plan) + ", u = " + r.words[5];
        const double size = plan.n1 + plan.n2 + v[6];
        EXPECT_NEAR(m->pa, v[7], 1e-14) << where;
        EXPECT_NEAR(m->pa1, v[8], 1e-14) << where;
        expect_close(m->pa2, v[9], 1e-12, where + " pa2");
        EXPECT_NEAR(m->p2, v[10], 1e-14) << where;
        EXPECT_NEAR(m->pr1, v[11], 1e-14) << where;
        EXPECT_NEAR(m->asn, v[12], 1e-14 * (plan.n1 + plan.n2)) << where;
        EXPECT_NEAR(m->aoq, v[13], 1e-14 * (1 + v[5])) << where;
        EXPECT_NEAR(m->ati, v[14], 1e-14 * size) << where;
        EXPECT_EQ(m->aoq_left, m->aoq) << where;  // units are independent: nothing more is left
        EXPECT_EQ(m->pa1 + m->pa2, m->pa) << where;
        EXPECT_TRUE(std::isnan(m->asn_curtailed)) << where;
    }
}

TEST_F(Poisson, SinglePlansMatchMpmath) {
    const auto rows = tagged_rows(DATA, "single");
    ASSERT_GE(rows.size(), 3u);
    for (auto const& r : rows) {
        const auto& v = r.numbers;  // n c u L pa aoq ati
        const Measures m = single_plan_measures({v[0], v[1]}, Model::poisson(v[3]), v[2]);
        const std::string where = "n = " + r.words[0] + ", c = " + r.words[1] + ", u = " + r.words[2];
        EXPECT_NEAR(m.pa, v[4], 1e-14) << where;
        EXPECT_NEAR(m.aoq, v[5], 1e-14) << where;
        EXPECT_NEAR(m.ati, v[6], 1e-14 * v[3]) << where;
        EXPECT_EQ(m.asn, v[0]) << where;
    }
}

// The risk points (0.95, 0.10) and the indifference quality (0.50) lie
// above 1 per unit for plans of a few units: the bracket grows by doubling.
TEST_F(Poisson, RiskPointsMatchMpmathAlsoAboveOnePerUnit) {
    const auto rows = tagged_rows(DATA, "risk");
    ASSERT_GE(rows.size(), 9u);
    for (auto const& r : rows) {
        const auto& v = r.numbers;  // c1 r1 c2 n1 n2 target u
        const DoublePlan plan{v[0], v[1], v[2], v[3], v[4]};
        const RiskPoint p = rate_risk_point(
            [&](double u) { return double_plan_pa(source_, plan, Model::poisson(), u).value; }, v[5]);
        const std::string where = plan_text(plan) + " at " + r.words[5];
        EXPECT_TRUE(p.exists()) << where;
        // The curve's slope there is of order 1 / u: a rounding of Pa of
        // 1e-14 moves the point by about that relatively.
        expect_close(p.x, v[6], 1e-12, where);
    }
    // The curve's own search finds the same points and a range past them.
    Outcome failure;
    const auto curve = compute_oc(source_, {11, 16, 26, 5, 5}, Model::poisson(), 21, 0, &failure);
    ASSERT_TRUE(curve);
    expect_close(curve->producer.x, 1.865771105459388809680646, 1e-12, "producer");
    expect_close(curve->consumer.x, 3.510956034326349756374287, 1e-12, "consumer");
    EXPECT_EQ(curve->x_max, 5.0);  // 1.2 times 3.51, rounded up to a nice value above 1
}

TEST_F(Poisson, AoqlMatchesMpmath) {
    const auto rows = tagged_rows(DATA, "aoql");
    ASSERT_GE(rows.size(), 2u);
    for (auto const& r : rows) {
        const auto& v = r.numbers;  // c1 r1 c2 n1 n2 L aoql u
        const DoublePlan plan{v[0], v[1], v[2], v[3], v[4]};
        Outcome failure;
        const auto a = double_plan_aoql(source_, plan, Model::poisson(v[5]), &failure);
        ASSERT_TRUE(a) << failure.reason;
        expect_close(a->aoql, v[6], 1e-13, plan_text(plan));
        expect_close(a->x, v[7], 1e-5, plan_text(plan));  // the peak is flat: its place has half the digits
    }
}

// The plan is judged by PROBACC2 as in the other models; a rate it cannot
// take is refused as the quality argument, and the counts' laws give NaN.
TEST_F(Poisson, RefusalsNameThePlanOrTheRate) {
    const Outcome bad_plan = double_plan_pa(source_, {1, 2, 4, 50, 100}, Model::poisson(), 0.01);
    EXPECT_FALSE(bad_plan.ok());
    EXPECT_EQ(bad_plan.position, 2);
    struct Case {
        double u;
        OutcomeKind kind;
    };
    for (Case k : {Case{-0.01, OutcomeKind::Invalid}, Case{INFINITY, OutcomeKind::Invalid}, Case{NAN, OutcomeKind::Bad}}) {
        const Outcome o = double_plan_pa(source_, {1, 4, 4, 50, 100}, Model::poisson(), k.u);
        EXPECT_EQ(o.kind, k.kind) << k.u;
        EXPECT_EQ(o.position, 6) << k.u;
        EXPECT_NE(o.reason.find("nonconformities per unit"), std::string::npos) << o.reason;
    }
    EXPECT_TRUE(std::isnan(poisson_cdf(3, -1.0)));
    EXPECT_TRUE(std::isnan(poisson_upper(3, NAN)));
    EXPECT_EQ(poisson_cdf(3, 0.0), 1.0);
    EXPECT_EQ(poisson_upper(-1, 2.0), 1.0);
    EXPECT_EQ(double_plan_pa(source_, {1, 4, 4, 50, 100}, Model::poisson(), 0.0).value, 1.0);
}

}  // namespace
