// End-to-end tests of probacc2 compare: a double and a single plan on one
// grid (the single plan against its closed form), the picture of both, the
// text form with the AOQL, and the refusals of its plans and options.
#include "cli_harness.h"

namespace {

// A double and a single plan side by side. The single plan n = 20, c = 0 has
// the closed form P(accept) = (1 - p)^20, so its risk points are
// 1 - 0.95^(1/20) and 1 - 0.10^(1/20); the double plan's come from the
// reference table.
TEST_F(Cli, CompareADoubleAndASinglePlan) {
    const std::string svg = scratch_dir() + "/compare.svg";
    const ToolRun r = run_tool({"compare", "1,4,4,50,100", "20,0", "--json", "--asn", "--points", "11", "--svg", svg});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Json doc;
    std::string error;
    ASSERT_TRUE(JsonReader(r.out).read(doc, &error)) << error;
    Json const* plans = doc.get("plans");
    ASSERT_TRUE(plans && plans->items.size() == 2);
    Json const& d = plans->items[0];
    Json const& single = plans->items[1];
    EXPECT_EQ(d.get("kind")->string, "double");
    EXPECT_EQ(single.get("kind")->string, "single");
    EXPECT_EQ(d.get("plan")->get("n2")->number, 100);
    EXPECT_EQ(single.get("plan")->get("n")->number, 20);
    EXPECT_EQ(single.get("plan")->get("c")->number, 0);

    const std::vector<std::string> plan = {"1", "4", "4", "50", "100"};
    auto risk = [](Json const& p, int k) { return p.get("risk_points")->items[k].get("p")->number; };
    expect_close(risk(d, 0), reference_risk("binomial", plan, 0.95), 1e-11, "double plan at 0.95");
    expect_close(risk(d, 1), reference_risk("binomial", plan, 0.1), 1e-11, "double plan at 0.10");
    expect_close(risk(single, 0), 1 - std::pow(0.95, 1.0 / 20), 1e-11, "single plan at 0.95");
    expect_close(risk(single, 1), 1 - std::pow(0.10, 1.0 / 20), 1e-11, "single plan at 0.10");

    // One grid for both; the single plan's values in closed form, the
    // double plan's split exactly.
    auto const& dc = d.get("curve")->items;
    auto const& sc = single.get("curve")->items;
    ASSERT_EQ(dc.size(), 11u);
    ASSERT_EQ(sc.size(), 11u);
    for (std::size_t k = 0; k < sc.size(); ++k) {
        const double p = sc[k].get("p")->number;
        EXPECT_EQ(dc[k].get("p")->number, p);
        expect_close(sc[k].get("pa")->number, std::pow(1 - p, 20), 1e-12, "single plan P(accept)");
        EXPECT_EQ(sc[k].get("asn")->number, 20);
        EXPECT_EQ(dc[k].get("pa1")->number + dc[k].get("pa2")->number, dc[k].get("pa")->number) << "p = " << p;
    }

    // The picture: both OC curves and both ASN curves, each labelled.
    const auto elements = svg_elements(svg);
    for (char const* id : {"oc-curve-1", "oc-curve-2", "asn-curve-1", "asn-curve-2"})
        EXPECT_GE(polyline_of(elements, id).size(), 20u) << id;
    const std::string picture = read_file(svg);
    EXPECT_TRUE(contains(picture, "1: double plan c1 = 1, r1 = 4, c2 = 4, n1 = 50, n2 = 100"));
    EXPECT_TRUE(contains(picture, "2: single plan n = 20, c = 0"));

    // The text form: one row a plan, and the AOQL with a lot size.
    const ToolRun text = run_tool({"compare", "1,4,4,50,100", "20,0", "--rectify", "1000", "--no-svg"});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    EXPECT_TRUE(contains(text.out, "double 1,4,4,50,100")) << text.out;
    EXPECT_TRUE(contains(text.out, "single 20,0"));
    EXPECT_TRUE(contains(text.out, "AOQL"));

    expect_refusals({
        {"compare", 1, "give one plan or more"},
        {"compare 1,4,4", 1, "a plan is c1,r1,c2,n1,n2 (double) or n,c (single)"},
        {"compare 5,9", 2, "plan 1 ('5,9'): c refused: the acceptance number must be from 0 to n"},
        {"compare 1,x,4,50,100", 1, "'x' is not a number"},
        {"compare 90,2 --lot 50", 2, "plan 1 ('90,2'): --lot N refused: the lot size must be at least n (here n = 90, N = 50)"},
        {"compare 90,2 --lot 1000 --rectify 1000", 1, "exclude each other"},
        {"compare 90,2 1,2,3,5,5 --no-svg", 2, "plan 2 ('1,2,3,5,5'): argument 2 (r1) refused"},
        {"compare 1,4,4,50,100 --lot 100 --no-svg", 2, "--lot N refused"},
    });
}

// A reduced plan with a gap gives, beside its P(accept), the probability of
// a lot accepted with normal inspection reinstated on every row: the double
// plan of Table III-C K/1.0 against exact fractions
// (tests/data/table_plan_reference.txt), the single plan 2, Ac 0, Re 2 of
// A/10 against its closed form P(x = 1) = 2 p (1 - p); a plan without a
// gap has none.
TEST_F(Cli, CompareGivesAGapPlansReinstatementProbability) {
    const ToolRun r = run_tool(
        {"compare", "--standard", "2000:II:1.0:reduced", "--standard", "5:II:10:reduced", "1,4,4,50,100", "--max",
         "0.05", "--points", "6", "--json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Json doc;
    std::string error;
    ASSERT_TRUE(JsonReader(r.out).read(doc, &error)) << error;
    Json const* plans = doc.get("plans");
    ASSERT_TRUE(plans && plans->items.size() == 3);
    Json const* twice = plans->items[0].get("reinstate");
    Json const* single = plans->items[1].get("reinstate");
    ASSERT_TRUE(twice && twice->items.size() == 6u);
    ASSERT_TRUE(single && single->items.size() == 6u);
    EXPECT_NEAR(twice->items[1].number, 0.10447776619072886, 1e-13);  // p = 0.01
    EXPECT_NEAR(twice->items[5].number, 0.52103560560273188, 1e-13);  // p = 0.05
    for (int k = 0; k < 6; ++k) {
        const double p = plans->items[1].get("curve")->items[k].get("p")->number;
        EXPECT_NEAR(single->items[k].number, 2 * p * (1 - p), 1e-15) << "p = " << p;
    }
    Json const* none = plans->items[2].get("reinstate");
    EXPECT_TRUE(none && none->kind == Json::Null);
    const ToolRun text = run_tool({"compare", "--standard", "5:II:10:reduced", "--max", "0.05", "--points", "6"});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    EXPECT_NE(text.out.find("Plan 1: P(accepted, normal inspection reinstated)"), std::string::npos) << text.out;
}

}  // namespace
