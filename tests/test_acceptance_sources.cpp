// The two acceptance sources give the same bits: every request below (the
// measures over grids of qualities, OC curves with their risk points, AOQL,
// assessments, plan searches in both models, comparisons of double and
// single plans, and refused calls) is run once with PROBACC2
// called in process and once through the module loaded by the reference
// host, and every double of the results is compared by its bit pattern.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "answers/module_source.h"
#include "plans/compare.h"
#include "plans/design.h"
#include "plans/in_process_source.h"
#include "plans/measures.h"
#include "plans/oc_curve.h"

namespace {

using namespace plans;

class Sources : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        module_ = new answers::ModuleSource;
        std::string error;
        ASSERT_TRUE(module_->open(TIRSOLEK_MODULE_PATH, &error)) << error;
    }
    static void TearDownTestSuite() {
        delete module_;
        module_ = nullptr;
    }
    static inline answers::ModuleSource* module_ = nullptr;
    static inline InProcessSource in_process_;
};

// Compares doubles by their bits (NaN payloads and the sign of zero too).
void same(double a, double b, std::string const& what) {
    // Comparing the doubles with == would fail two identical NaN results and pass +0 against -0;
    // the integer patterns avoid both.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b))
        << what << ": " << a << " in process, " << b << " through the module";
}

void same(Measures const& a, Measures const& b, std::string const& what) {
    // Pointers to members let one loop send each measure through the bitwise overload. A field
    // that is not listed here is not compared.
    const double Measures::*fields[] = {&Measures::x,   &Measures::pa,  &Measures::pa1,
                                        &Measures::pa2, &Measures::p2,  &Measures::pr1,
                                        &Measures::asn, &Measures::asn_curtailed, &Measures::aoq,
                                        &Measures::ati};
    for (auto f : fields) same(a.*f, b.*f, what);
}

// EXPECT rather than ASSERT, so one differing call reports all its differing fields together. The
// value goes through the bitwise overload because a NaN there would not equal itself.
void same(Outcome const& a, Outcome const& b, std::string const& what) {
    EXPECT_EQ(a.kind, b.kind) << what;
    EXPECT_EQ(a.status, b.status) << what;
    EXPECT_EQ(a.position, b.position) << what;
    EXPECT_EQ(a.count, b.count) << what;
    EXPECT_EQ(a.reason, b.reason) << what;
    same(a.value, b.value, what + " value");
}

void same(RiskPoint const& a, RiskPoint const& b, std::string const& what) {
    same(a.target, b.target, what);
    same(a.x, b.x, what + " x");
    same(a.pa, b.pa, what + " pa");
    EXPECT_EQ(a.absent, b.absent) << what;
}

void same(std::vector<OcPoint> const& a, std::vector<OcPoint> const& b, std::string const& what) {
    // The loop indexes b by a's size, so unequal lengths must stop here. The fatal assertion
    // returns from this helper only; the calling test goes on.
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i) {
        same(a[i].x, b[i].x, what + " x");
        same(a[i].pa, b[i].pa, what + " pa");
    }
}

// The plan's braces are filled in the order c1, r1, c2, n1, n2. The last plan below draws 20 + 20
// = 40 items from a lot of 45, leaving 5 outside both samples.
struct PlanCase {
    DoublePlan plan;
    Model model;
};

// Plans of both models, small and large, with and without rectification;
// qualities through the whole axis, the ends included.
const PlanCase PLANS[] = {
    {{1, 4, 4, 50, 100}, Model::binomial()},
    {{2, 5, 4, 108, 108}, Model::binomial(5000)},
    {{7, 19, 18, 2500, 2500}, Model::binomial()},
    {{0, 2, 1, 13, 26}, Model::binomial(200)},
    {{1, 4, 4, 50, 100}, Model::lot_of(1000)},
    {{3, 9, 12, 400, 800}, Model::lot_of(100000)},
    {{0, 3, 2, 20, 20}, Model::lot_of(45)},
};

// Gives 41 qualities on the model's own axis. Lot sizes use whole counts: N = 1000 gives 0, 25, 50
// up to 1000, and N = 45 gives 0, 1, 2 up to 45. Otherwise the squares crowd the points towards 0,
// where i = 1 gives 0.000625, i = 20 gives 0.25 and i = 40 gives 1.
std::vector<double> grid(Model const& model) {
    std::vector<double> xs;
    for (int i = 0; i <= 40; ++i)
        xs.push_back(model.lot_size_model() ? std::floor(model.N * i / 40) : (i / 40.0) * (i / 40.0));
    return xs;
}

std::string name_of(PlanCase const& c) { return plan_text(c.plan, c.model); }

