// The least-ATI designs (plans/design_ati.h): on small lots the search and
// the single-plan search find the optima of a brute force over every plan of
// the space (tests/data/design_ati_reference.txt, written by
// tools/make_design_ati_reference.py from exact fractions and 40-digit
// values; binomial, and the lot-size model with the second sample from the
// whole lot or from the remaining lot); on large lots the plans found meet their constraint, one item
// less does not, and a search out of calls says so.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "plan_source.h"
#include "plans/design.h"
#include "plans/design_ati.h"
#include "reference_data.h"

namespace {

using namespace plans;

class DesignAti : public PlanSource {
protected:
    // The constraint rechecked through PROBACC2 and the AOQL of measures.h.
    static bool meets(DoublePlan const& plan, DesignRequest const& r) {
        Outcome failure;
        const auto v = ati_constraint_value(source_, plan, r, &failure);
        EXPECT_TRUE(v.has_value()) << describe(failure);
        return v && *v <= (r.aoql_constraint() ? r.aoql_limit : r.beta);
    }
};

SecondSample second_sample(std::string const& s) {
    return s == "equal" ? SecondSample::Equal : s == "double" ? SecondSample::Double : SecondSample::Free;
}

DesignRequest ati_request(std::string const& model, double L, double average, std::string const& constraint,
                          double limit, double beta) {
    DesignRequest r;
    r.minimise = DesignObjective::Ati;
    r.model = model == "lot"         ? Model::lot_of(L)
              : model == "remaining" ? Model::lot_of(L, SecondDraw::RemainingLot)
                                     : Model::binomial(L);
    r.process_average = average;
    if (constraint == "aoql") {
        r.aoql_limit = limit;
    } else {
        r.ltpd = limit;
        r.beta = beta;
    }
    return r;
}

TEST_F(DesignAti, FindsTheBruteForceOptimumOfASmallSpace) {
    std::ifstream in(reference::data_path("design_ati_reference.txt"));
    std::string line;
    int doubles = 0, singles = 0, infeasible = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        std::string kind, model, constraint;
        double L, average, limit, beta;
        f >> kind >> model >> L >> average >> constraint >> limit >> beta;
        DesignRequest r = ati_request(model, L, average, constraint, limit, beta);
        if (kind == "single") {
            double n, c, best;
            f >> n >> c >> best;
            ASSERT_TRUE(f) << line;
            ++singles;
            const SingleAtiDesign got = design_single_ati(r);
            ASSERT_TRUE(got.found) << line;
            EXPECT_EQ(plan_text(got.plan), plan_text(SinglePlan{n, c})) << line;
            EXPECT_LE(reference::relative_error(got.at_average.ati, best), 1e-12) << line;
            continue;
        }
        std::string family, r1_rule, rest;
        f >> family >> r1_rule >> r.max_c;
        std::getline(f, rest);
        ASSERT_TRUE(f) << line;
        ++doubles;
        r.n2 = second_sample(family);
        r.r1_free = r1_rule == "free";
        Outcome failure;
        const auto got = design_double(source_, r, &failure);
        ASSERT_TRUE(got.has_value()) << describe(failure);
        EXPECT_TRUE(got->complete) << line;
        if (rest == " none") {
            EXPECT_FALSE(got->found) << line << ": " << plan_text(got->plan);
            ++infeasible;
            continue;
        }
        double c1, r1, c2, n1, n2, best;
        std::istringstream(rest) >> c1 >> r1 >> c2 >> n1 >> n2 >> best;
        ASSERT_TRUE(got->found) << line;
        EXPECT_EQ(plan_text(got->plan), plan_text(DoublePlan{c1, r1, c2, n1, n2})) << line;
        EXPECT_LE(reference::relative_error(got->objective, best), 1e-12) << line;
        EXPECT_TRUE(meets(got->plan, r)) << line;
    }
    EXPECT_GE(doubles, 40);
    EXPECT_GE(singles, 7);
    EXPECT_LT(infeasible, doubles / 2);
}

