// The plan measures of the probacc2 tool (plans/measures.h) against exact
// references: tests/data/measures_reference.txt, written by
// tools/make_measures_reference.py (exact fractions; the curtailed ASN from
// an item-by-item enumeration; AOQL from mpmath or every whole D).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plans/measures.h"
#include "reference_data.h"
#include "plan_source.h"

namespace {

using namespace plans;

struct Row {
    std::vector<std::string> words;
    std::vector<double> numbers;  // the words after the first `skip`, as numbers
};

std::vector<Row> rows_of(std::string const& kind) {
    std::vector<Row> out;
    std::ifstream in(reference::data_path("measures_reference.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        Row r;
        std::istringstream fields(line);
        std::string w;
        while (fields >> w) r.words.push_back(w);
        if (r.words.front() != kind) continue;
        const std::size_t skip = kind == "aoql" ? 3 : 2;
        for (std::size_t i = skip; i < r.words.size(); ++i) r.numbers.push_back(std::strtod(r.words[i].c_str(), nullptr));
        out.push_back(r);
    }
    return out;
}

Model model_of(std::string const& name, double L) {
    Model m;
    if (name == "lot") m.kind = ModelKind::LotSize;
    if (m.lot_size_model())
        m.N = L;
    else
        m.rectify = L;
    return m;
}

class Measured : public PlanSource {};

// Probabilities to the module's accuracy at these sizes: 1e-13 binomial,
// 2e-12 for lots up to 1000. Sample numbers and the ATI carry them times the
// sizes, so to that much times n1 + n2 + L.
constexpr double BINOMIAL_TOLERANCE = 1e-13;
constexpr double LOT_TOLERANCE = 2e-12;

void expect_near(double got, double want, double tolerance, std::string const& what) {
    EXPECT_LE(std::fabs(got - want), tolerance) << what << ": got " << got << ", want " << want;
}

TEST_F(Measured, DoublePlanMeasuresMatchExactFractions) {
    const auto rows = rows_of("double");
    ASSERT_GE(rows.size(), 10u);
    for (Row const& r : rows) {
        const auto& v = r.numbers;  // c1 r1 c2 n1 n2 x L, then the nine measures
        const DoublePlan plan{v[0], v[1], v[2], v[3], v[4]};
        const Model model = model_of(r.words[1], v[6]);
        Outcome failure;
        const auto m = double_plan_measures(source_, plan, model, v[5], &failure);
        const std::string where = r.words[1] + " " + plan_text(plan) + " at " + r.words[7];
        ASSERT_TRUE(m.has_value()) << where << ": " << describe(failure);
        const double got[] = {m->pa, m->pa1, m->pa2, m->p2, m->pr1, m->asn, m->asn_curtailed, m->aoq, m->ati};
        static char const* const names[] = {"pa", "pa1", "pa2", "p2", "pr1", "asn", "asn_curtailed", "aoq", "ati"};
        const double tolerance = model.lot_size_model() ? LOT_TOLERANCE : BINOMIAL_TOLERANCE;
        const double sizes = plan.n1 + plan.n2 + v[6];
        for (int i = 0; i < 9; ++i)
            expect_near(got[i], v[7 + i], i < 5 || i == 7 ? tolerance : tolerance * sizes, where + " " + names[i]);
        EXPECT_EQ(m->pa1 + m->pa2, m->pa) << where;
    }
}

TEST_F(Measured, SinglePlanMeasuresMatchExactFractions) {
    const auto rows = rows_of("single");
    ASSERT_GE(rows.size(), 3u);
    for (Row const& r : rows) {
        const auto& v = r.numbers;  // n c x L pa aoq ati
        const SinglePlan plan{v[0], v[1]};
        const Model model = model_of(r.words[1], v[3]);
        const Measures m = single_plan_measures(plan, model, v[2]);
        const std::string where = r.words[1] + " " + plan_text(plan);
        const double tolerance = model.lot_size_model() ? LOT_TOLERANCE : BINOMIAL_TOLERANCE;
        expect_near(m.pa, v[4], tolerance, where + " pa");
        expect_near(m.aoq, v[5], tolerance, where + " aoq");
        expect_near(m.ati, v[6], tolerance * (plan.n + v[3]), where + " ati");
    }
}

// The AOQL to 1e-12 relative; where it is reached to 1e-5 relative for p
// (the peak is flat to second order) and exactly for whole D.
TEST_F(Measured, AoqlMatchesTheExactMaximum) {
    const auto rows = rows_of("aoql");
    ASSERT_GE(rows.size(), 6u);
    for (Row const& r : rows) {
        const bool single = r.words[1] == "single";
        const auto& v = r.numbers;
        const Model model = model_of(r.words[2], v[single ? 2 : 5]);
        const double want = v[v.size() - 2], want_x = v.back();
        Aoql got;
        std::string where = r.words[2];
        if (single) {
            got = single_plan_aoql({v[0], v[1]}, model);
            where += " " + plan_text(SinglePlan{v[0], v[1]});
        } else {
            const DoublePlan plan{v[0], v[1], v[2], v[3], v[4]};
            Outcome failure;
            const auto a = double_plan_aoql(source_, plan, model, &failure);
            ASSERT_TRUE(a.has_value()) << describe(failure);
            got = *a;
            where += " " + plan_text(plan);
        }
        EXPECT_LE(reference::relative_error(got.aoql, want), 1e-12) << where << ": " << got.aoql << " vs " << want;
        if (model.lot_size_model())
            EXPECT_EQ(got.x, want_x) << where;
        else
            EXPECT_LE(reference::relative_error(got.x, want_x), 1e-5) << where << ": p " << got.x << " vs " << want_x;
    }
}

// Pa1 + Pa2 == Pa in double arithmetic and 0 <= Pa2 <= Pa at every quality,
// also where the module's value and the kernels' first stage come from
// different sums (large plans, qualities near the ends).
TEST_F(Measured, FirstAndSecondSampleAcceptanceAddUpExactly) {
    struct Case {
        DoublePlan plan;
        Model model;
    };
    const Case cases[] = {
        {{1, 4, 4, 50, 100}, {}},
        {{2, 5, 4, 108, 108}, Model::binomial(5000)},
        {{7, 19, 18, 2500, 2500}, {}},
        {{1, 4, 4, 50, 100}, Model::lot_of(1000)},
        {{3, 9, 12, 400, 800}, Model::lot_of(100000)},
    };
    for (Case const& c : cases) {
        const double top = c.model.quality_max();
        for (int i = 0; i <= 400; ++i) {
            const double x = c.model.lot_size_model() ? std::floor(top * i / 400) : std::pow(i / 400.0, 3);
            Outcome failure;
            const auto m = double_plan_measures(source_, c.plan, c.model, x, &failure);
            ASSERT_TRUE(m.has_value()) << describe(failure);
            EXPECT_EQ(m->pa1 + m->pa2, m->pa) << plan_text(c.plan) << " at " << x;
            EXPECT_GE(m->pa2, 0.0);
            EXPECT_GE(m->pa1, 0.0);
            EXPECT_LE(m->pa2, m->pa);
        }
    }
}

}  // namespace