TEST_F(Sources, MeasuresOverGridsAreBitIdentical) {
    for (PlanCase const& c : PLANS) {
        Outcome f1, f2;
        const auto a = measures_over(in_process_, c.plan, c.model, grid(c.model), &f1);
        const auto b = measures_over(*module_, c.plan, c.model, grid(c.model), &f2);
        // Both results must be present before they are dereferenced below. A failure ends the
        // whole test, so the plans after this one are not tried.
        ASSERT_TRUE(a && b) << name_of(c);
        ASSERT_EQ(a->size(), b->size());
        for (std::size_t i = 0; i < a->size(); ++i) same((*a)[i], (*b)[i], name_of(c));
    }
}

TEST_F(Sources, CurvesRiskPointsAndAoqlAreBitIdentical) {
    for (PlanCase const& c : PLANS) {
        // The second upper end is kept whole for lot sizes: a third of 1000 becomes 333, and a
        // third of 100000 becomes 33333.
        for (double x_max : {0.0, c.model.lot_size_model() ? std::floor(c.model.N / 3) : 0.3}) {
            Outcome f1, f2;
            const auto a = compute_oc(in_process_, c.plan, c.model, 21, x_max, &f1);
            const auto b = compute_oc(*module_, c.plan, c.model, 21, x_max, &f2);
            ASSERT_TRUE(a && b) << name_of(c);
            same(a->x_max, b->x_max, name_of(c) + " x_max");
            same(a->producer, b->producer, name_of(c) + " producer's point");
            same(a->consumer, b->consumer, name_of(c) + " consumer's point");
            same(a->table, b->table, name_of(c) + " table");
            same(a->fine, b->fine, name_of(c) + " fine grid");
        }
        // The AOQL is requested only for models that rectify. The skip stands after the curve
        // loop, so the curves of every plan are still compared.
        if (!c.model.rectifying()) continue;
        Outcome f1, f2;
        const auto a = double_plan_aoql(in_process_, c.plan, c.model, &f1);
        const auto b = double_plan_aoql(*module_, c.plan, c.model, &f2);
        ASSERT_TRUE(a && b) << name_of(c);
        same(a->aoql, b->aoql, name_of(c) + " AOQL");
        same(a->x, b->x, name_of(c) + " AOQL's quality");
    }
}

// Sets only the two qualities and the model; the other fields keep DesignRequest's defaults, and a
// test overrides the ones it varies.
DesignRequest request(double aql, double ltpd, Model model) {
    DesignRequest r;
    r.aql = aql;
    r.ltpd = ltpd;
    r.model = model;
    return r;
}

TEST_F(Sources, AssessmentsAreBitIdentical) {
    for (PlanCase const& c : PLANS) {
        const DesignRequest r = request(0.01, 0.08, c.model);
        // A lot-size case is assessed only when its AQL lies strictly below its LTPD on the
        // model's axis. The negated form also skips the case if either value is NaN.
        if (c.model.lot_size_model() && !(r.aql_x() < r.ltpd_x())) continue;
        Outcome f1, f2;
        const auto a = assess_plan(in_process_, c.plan, r, &f1);
        const auto b = assess_plan(*module_, c.plan, r, &f2);
        ASSERT_TRUE(a && b) << name_of(c);
        same(a->at_aql, b->at_aql, name_of(c) + " at the AQL");
        same(a->at_ltpd, b->at_ltpd, name_of(c) + " at the LTPD");
        same(a->producer_risk, b->producer_risk, name_of(c) + " producer's risk");
        same(a->consumer_risk, b->consumer_risk, name_of(c) + " consumer's risk");
        EXPECT_EQ(a->producer_met, b->producer_met);
        EXPECT_EQ(a->consumer_met, b->consumer_met);
    }
}

TEST_F(Sources, PlanSearchesAreBitIdentical) {
    struct Case {
        DesignRequest r;
        std::string name;
    };
    std::vector<Case> cases;
    cases.push_back({request(0.01, 0.05, Model::binomial()), "binomial, n2 = n1"});
    {
        DesignRequest r = request(0.01, 0.05, Model::binomial());
        r.n2 = SecondSample::Free;
        r.r1_free = true;
        r.minimise = DesignObjective::AsnMax;
        r.max_c = 6;
        cases.push_back({r, "binomial, any n2 and r1"});
    }
    {
        // In a lot of 2000 the two qualities fall on whole counts: 1% is 20 items and 5% is 100.
        DesignRequest r = request(0.01, 0.05, Model::lot_of(2000));
        r.n2 = SecondSample::Double;
        r.minimise = DesignObjective::AsnLtpd;
        cases.push_back({r, "lot of 2000, n2 = 2 n1"});
    }
    for (Case const& c : cases) {
        Outcome f1, f2;
        const auto a = design_double(in_process_, c.r, &f1);
        const auto b = design_double(*module_, c.r, &f2);
        ASSERT_TRUE(a && b) << c.name;
        // Two searches that both found nothing would agree without comparing a real plan, so each
        // case must yield one.
        ASSERT_TRUE(a->found) << c.name;
        EXPECT_EQ(a->found, b->found) << c.name;
        EXPECT_EQ(a->complete, b->complete) << c.name;
        // Equal counts show that both searches did the same amount of work, which could differ
        // even where they end at the same plan.
        EXPECT_EQ(a->evaluations, b->evaluations) << c.name;
        EXPECT_EQ(plan_text(a->plan), plan_text(b->plan)) << c.name;
        same(a->objective, b->objective, c.name + " ASN");
    }
}

