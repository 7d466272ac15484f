// probacc2 design --process-average end to end, through the module: the
// tool finds the brute-force optima of tests/data/design_ati_reference.txt
// (tools/make_design_ati_reference.py), its JSON and text carry the plan,
// its ATI and P(accept) at the process average, the constraint's value and
// the single plan, and requests it cannot serve are refused with a reason.
#include "cli_harness.h"

namespace {

// Skipped where no tool is built (the Windows cross build's test programs).
class CliDesignAti : public Cli {};

Json json_of(ToolRun const& r) {
    Json doc;
    std::string error;
    EXPECT_TRUE(JsonReader(r.out).read(doc, &error)) << error << "\n" << r.out;
    return doc;
}

// The request of a reference row as the tool's words.
std::string request_words(std::istringstream& f, std::string* kind) {
    std::string model, constraint, L, average, limit, beta;
    f >> *kind >> model >> L >> average >> constraint >> limit >> beta;
    std::string s = "design --process-average " + average + (model == "binomial" ? " --rectify " : " --lot ") + L;
    if (model == "remaining") s += " --second-sample remaining";
    s += constraint == "aoql" ? " --aoql-limit " + limit : " --ltpd " + limit + " --beta " + beta;
    return s;
}

TEST_F(CliDesignAti, FindsTheBruteForceOptimaThroughTheModule) {
    std::ifstream in(std::string(TIRSOLEK_SOURCE_DIR) + "/tests/data/design_ati_reference.txt");
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        std::string kind;
        std::string args = request_words(f, &kind);
        std::vector<double> want;
        if (kind == "double") {
            std::string n2, r1, max_c;
            f >> n2 >> r1 >> max_c;
            args += " --n2 " + n2 + " --r1 " + r1 + " --max-c " + max_c;
        }
        for (double v; f >> v;) want.push_back(v);
        ASSERT_EQ(want.size(), kind == "double" ? 6u : 3u) << line;
        const ToolRun r = run_tool(words(args + " --json"));
        ASSERT_EQ(r.exit_code, 0) << args << "\n" << r.err;
        const Json doc = json_of(r);
        SCOPED_TRACE(line);
        if (kind == "double") {
            ++rows;
            Json const& plan = *doc.get("plan");
            int i = 0;
            for (char const* field : {"c1", "r1", "c2", "n1", "n2"}) EXPECT_EQ(plan.get(field)->number, want[i++]) << field;
            expect_close(doc.get("at_average")->get("ati")->number, want[5], 1e-12, "ATI");
        } else {
            Json const& single = *doc.get("single");
            EXPECT_EQ(single.get("n")->number, want[0]);
            EXPECT_EQ(single.get("c")->number, want[1]);
            expect_close(single.get("ati")->number, want[2], 1e-12, "single ATI");
        }
    }
    EXPECT_GE(rows, 40);
}

// The JSON and the text of one request per constraint: the measures at the
// process average agree with each other, the constraint holds, and the
// single plan inspects more.
TEST_F(CliDesignAti, ReportsThePlanItsAtiTheConstraintAndTheSinglePlan) {
    struct Case {
        char const* args;
        char const* measure;
        double at_most;
        char const* constraint_line;
    };
    const Case cases[] = {
        {"design --process-average 0.005 --ltpd 0.05 --rectify 1000", "pa_ltpd", 0.1, "P(accept) at the LTPD: "},
        {"design --process-average 0.01 --aoql-limit 0.02 --lot 1000 --n2 free", "aoql", 0.02, "AOQL: "},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = run_tool(words(std::string(c.args) + " --json"));
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const Json doc = json_of(r);
        EXPECT_EQ(doc.get("objective")->string, "ati");
        EXPECT_TRUE(doc.get("complete")->boolean);
        Json const& at = *doc.get("at_average");
        const double pa = at.get("pa")->number, pa1 = at.get("pa1")->number, pa2 = at.get("pa2")->number;
        Json const& plan = *doc.get("plan");
        const double n1 = plan.get("n1")->number, n2 = plan.get("n2")->number;
        const double L = 1000;
        EXPECT_NEAR(at.get("ati")->number, n1 * pa1 + (n1 + n2) * pa2 + L * (1 - pa), 1e-9);
        Json const& constraint = *doc.get("constraint");
        EXPECT_EQ(constraint.get("measure")->string, c.measure);
        EXPECT_EQ(constraint.get("at_most")->number, c.at_most);
        EXPECT_LE(constraint.get("value")->number, c.at_most);
        Json const& single = *doc.get("single");
        EXPECT_GT(single.get("ati")->number, at.get("ati")->number);
        EXPECT_LE(single.get("constraint")->number, c.at_most);

        const ToolRun text = run_tool(words(c.args));
        ASSERT_EQ(text.exit_code, 0) << text.err;
        for (char const* part : {"Double-sampling plan of least ATI at the process average", "Plan: c1 = ",
                                 "ATI at the process average: ", c.constraint_line,
                                 "Single-sampling plan of least ATI meeting the same constraint: n = ",
                                 "n1 + n2 <= 1000; least ati"})
            EXPECT_TRUE(contains(text.out, part)) << part << "\n" << text.out;
    }
}

// An impossible constraint within the space exits with 5 and says so.
TEST_F(CliDesignAti, NoPlanInTheSpaceExitsWith5) {
    const ToolRun r = run_tool(words("design --process-average 0.01 --aoql-limit 0.0001 --rectify 50 --max-c 2"));
    EXPECT_EQ(r.exit_code, 5) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "No plan in the searched space meets the constraint")) << r.out;
}

TEST_F(CliDesignAti, RefusesRequestsItCannotServe) {
    expect_refusals({
        {"design --process-average 0.01 --ltpd 0.05", 1, "needs a lot size: --lot N"},
        {"design --process-average 0.01 --lot 1000", 1, "takes one constraint"},
        {"design --process-average 0.01 --ltpd 0.05 --aoql-limit 0.02 --lot 1000", 1, "takes one constraint"},
        {"design --process-average 0.01 --aql 0.005 --ltpd 0.05 --lot 1000", 1, "--aql and --alpha belong to"},
        {"design --process-average 0.01 --aoql-limit 0.02 --beta 0.05 --lot 1000", 1, "--beta belongs to --ltpd"},
        {"design --process-average 0.05 --ltpd 0.05 --lot 1000", 1, "must lie below the LTPD"},
        {"design --process-average 0.0101 --ltpd 0.0104 --lot 100", 1, "they must differ"},
        {"design --process-average 0.01 --ltpd 0.05 --lot 1000 --minimise asn-aql", 1,
         "--process-average belongs to --minimise ati"},
        {"design --minimise ati --ltpd 0.05 --lot 1000", 1, "needs --process-average P"},
        {"design --process-average 1.5 --ltpd 0.05 --lot 1000", 1, "between 0 and 1"},
        {"design --aql 0.01 --ltpd 0.05 --aoql-limit 0.02", 1, "belongs to the least-ATI design"},
        {"design --process-average 0.01 --ltpd 0.05 --rectify 1000 --second-sample remaining", 1,
         "--second-sample needs --lot N"},
    });
}

TEST_F(CliDesignAti, HelpNamesTheObjective) {
    const ToolRun r = run_tool(words("design --help"));
    ASSERT_EQ(r.exit_code, 0);
    for (char const* part : {"--process-average P", "--aoql-limit L", "ATI = n1 Pa1 + (n1 + n2) Pa2 + N (1 - Pa)"})
        EXPECT_TRUE(contains(r.out, part)) << part;
}

}  // namespace
