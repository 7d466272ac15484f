// End-to-end: the Poisson model of nonconformities through the commands
// that take a model. --nonconformities chooses it; a plan of the standard's
// tables from an AQL column above 10 (nonconformities per 100 units) gets
// it without the option; every output names the model and the AQL's unit.
// The values are checked against tests/data/poisson_reference.txt (mpmath,
// tools/make_poisson_reference.py).
#include "cli_harness.h"

namespace {

#ifndef _WIN32

bool skip_without_tool() { return TOOL.empty(); }

// oc's rows at u = 0.005, 0.02, 0.05 of 1,4,4,50,100 under rectifying
// inspection of 2000 units: mpmath's pa, pa1, pa2, p2, asn, aoq, ati.
TEST(Nonconformities, OcRowsMatchTheReference) {
    if (skip_without_tool()) GTEST_SKIP();
    const ToolRun r =
        run_tool(words("oc 1 4 4 50 100 --nonconformities --rectify 2000 --max 0.05 --points 11 --json"));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Json j = json_of(r.out);
    EXPECT_EQ(string_at(j, "model"), "Poisson");
    EXPECT_EQ(string_at(j, "quality"), "u");
    Json const* curve = j.get("curve");
    ASSERT_TRUE(curve && curve->items.size() == 11u);
    struct Want {
        std::size_t row;
        double pa, pa1, pa2, p2, asn, aoq, ati;
    };
    const Want wants[] = {
        {1, 0.9993335246922803270436841, 0.9735009788392560842932098, 0.02583254585302424275047424,
         0.02636565151022985331308165, 52.63656515102298533130817, 0.004865292796411610634929593,
         53.88288143535578653986348},
        {4, 0.8851200874464764653347135, 0.7357588823428846355330183, 0.1493612051035918298016952,
         0.2452529607809615541120402, 74.52529607809615541120402, 0.01711048050010269960040864,
         288.9519499897300755774782},
        {10, 0.3279146286163772747304173, 0.2872974951836457546143955, 0.04061713343273152011602176,
         0.4702786379494201794721349, 97.02786379494201794721349, 0.01588429531146656422457331,
         1364.628187541337466287288},
    };
    for (Want const& w : wants) {
        Json const& row = curve->items[w.row];
        const std::string where = "row " + std::to_string(w.row);
        EXPECT_NEAR(number_at(row, "pa"), w.pa, 1e-14) << where;
        EXPECT_NEAR(number_at(row, "pa1"), w.pa1, 1e-14) << where;
        EXPECT_NEAR(number_at(row, "pa2"), w.pa2, 1e-14) << where;
        EXPECT_NEAR(number_at(row, "p2"), w.p2, 1e-14) << where;
        EXPECT_NEAR(number_at(row, "asn"), w.asn, 1e-12) << where;
        EXPECT_NEAR(number_at(row, "aoq"), w.aoq, 1e-15) << where;
        EXPECT_NEAR(number_at(row, "ati"), w.ati, 1e-10) << where;
    }
    Json const* points = j.get("risk_points");
    ASSERT_TRUE(points && points->items.size() == 2u);
    EXPECT_NEAR(number_at(points->items[0], "u"), 0.01524808118067853868126519, 1e-14);
    EXPECT_NEAR(number_at(points->items[1], "u"), 0.07856390458784180020424707, 1e-14);
    Json const* aoql = j.get("aoql");
    ASSERT_TRUE(aoql);
    EXPECT_NEAR(number_at(*aoql, "aoql"), 0.01999119693605680976098126, 1e-15);
}

// Which model each command takes, and the unit its text names.
TEST(Nonconformities, TheModelAndTheAqlsUnitInEveryCommand) {
    if (skip_without_tool()) GTEST_SKIP();
    struct Case {
        char const* args;
        std::vector<std::string> lines;  // each must appear in the output
    };
    const Case cases[] = {
        // Above AQL 10 the tables' plan is counted in nonconformities, unasked.
        {"oc --standard 1200:II:25 --points 3",
         {"AQL 25 nonconformities per 100 units", "Poisson model", "at most 11 nonconformities",
          "P(accept) = 0.95 at u = "}},
        {"assess --standard 1200:II:25 --aql 0.25 --ltpd 0.6", {"AQL 25 nonconformities per 100 units", "  u  "}},
        // At 10 and below the option chooses; the default stays defectives.
        {"oc --standard 1200:II:1.0 --points 3", {"AQL 1.0 % defective", "Binomial model", "at p = "}},
        {"oc --standard 1200:II:1.0 --points 3 --nonconformities", {"AQL 1.0 nonconformities per 100 units"}},
        {"compare 1,4,4,50,100 80,2 --nonconformities --points 3", {"Poisson model", "u at Pa 0.95"}},
        {"compare --standard 1200:II:25 --points 3", {"Poisson model"}},
        // A rate has no upper end: --max takes u above 1.
        {"oc --standard 1200:II:400 --max 8 --points 3", {"AQL 400 nonconformities per 100 units", "\n8  ", "at u = 4.36"}},
    };
    for (Case const& c : cases) {
        const ToolRun r = run_tool(words(c.args));
        ASSERT_EQ(r.exit_code, 0) << c.args << "\n" << r.err;
        for (std::string const& line : c.lines) EXPECT_TRUE(contains(r.out, line)) << c.args << ": " << line << "\n" << r.out;
    }
    const ToolRun report = run_tool(words("report --standard 1200:II:25 --html - "));
    ASSERT_EQ(report.exit_code, 0) << report.err;
    EXPECT_TRUE(contains(report.out, "Poisson model of nonconformities")) << report.out.substr(0, 2000);
    EXPECT_TRUE(contains(report.out, "AQL 25 nonconformities per 100 units"));
    // The record names the table data it was computed from, with digests.
    EXPECT_TRUE(contains(report.out, "double-sampling.csv SHA-256 <code class=\"digest\">"));
}

TEST(Nonconformities, ConflictingModelsAreRefused) {
    if (skip_without_tool()) GTEST_SKIP();
    struct Case {
        char const* args;
        char const* message;
    };
    const Case cases[] = {
        {"oc 1 4 4 50 100 --nonconformities --lot 500", "--nonconformities and --lot exclude each other"},
        {"oc --standard 1200:II:25 --lot 1200", "is an AQL of 25 nonconformities per 100 units"},
        {"assess --standard 1200:II:40 --lot 1200 --aql 0.4 --ltpd 0.8", "counted by the Poisson model"},
        // Without the option a p stays at most 1.
        {"oc 1 4 4 50 100 --max 2", "--max"},
    };
    for (Case const& c : cases) {
        const ToolRun r = run_tool(words(c.args));
        EXPECT_EQ(r.exit_code, 1) << c.args;
        EXPECT_TRUE(contains(r.err, c.message)) << c.args << "\n" << r.err;
    }
}

#endif

}  // namespace
