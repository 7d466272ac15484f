// The plan search of the probacc2 tool (plans/design.h): on a small space it
// finds the optimum of a brute-force search over every plan
// (tests/data/design_reference.txt, written by tools/make_design_reference.py;
// both lot-size models),
// the risks it reports hold when rechecked through PROBACC2, and it does at
// least as well as the published double-sampling designs
// (shared reference: NIST/SEMATECH e-Handbook 6.2.4).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plans/design.h"
#include "plans/remaining_lot.h"
#include "reference_data.h"
#include "plan_source.h"

namespace {

using namespace plans;

class Design : public PlanSource {
protected:

    // The risks rechecked through PROBACC2 itself (or the remaining-lot
    // model), not through the search.
    static void expect_meets(DoublePlan const& plan, DesignRequest const& r, std::string const& where) {
        const double pa_aql = double_plan_pa(source_, plan, r.model, r.aql_x()).value;
        const double pa_ltpd = double_plan_pa(source_, plan, r.model, r.ltpd_x()).value;
        EXPECT_LE(1.0 - pa_aql, r.alpha) << where;
        EXPECT_LE(pa_ltpd, r.beta) << where;
    }
};

SecondSample second_sample(std::string const& s) {
    return s == "equal" ? SecondSample::Equal : s == "double" ? SecondSample::Double : SecondSample::Free;
}
DesignObjective objective(std::string const& s) {
    return s == "asn-aql" ? DesignObjective::AsnAql : s == "asn-ltpd" ? DesignObjective::AsnLtpd : DesignObjective::AsnMax;
}

TEST_F(Design, FindsTheBruteForceOptimumOfASmallSpace) {
    std::ifstream in(reference::data_path("design_reference.txt"));
    std::string line;
    int rows = 0, infeasible = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        std::string tag, model, family, r1_rule, minimise;
        double N, aql, alpha, ltpd, beta, max_c;
        f >> tag >> model >> N >> aql >> alpha >> ltpd >> beta >> family >> r1_rule >> minimise >> max_c;
        std::string rest;
        std::getline(f, rest);
        ASSERT_TRUE(f) << line;
        ++rows;
        DesignRequest r;
        r.aql = aql;
        r.alpha = alpha;
        r.ltpd = ltpd;
        r.beta = beta;
        r.n2 = second_sample(family);
        r.r1_free = r1_rule == "free";
        r.minimise = objective(minimise);
        if (model != "binomial") r.model.kind = ModelKind::LotSize;
        if (model == "remaining") r.model.second = SecondDraw::RemainingLot;
        r.model.N = N;
        r.max_c = max_c;
        Outcome failure;
        const auto got = design_double(source_, r, &failure);
        ASSERT_TRUE(got.has_value()) << describe(failure);
        if (rest == " none") {
            EXPECT_FALSE(got->found) << line << ": " << plan_text(got->plan);
            ++infeasible;
            continue;
        }
        double c1, r1, c2, n1, n2, best;
        std::istringstream(rest) >> c1 >> r1 >> c2 >> n1 >> n2 >> best;
        ASSERT_TRUE(got->found) << line;
        const DoublePlan want{c1, r1, c2, n1, n2};
        EXPECT_EQ(plan_text(got->plan), plan_text(want)) << line;
        EXPECT_LE(reference::relative_error(got->objective, best), 1e-12) << line;
        expect_meets(got->plan, r, line);
    }
    EXPECT_GE(rows, 40);
    EXPECT_LT(infeasible, rows / 2);
}

