// End-to-end tests of probacc2 assess and design: the exit code and JSON of
// assess against published designs, and design's plan, single plan and ASN
// saving, with and without a lot size, and a request no plan meets.
#include "cli_harness.h"

namespace {

// assess: 0 when the plan meets both points, 5 when it does not, 1 for a
// command line it cannot read; its JSON says the same. The plans are the
// published designs for AQL 0.01 / LTPD 0.05 (P(accept) 0.96188 / 0.09282 for
// 2,5,4,108,108; 0.10051 at the LTPD for 1,5,4,77,154).
TEST_F(Cli, AssessExitCodeTellsWhetherThePlanMeetsBothPoints) {
    struct Case {
        char const* args;
        int exit_code;
        bool producer_met, consumer_met;
    };
    static const Case cases[] = {
        {"assess 2 5 4 108 108 --aql 0.01 --ltpd 0.05", 0, true, true},
        {"assess 1 5 4 77 154 --aql 0.01 --ltpd 0.05", 5, true, false},
        {"assess 1 5 4 77 154 --aql 0.01 --ltpd 0.05 --beta 0.101", 0, true, true},
        {"assess 2 5 4 108 108 --aql 0.01 --ltpd 0.05 --alpha 0.03", 5, false, true},
        {"assess 2 5 4 108 108 --aql 0.02 --ltpd 0.03", 5, false, false},
        {"assess 1 4 4 50 100 --aql 0.01 --ltpd 0.08 --lot 1000", 0, true, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun text = run_tool(words(c.args));
        EXPECT_EQ(text.exit_code, c.exit_code) << text.err;
        EXPECT_TRUE(contains(text.out, c.exit_code == 0 ? "meets both risk points" : "not meet") ||
                    contains(text.out, "neither"))
            << text.out;
        std::vector<std::string> args = words(c.args);
        args.push_back("--json");
        const ToolRun r = run_tool(args);
        EXPECT_EQ(r.exit_code, c.exit_code);
        Json doc;
        std::string error;
        ASSERT_TRUE(JsonReader(r.out).read(doc, &error)) << error << "\n" << r.out;
        EXPECT_EQ(doc.get("met")->boolean, c.exit_code == 0);
        EXPECT_EQ(doc.get("aql")->get("met")->boolean, c.producer_met);
        EXPECT_EQ(doc.get("ltpd")->get("met")->boolean, c.consumer_met);
        Json const& aql = *doc.get("aql");
        EXPECT_EQ(aql.get("pa1")->number + aql.get("pa2")->number, aql.get("pa")->number);
        EXPECT_EQ(doc.get("aoql")->kind == Json::Null, !contains(c.args, "--lot"));
    }
    static const Case refused[] = {
        {"assess 2 5 4 108 108 --ltpd 0.05", 1, false, false},
        {"assess 2 5 4 108 108 --aql 0.05 --ltpd 0.01", 1, false, false},
        {"assess 2 5 4 108 --aql 0.01 --ltpd 0.05", 1, false, false},
        {"assess 2 5 4 108 108 --aql 0.01 --ltpd 0.05 --alpha 1.5", 1, false, false},
        {"assess 2 5 4 108 108 --aql 0.01 --ltpd 0.05 --rectify 100", 2, false, false},
        {"assess 2 3 4 108 108 --aql 0.01 --ltpd 0.05", 2, false, false},
    };
    for (Case const& c : refused) {
        SCOPED_TRACE(c.args);
        const ToolRun r = run_tool(words(c.args));
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(contains(r.err, "probacc2: ")) << r.err;
    }
}

// design end to end: the JSON carries the plan, both points, the single plan
// and the saving; an impossible request within the bound exits with 5.
TEST_F(Cli, DesignPrintsThePlanTheSinglePlanAndTheSaving) {
    // The binomial model with rectifying inspection adds the AOQL.
    const ToolRun r = run_tool(words("design --aql 0.01 --ltpd 0.05 --rectify 2000 --json"));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "\"aoql\": {")) << r.out;
    const ToolRun d = run_tool(words("design --aql 0.01 --ltpd 0.05 --lot 2000 --json"));
    ASSERT_EQ(d.exit_code, 0) << d.err;
    Json doc;
    std::string error;
    ASSERT_TRUE(JsonReader(d.out).read(doc, &error)) << error << "\n" << d.out;
    ASSERT_TRUE(doc.get("found")->boolean);
    Json const& plan = *doc.get("plan");
    for (char const* field : {"c1", "r1", "c2", "n1", "n2"}) EXPECT_TRUE(plan.get(field)) << field;
    EXPECT_TRUE(doc.get("aql")->get("met")->boolean && doc.get("ltpd")->get("met")->boolean);
    EXPECT_EQ(doc.get("aql")->get("D")->number, 20);
    EXPECT_EQ(doc.get("ltpd")->get("D")->number, 100);
    ASSERT_EQ(doc.get("aoql")->kind, Json::Object);
    Json const& single = *doc.get("single");
    EXPECT_NEAR(doc.get("asn_saving")->get("aql")->number,
                single.get("n")->number - doc.get("aql")->get("asn")->number, 1e-9);

    const ToolRun text = run_tool(words("design --aql 0.01 --ltpd 0.05"));
    ASSERT_EQ(text.exit_code, 0) << text.err;
    for (char const* part : {"Plan: c1 = ", "Smallest single-sampling plan", "ASN saving", "Searched: c1 < c2 <= 25"})
        EXPECT_TRUE(contains(text.out, part)) << part << "\n" << text.out;

    const ToolRun none = run_tool(words("design --aql 0.02 --ltpd 0.025 --max-c 3"));
    EXPECT_EQ(none.exit_code, 5);
    EXPECT_TRUE(contains(none.out, "No plan in the searched space")) << none.out;
}

}  // namespace
