// The remaining-lot model beside PROBACC2's whole-lot model, the first-sample
// measures at p = 1 and D = N, and a small Pa2 from its direct sum, against
// exact fractions: tests/data/remaining_lot_reference.txt, written by
// tools/make_remaining_lot_reference.py.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "plan_source.h"
#include "plans/measures.h"
#include "plans/oc_curve.h"
#include "plans/remaining_lot.h"
#include "reference_data.h"

namespace {

using namespace plans;
using reference::tagged_rows;

constexpr char const DATA[] = "remaining_lot_reference.txt";

class RemainingLot : public PlanSource {};

SecondDraw draw_of(std::string const& word) {
    SecondDraw d = SecondDraw::WholeLot;
    EXPECT_TRUE(second_draw_of(word, &d)) << word;
    return d;
}

// Every measure of both lot models, at lots up to 1000: probabilities to
// 2e-12 (PROBACC2's accuracy at these sizes), sample numbers and the ATI to
// that times n1 + n2 + N.
TEST_F(RemainingLot, EveryMeasureOfBothModelsMatchesExactFractions) {
    const auto rows = tagged_rows(DATA, "lot");
    ASSERT_GE(rows.size(), 20u);
    int remaining = 0;
    for (auto const& r : rows) {
        const auto& v = r.numbers;  // second c1 r1 c2 n1 n2 D N, then ten measures
        const DoublePlan plan{v[1], v[2], v[3], v[4], v[5]};
        const Model model = Model::lot_of(v[7], draw_of(r.words[0]));
        remaining += model.remaining_lot();
        Outcome failure;
        const auto m = double_plan_measures(source_, plan, model, v[6], &failure);
        const std::string where = r.words[0] + " " + plan_text(plan, model) + " at D = " + r.words[6];
        ASSERT_TRUE(m.has_value()) << where << ": " << describe(failure);
        const double got[] = {m->pa, m->pa1, m->pa2, m->p2, m->pr1, m->asn, m->asn_curtailed, m->aoq, m->aoq_left, m->ati};
        static char const* const names[] = {"pa",  "pa1", "pa2", "p2",       "pr1",
                                            "asn", "asn_curtailed", "aoq", "aoq_left", "ati"};
        const double sizes = plan.n1 + plan.n2 + model.N;
        for (int i = 0; i < 10; ++i) {
            const double tolerance = (i == 5 || i == 6 || i == 9) ? 2e-12 * sizes : 2e-12;
            EXPECT_NEAR(got[i], v[8 + i], tolerance) << where << " " << names[i];
        }
        EXPECT_EQ(m->pa1 + m->pa2, m->pa) << where;
    }
    EXPECT_GE(remaining, 10);
}

// The peers' six decimals: the small lot where the models differ most.
TEST_F(RemainingLot, ReproducesThePublishedHypergeometricDoublePlanValues) {
    const auto rows = tagged_rows(DATA, "published");
    ASSERT_FALSE(rows.empty());
    for (auto const& r : rows) {
        const auto& v = r.numbers;  // c1 r1 c2 n1 n2 D N whole remaining
        const DoublePlan plan{v[0], v[1], v[2], v[3], v[4]};
        for (SecondDraw d : {SecondDraw::WholeLot, SecondDraw::RemainingLot}) {
            const Outcome o = double_plan_pa(source_, plan, Model::lot_of(v[6], d), v[5]);
            ASSERT_TRUE(o.ok()) << describe(o);
            const double want = d == SecondDraw::WholeLot ? v[7] : v[8];
            EXPECT_NEAR(o.value, want, 5e-7) << plan_text(plan) << " " << second_draw_name(d);
        }
    }
}

// The whole-lot model is PROBACC2 itself: the same bits as the source.
TEST_F(RemainingLot, TheWholeLotModelIsPROBACC2sValue) {
    const DoublePlan plan{1, 4, 4, 50, 100};
    const Model model = Model::lot_of(1000);
    for (double D : {0.0, 7.0, 30.0, 999.0, 1000.0}) {
        const Outcome direct = source_.evaluate(probacc2_arguments(plan, model, D));
        const Outcome routed = double_plan_pa(source_, plan, model, D);
        ASSERT_TRUE(direct.ok() && routed.ok());
        EXPECT_EQ(reference::bits_of(direct.value), reference::bits_of(routed.value)) << D;
    }
}

// A plan PROBACC2 refuses is refused under the remaining-lot model too, with
// the same words.
TEST_F(RemainingLot, RefusesWhatPROBACC2Refuses) {
    const DoublePlan plan{1, 2, 4, 50, 100};  // r1 < c1 + 2
    const Outcome whole = double_plan_pa(source_, plan, Model::lot_of(1000), 5);
    const Outcome remaining = double_plan_pa(source_, plan, Model::lot_of(1000, SecondDraw::RemainingLot), 5);
    ASSERT_FALSE(whole.ok());
    EXPECT_EQ(describe(whole), describe(remaining));
}

// At p = 1 and D = N the first sample finds n1 defectives for certain; the
// plan, not a convention, says what follows.
TEST_F(RemainingLot, FirstSampleMeasuresAtTheEndFollowThePlan) {
    const auto rows = tagged_rows(DATA, "ends");
    ASSERT_GE(rows.size(), 5u);
    for (auto const& r : rows) {
        const auto& v = r.numbers;  // model c1 r1 c2 n1 n2 N, pa1 p2 pr1 asn asn_curtailed
        const DoublePlan plan{v[1], v[2], v[3], v[4], v[5]};
        const bool lot = r.words[0] == "lot";
        const Model model = lot ? Model::lot_of(v[6]) : Model::binomial();
        const double end = model.quality_max();
        const std::string where = r.words[0] + " " + plan_text(plan, model);
        const FirstSample s = first_sample(plan, model, end);
        EXPECT_EQ(s.pa1, v[7]) << where;
        EXPECT_EQ(s.p2, v[8]) << where;
        EXPECT_EQ(s.pr1, v[9]) << where;
        Outcome failure;
        const auto m = double_plan_measures(source_, plan, model, end, &failure);
        ASSERT_TRUE(m.has_value()) << describe(failure);
        EXPECT_EQ(m->pa, 0.0) << where << ": PROBACC2's convention at the end";
        // The record's first-sample values are the plan's too: they sum to 1.
        EXPECT_EQ(m->pa1, v[7]) << where;
        EXPECT_EQ(m->p2, v[8]) << where;
        EXPECT_EQ(m->pr1, v[9]) << where;
        EXPECT_EQ(m->pa2, 0.0) << where;
        EXPECT_EQ(m->asn, v[10]) << where;
        EXPECT_EQ(m->asn_curtailed, v[11]) << where;
    }
}

// Pa2 far below Pa keeps its relative digits (the direct sum, not Pa - Pa1,
// whose relative error would be some 1e-16 / Pa2: 3e-3 at Pa2 = 3e-14). The
// terms' log-gamma sums cancel to about N ln N rounding units: 1e-9 for the
// lot of 10^5, 1e-11 binomial.
TEST_F(RemainingLot, ASmallPa2KeepsItsRelativeDigits) {
    const auto rows = tagged_rows(DATA, "small_pa2");
    ASSERT_GE(rows.size(), 3u);
    for (auto const& r : rows) {
        const auto& v = r.numbers;  // model c1 r1 c2 n1 n2 x N pa pa2
        const DoublePlan plan{v[1], v[2], v[3], v[4], v[5]};
        const Model model = r.words[0] == "lot" ? Model::lot_of(v[7]) : Model::binomial();
        Outcome failure;
        const auto m = double_plan_measures(source_, plan, model, v[6], &failure);
        ASSERT_TRUE(m.has_value()) << describe(failure);
        const double tolerance = model.lot_size_model() ? 1e-9 : 1e-11;
        EXPECT_LE(reference::relative_error(m->pa2, v[9]), tolerance) << plan_text(plan) << ": " << m->pa2;
        EXPECT_EQ(m->pa1 + m->pa2, m->pa);
    }
}

// One rule for plans that accept every lot short of all-defective: no risk
// point in either model (PROBACC2's 0 at the end is no fall of the curve);
// a plan that does reject the all-defective lot keeps its points at the end.
TEST_F(RemainingLot, PlansThatAcceptEveryLotHaveNoRiskPointsInEitherModel) {
    struct Case {
        DoublePlan plan;
        Model model;
        bool points;
    };
    const Case cases[] = {
        {{5, 8, 9, 3, 10}, Model::binomial(), false},  // c1 >= n1
        {{5, 8, 9, 3, 10}, Model::lot_of(13), false},
        {{5, 8, 9, 3, 10}, Model::lot_of(13, SecondDraw::RemainingLot), false},
        {{0, 9, 8, 4, 4}, Model::lot_of(8), false},  // r1 > n1, c2 >= n1 + n2
        {{0, 9, 8, 4, 4}, Model::binomial(), false},
        {{2, 4, 3, 3, 1}, Model::lot_of(13), true},  // rejects x1 = 3: the curve falls at the end
    };
    for (Case const& c : cases) {
        Outcome failure;
        const auto curve = compute_oc(source_, c.plan, c.model, 5, 0, &failure);
        ASSERT_TRUE(curve.has_value()) << describe(failure);
        const std::string where = plan_text(c.plan, c.model) + " " + c.model.name();
        EXPECT_EQ(curve->producer.exists(), c.points) << where << ": " << curve->producer.absent;
        EXPECT_EQ(curve->consumer.exists(), c.points) << where << ": " << curve->consumer.absent;
    }
}

}  // namespace