// The published designs for AQL 0.01 (alpha 0.05), LTPD 0.05 (beta 0.10): the
// search meets both risks exactly, and where the published plan meets them
// too, its ASN at the AQL is no larger.
TEST_F(Design, MeetsThePublishedRequestsWithNoLargerAsn) {
    struct Case {
        SecondSample n2;
        DoublePlan published;
        bool published_meets;
    };
    const Case cases[] = {
        {SecondSample::Equal, {2, 5, 4, 108, 108}, true},
        {SecondSample::Equal, {2, 5, 4, 116, 116}, true},
        {SecondSample::Double, {1, 5, 4, 77, 154}, false},
    };
    for (Case const& c : cases) {
        DesignRequest r;
        r.aql = 0.01;
        r.ltpd = 0.05;
        r.n2 = c.n2;
        Outcome failure;
        const auto got = design_double(source_, r, &failure);
        ASSERT_TRUE(got.has_value() && got->found);
        const std::string where = plan_text(got->plan) + " against " + plan_text(c.published);
        expect_meets(got->plan, r, where);
        const auto published = assess_plan(source_, c.published, r, &failure);
        ASSERT_TRUE(published.has_value());
        EXPECT_EQ(published->met(), c.published_meets) << where;
        if (published->met()) {
            EXPECT_LE(got->objective, published->at_aql.asn) << where;
        }
    }
}

// The large request (n1 in the hundreds to thousands) in both models and
// with every option: a plan is found and meets both points, and the single
// plan reported meets them too with no smaller n meeting them.
TEST_F(Design, LargePlansAndTheSinglePlanMeetBothPoints) {
    struct Case {
        SecondSample n2;
        bool r1_free;
        DesignObjective minimise;
        Model model;
    };
    const Case cases[] = {
        {SecondSample::Equal, false, DesignObjective::AsnAql, {}},
        {SecondSample::Free, true, DesignObjective::AsnMax, {}},
        {SecondSample::Double, false, DesignObjective::AsnLtpd, Model::lot_of(5000)},
    };
    for (Case const& c : cases) {
        DesignRequest r;
        r.aql = 0.001;
        r.ltpd = 0.005;
        r.n2 = c.n2;
        r.r1_free = c.r1_free;
        r.minimise = c.minimise;
        r.model = c.model;
        Outcome failure;
        const auto got = design_double(source_, r, &failure);
        ASSERT_TRUE(got.has_value() && got->found);
        expect_meets(got->plan, r, plan_text(got->plan));
        EXPECT_GE(got->plan.n1, 100);

        const SingleDesign single = design_single(r);
        ASSERT_TRUE(single.found);
        const SinglePlan s = single.plan;
        EXPECT_LE(1.0 - single_plan_pa(s, r.model, r.aql_x()), r.alpha);
        EXPECT_LE(single_plan_pa(s, r.model, r.ltpd_x()), r.beta);
        // One item fewer misses the consumer's point with this c, and every
        // smaller c misses a point at that size.
        EXPECT_GT(single_plan_pa({s.n - 1, s.c}, r.model, r.ltpd_x()), r.beta);
        for (double c2 = 0; c2 < s.c; c2 += 1) {
            const bool meets = 1.0 - single_plan_pa({s.n - 1, c2}, r.model, r.aql_x()) <= r.alpha &&
                               single_plan_pa({s.n - 1, c2}, r.model, r.ltpd_x()) <= r.beta;
            EXPECT_FALSE(meets) << c2;
        }
    }
}

// A budget of calls too small for the space: the search stops, and keeps the
// best plan it found, which meets both points but is not proven least; with
// any n2 the plans with n2 = n1 come first, so that one is found early.
TEST_F(Design, ABudgetThatRunsOutKeepsTheBestPlanFound) {
    DesignRequest r;
    r.aql = 0.001;
    r.ltpd = 0.002;
    r.n2 = SecondSample::Free;
    r.max_c = 60;
    r.max_calls = 20000;
    Outcome failure;
    const auto got = design_double(source_, r, &failure);
    ASSERT_TRUE(got.has_value()) << describe(failure);
    EXPECT_FALSE(got->complete);
    ASSERT_TRUE(got->found);
    EXPECT_EQ(got->evaluations, r.max_calls);
    expect_meets(got->plan, r, plan_text(got->plan));
}

}  // namespace
