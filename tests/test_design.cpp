// The plan search of the probacc2 tool (plans/design.h): on a small space it
// finds the optimum of a brute-force search over every plan
// (tests/data/design_reference.txt, written by tools/make_design_reference.py;
// both lot-size models),
// the risks it reports hold when rechecked through PROBACC2, and it does at
// least as well as the published double-sampling designs
// (shared reference: NIST/SEMATECH e-Handbook 6.2.4); and on seeded
// requests of every objective, model and space both searches find the plans
// the plain walks of tests/design_plain_searches.h find.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "design_plain_searches.h"
#include "plans/design.h"
#include "plans/remaining_lot.h"
#include "reference_data.h"
#include "plan_source.h"
#include "splitmix64.h"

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

// A seeded request of every objective (the three ASNs, the ATI under the
// consumer's point or an AOQ limit), model (binomial, lot of N with the second
// sample from the whole lot or from the remaining one) and space (n2 = n1,
// 2 n1 or free; r1 = c2 + 1 or free), small enough for the plain walks.
DesignRequest seeded_request(std::uint64_t* seed) {
    auto uniform = [&](double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(splitmix64_next(seed) >> 11) * 0x1p-53;
    };
    auto pick = [&](int n) { return static_cast<int>(splitmix64_next(seed) % static_cast<std::uint64_t>(n)); };
    DesignRequest r;
    const int kind = pick(10);  // 0-3 an ASN, 4-6 the ATI under an AOQ limit, 7-9 under the consumer's point
    const int model = pick(3);
    const int shape = pick(4);
    r.n2 = shape == 0 ? SecondSample::Equal : shape == 1 ? SecondSample::Double : SecondSample::Free;
    r.r1_free = pick(2) == 1;
    // One lot in eight large (the AOQL then searched on a grid of qualities
    // rather than at every D), with few acceptance numbers.
    const bool large = pick(8) == 0;
    r.max_c = large ? 2 + pick(2) : 2 + pick(5);
    const double lot = std::round(large ? uniform(2500, 8000) : uniform(100, 1200));
    if (model == 0) {
        r.model = Model::binomial(lot);
    } else {
        r.model = Model::lot_of(lot, model == 2 ? SecondDraw::RemainingLot : SecondDraw::WholeLot);
    }
    if (kind < 4) {
        r.minimise = static_cast<DesignObjective>(pick(3));
        r.aql = uniform(0.005, 0.04);
        r.ltpd = r.aql * uniform(2.5, 8);
        r.alpha = pick(2) ? 0.05 : 0.1;
        r.beta = pick(2) ? 0.1 : 0.05;
        if (model == 0) r.model.rectify = 0;
        return r;
    }
    r.minimise = DesignObjective::Ati;
    r.process_average = uniform(0.003, 0.03);
    if (kind >= 7) {
        r.ltpd = r.process_average * uniform(3, 10);
        r.beta = pick(2) ? 0.1 : 0.05;
        if (r.model.lot_size_model() && !(r.average_x() < r.ltpd_x())) r.ltpd = (r.average_x() + 2) / lot;
    } else {
        r.aoql_limit = r.process_average * uniform(1.3, 4);
    }
    return r;
}

std::string request_text(DesignRequest const& r) {
    std::ostringstream o;
    o.precision(17);
    o << objective_name(r.minimise) << " N " << r.model.N << " rectify " << r.model.rectify << " second "
      << static_cast<int>(r.model.second) << " n2 " << static_cast<int>(r.n2) << " r1_free " << r.r1_free
      << " max_c " << r.max_c << " aql " << r.aql << " alpha " << r.alpha << " ltpd " << r.ltpd << " beta "
      << r.beta << " average " << r.process_average << " aoql " << r.aoql_limit;
    return o.str();
}

// The searches against the plain walks on seeded requests: the same plan,
// the same objective to the bit, both complete. TIRSOLEK_DESIGN_COMPARISONS
// sets the number of requests (default 250, a few seconds; 40 in the
// sanitized and coverage builds).
TEST_F(Design, FindsThePlansOfThePlainWalks) {
    // Fewer under the sanitizers and coverage, which slow the plain walks
    // most.
    int count = (TIRSOLEK_SANITIZED || TIRSOLEK_COVERAGE_BUILD) ? 40 : 250;
    if (const char* v = std::getenv("TIRSOLEK_DESIGN_COMPARISONS")) count = std::atoi(v);
    std::uint64_t seed = 0x5EEDD1E5u;
    std::int64_t calls = 0, plain_calls = 0;
    int found = 0;
    // First, lots so small that no plan with n2 = n1 meets both points, so
    // that the search over every n2 starts with no best plan; then the
    // seeded requests.
    std::vector<DesignRequest> requests;
    for (auto [N, aql, ltpd] : {std::tuple{60.0, 0.01, 0.05}, {100.0, 0.02, 0.05}, {60.0, 0.03, 0.1}}) {
        DesignRequest r;
        r.aql = aql;
        r.ltpd = ltpd;
        r.n2 = SecondSample::Free;
        r.model = Model::lot_of(N);
        requests.push_back(r);
    }
    for (int i = 0; i < count; ++i) requests.push_back(seeded_request(&seed));
    for (DesignRequest const& r : requests) {
        const std::string where = request_text(r);
        Outcome failure;
        const auto got = design_double(source_, r, &failure);
        ASSERT_TRUE(got.has_value()) << where << ": " << describe(failure);
        const auto want = r.minimise == DesignObjective::Ati ? plain_searches::least_ati(source_, r, &failure)
                                                             : plain_searches::least_asn(source_, r, &failure);
        ASSERT_TRUE(want.has_value()) << where << ": " << describe(failure);
        ASSERT_TRUE(want->complete && got->complete) << where;
        ASSERT_EQ(got->found, want->found) << where;
        calls += got->evaluations;
        plain_calls += want->evaluations;
        if (!want->found) continue;
        ++found;
        EXPECT_EQ(plan_text(got->plan), plan_text(want->plan)) << where;
        EXPECT_EQ(std::memcmp(&got->objective, &want->objective, sizeof(double)), 0)
            << where << ": " << got->objective << " against " << want->objective;
    }
    EXPECT_GE(found, count / 2);
    std::cout << requests.size() << " requests, " << found << " with a plan; PROBACC2 calls " << calls << " against "
              << plain_calls << " of the plain walks\n";
}

}  // namespace