// Lots of thousands, both models, both constraints, every space: the plan
// meets its constraint and is the smallest of its (c1, r1, c2) and n1 that
// does (one item less in the sample sizes the search shrinks fails); so is
// the single plan's n.
TEST_F(DesignAti, LargeLotsGiveTheSmallestPlanMeetingTheConstraint) {
    struct Case {
        Model model;
        char const* constraint;
        double average, limit;
        SecondSample n2;
        bool r1_free;
    };
    const Case cases[] = {
        {Model::binomial(1000), "ltpd", 0.005, 0.05, SecondSample::Equal, false},
        {Model::lot_of(1000), "ltpd", 0.005, 0.05, SecondSample::Double, true},
        {Model::binomial(5000), "aoql", 0.004, 0.01, SecondSample::Free, false},
        {Model::lot_of(3000), "aoql", 0.01, 0.02, SecondSample::Free, false},
        {Model::lot_of(2000), "ltpd", 0.002, 0.02, SecondSample::Free, false},
        {Model::lot_of(2000, SecondDraw::RemainingLot), "aoql", 0.005, 0.01, SecondSample::Free, false},
        {Model::lot_of(1500, SecondDraw::RemainingLot), "ltpd", 0.004, 0.03, SecondSample::Equal, true},
    };
    for (Case const& c : cases) {
        DesignRequest r = ati_request("binomial", c.model.rectifying_lot(), c.average, c.constraint, c.limit, 0.10);
        r.model = c.model;
        r.n2 = c.n2;
        r.r1_free = c.r1_free;
        const std::string where = std::string(c.model.name()) + " " + c.constraint + " " + std::to_string(c.limit);
        Outcome failure;
        const auto got = design_double(source_, r, &failure);
        ASSERT_TRUE(got.has_value() && got->found && got->complete) << where;
        DoublePlan p = got->plan;
        EXPECT_TRUE(meets(p, r)) << where << ": " << plan_text(p);
        EXPECT_LE(p.n1 + p.n2, c.model.rectifying_lot()) << where;
        DoublePlan smaller = p;
        if (c.n2 == SecondSample::Free) {
            smaller.n2 -= 1;
        } else {
            smaller.n1 -= 1;
            smaller.n2 = c.n2 == SecondSample::Double ? 2 * smaller.n1 : smaller.n1;
        }
        if (smaller.n2 >= 1) {
            EXPECT_FALSE(meets(smaller, r)) << where << ": " << plan_text(smaller);
        }
        const auto m = double_plan_measures(source_, p, r.model, r.average_x(), &failure);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->ati, got->objective) << where;

        const SingleAtiDesign single = design_single_ati(r);
        ASSERT_TRUE(single.found) << where;
        const SinglePlan s = single.plan;
        auto single_meets = [&](SinglePlan const& plan) {
            const double v = r.aoql_constraint() ? single_plan_aoql(plan, r.model).aoql
                                                 : single_plan_pa(plan, r.model, r.ltpd_x());
            return v <= (r.aoql_constraint() ? r.aoql_limit : r.beta);
        };
        EXPECT_TRUE(single_meets(s)) << where;
        EXPECT_FALSE(single_meets({s.n - 1, s.c})) << where;
        // In these lots the double plan inspects less than the single one.
        EXPECT_LT(got->objective, single.at_average.ati) << where;
    }
}

// A budget of calls too small for the space: the result says it is not
// complete, and never claims a plan it has not judged.
TEST_F(DesignAti, ASearchOutOfCallsIsMarkedIncomplete) {
    DesignRequest r = ati_request("binomial", 1000, 0.01, "aoql", 0.02, 0);
    r.n2 = SecondSample::Free;
    r.max_calls = 500;
    Outcome failure;
    const auto got = design_double(source_, r, &failure);
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->complete);
    if (got->found) {
        EXPECT_TRUE(meets(got->plan, r)) << plan_text(got->plan);
    }
}

}  // namespace
