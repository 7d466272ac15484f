// The AOQL: every local maximum of the AOQ searched (plans whose AOQ has two
// peaks), and the AOQ of the defectives left after inspection in both lot
// models, against tests/data/aoql_reference.txt (tools/make_aoql_reference.py:
// mpmath for p, exact fractions over every whole D).
#include <gtest/gtest.h>

#include <string>

#include "plan_source.h"
#include "plans/measures.h"
#include "reference_data.h"

namespace {

using namespace plans;
using reference::relative_error;
using reference::tagged_rows;

constexpr char const DATA[] = "aoql_reference.txt";

class AoqlSearch : public PlanSource {};

// The AOQL to 1e-12 relative and p to 1e-5 (the peak is flat to second
// order). The first plan's AOQ has a lower peak at twice the p of the
// higher one, which a search for one peak finds instead.
TEST_F(AoqlSearch, FindsTheHighestOfSeveralPeaks) {
    const auto rows = tagged_rows(DATA, "binomial");
    ASSERT_GE(rows.size(), 2u);
    for (auto const& r : rows) {
        const auto& v = r.numbers;  // c1 r1 c2 n1 n2 L aoql p
        const DoublePlan plan{v[0], v[1], v[2], v[3], v[4]};
        Outcome failure;
        const auto a = double_plan_aoql(source_, plan, Model::binomial(v[5]), &failure);
        ASSERT_TRUE(a.has_value()) << describe(failure);
        EXPECT_LE(relative_error(a->aoql, v[6]), 1e-12) << plan_text(plan) << ": " << a->aoql;
        EXPECT_LE(relative_error(a->x, v[7]), 1e-5) << plan_text(plan) << ": p " << a->x;
        EXPECT_EQ(a->left, a->aoql) << "the binomial model's AOQ is that of the defectives left";
    }
}

// Both AOQLs of the lot-size model, exactly where they are reached.
TEST_F(AoqlSearch, LotSizeAoqlsOfBothDefinitionsAndBothModels) {
    const auto rows = tagged_rows(DATA, "lot");
    ASSERT_GE(rows.size(), 8u);
    for (auto const& r : rows) {
        const auto& v = r.numbers;  // second c1 r1 c2 n1 n2 N aoql D left D
        SecondDraw second = SecondDraw::WholeLot;
        ASSERT_TRUE(second_draw_of(r.words[0], &second));
        const DoublePlan plan{v[1], v[2], v[3], v[4], v[5]};
        const Model model = Model::lot_of(v[6], second);
        Outcome failure;
        const auto a = double_plan_aoql(source_, plan, model, &failure);
        ASSERT_TRUE(a.has_value()) << describe(failure);
        const std::string where = r.words[0] + " " + plan_text(plan, model);
        EXPECT_LE(relative_error(a->aoql, v[7]), 1e-11) << where << ": " << a->aoql;
        EXPECT_EQ(a->x, v[8]) << where;
        EXPECT_LE(relative_error(a->left, v[9]), 1e-11) << where << ": " << a->left;
        EXPECT_EQ(a->left_x, v[10]) << where;
    }
}

// n = 5, c = 1, N = 10: 0.0778 with p = D / N, 0.108 by the defectives left.
TEST_F(AoqlSearch, SinglePlanAoqlsOfBothDefinitions) {
    const auto rows = tagged_rows(DATA, "single");
    ASSERT_GE(rows.size(), 2u);
    for (auto const& r : rows) {
        const auto& v = r.numbers;  // n c N aoql D left D
        const SinglePlan plan{v[0], v[1]};
        const Aoql a = single_plan_aoql(plan, Model::lot_of(v[2]));
        EXPECT_LE(relative_error(a.aoql, v[3]), 1e-12) << plan_text(plan);
        EXPECT_EQ(a.x, v[4]) << plan_text(plan);
        EXPECT_LE(relative_error(a.left, v[5]), 1e-12) << plan_text(plan);
        EXPECT_EQ(a.left_x, v[6]) << plan_text(plan);
    }
}

}  // namespace