// compare's analysis: double and single plans on common grids, their own
// risk points, the measures there and the AOQL.
TEST_F(Sources, ComparisonsAreBitIdentical) {
    const Model models[] = {Model::binomial(), Model::binomial(3000), Model::lot_of(1000)};
    for (Model const& model : models) {
        ComparisonRequest r;
        // The two plan types order their fields differently: SinglePlan takes n before c, so {80,
        // 2} is n = 80 and c = 2, while DoublePlan starts with c1.
        r.plans = {DoublePlan{1, 4, 4, 50, 100}, SinglePlan{80, 2}, DoublePlan{2, 5, 4, 108, 108}};
        r.model = model;
        ComparisonFailure f1, f2;
        const auto a = compare_plans(in_process_, r, &f1);
        const auto b = compare_plans(*module_, r, &f2);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->size(), b->size());
        for (std::size_t i = 0; i < a->size(); ++i) {
            // x is the in-process result and y the module's, the order that same() expects.
            ComparedPlan const &x = (*a)[i], &y = (*b)[i];
            const std::string name = plan_text(x.plan);
            same(x.curve.producer, y.curve.producer, name + " producer's point");
            same(x.curve.consumer, y.curve.consumer, name + " consumer's point");
            same(x.curve.x_max, y.curve.x_max, name + " x_max");
            same(x.producer, y.producer, name + " at the producer's point");
            same(x.consumer, y.consumer, name + " at the consumer's point");
            // The vector overload of same() takes OC points only, so these tables are checked for
            // length and then compared entry by entry.
            ASSERT_EQ(x.table.size(), y.table.size());
            for (std::size_t k = 0; k < x.table.size(); ++k) same(x.table[k], y.table[k], name + " table");
            ASSERT_EQ(x.fine.size(), y.fine.size());
            for (std::size_t k = 0; k < x.fine.size(); ++k) same(x.fine[k], y.fine[k], name + " fine grid");
            // Presence is compared first, so that testing x.aoql alone is enough before both are
            // dereferenced.
            ASSERT_EQ(x.aoql.has_value(), y.aoql.has_value());
            if (x.aoql) {
                same(x.aoql->aoql, y.aoql->aoql, name + " AOQL");
                same(x.aoql->x, y.aoql->x, name + " AOQL's quality");
            }
        }
    }
}

// Refused and failed calls: the same status, argument, words and value.
TEST_F(Sources, RefusalsAreTheSame) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Raw argument lists, so the count can be wrong too: one row has five values and one has
    // eight. The others vary {1, 4, 4, 50, 100, 0.02}, for example r1 = 2, c2 = 1, an empty
    // sample, 3e9 beyond the 32-bit integer range, or samples totalling 150 with a last argument
    // of 100. The two NaN rows differ in their bits.
    const std::vector<std::vector<double>> calls = {
        {1, 2, 4, 50, 100, 0.02},         {1, 4, 1, 50, 100, 0.02},      {1, 4, 4, 0, 100, 0.02},
        {1, 4, 4, 50, 0, 0.02},           {1, 4, 4, 50, 100, 1.5},       {1, 4, 4, 50, 100, -0.1},
        {1, 4, 4, 50, 100, 20, 100},      {1, 4, 4, 50, 100, 2000, 1000}, {1, 4, 4, 50, 100, nan},
        {1, 4, 4, 50, 100, std::bit_cast<double>(0xFFFFD10000000000ull)},
        {1, 4, 4, 3e9, 100, 0.5},         {1, 4, 4, 50, 100},            {1, 4, 4, 50, 100, 0.1, 1000, 1},
    };
    for (auto const& args : calls) {
        std::string what;
        for (double v : args) what += std::to_string(v) + " ";
        // Only agreement between the sources is tested; no particular status is required of a row.
        same(in_process_.evaluate(args), module_->evaluate(args), what);
    }
}

}  // namespace
