// End-to-end tests of the analysis commands: the remaining-lot model
// (--second-sample), the AOQL's several peaks, the measures at p = 1, the
// risk points of plans that accept every lot, design's exhausted budget, and
// the AOQ of the defectives left, as a user runs them.
#include "cli_harness.h"

namespace {

#ifndef _WIN32

// GTEST_SKIP returns only from the function that contains it, so this helper just answers the
// question and each test body does the skipping. On Windows the tests are compiled out altogether,
// helper included.
bool skip_without_tool() { return TOOL.empty(); }

// Joins the arguments with spaces, without quoting, so the result serves as a label in failure
// messages and not as a command line to paste.
std::string args_text(std::vector<std::string> const& args) {
    std::string s;
    for (auto const& a : args) s += a + " ";
    return s;
}

// Each command that takes a lot takes --second-sample, and names the model.
TEST(SecondSample, EveryCommandThatTakesALotNamesTheModelInWords) {
    if (skip_without_tool()) GTEST_SKIP();
    struct Case {
        std::vector<std::string> args;
        std::string words;  // in the output
    };
    const std::string html = scratch_dir() + "/remaining.html";
    // The plan arguments are in the order c1, r1, c2, n1, n2. The second case leaves the option
    // out and so pins the default, which is the whole-lot model.
    const Case cases[] = {
        {{"oc", "0", "2", "1", "13", "13", "--lot", "100", "--no-svg", "--second-sample", "remaining"},
         "the second sample is drawn from the N - n1 items the first sample left"},
        {{"oc", "0", "2", "1", "13", "13", "--lot", "100", "--no-svg"},
         "the second sample is drawn from the whole lot of N items (as PROBACC2 computes it)"},
        {{"oc", "0", "2", "1", "13", "13", "--lot", "100", "--json", "--second-sample", "remaining"},
         "\"second_sample\": \"remaining\""},
        {{"assess", "0", "2", "1", "13", "13", "--aql", "0.01", "--ltpd", "0.2", "--lot", "100", "--second-sample",
          "remaining"},
         "the second sample is drawn from the N - n1 items the first sample left"},
        {{"assess", "0", "2", "1", "13", "13", "--aql", "0.01", "--ltpd", "0.2", "--lot", "100", "--json",
          "--second-sample", "remaining"},
         "\"second_sample\": \"remaining\""},
        {{"design", "--aql", "0.05", "--ltpd", "0.2", "--lot", "60", "--alpha", "0.1", "--max-c", "3",
          "--second-sample", "remaining"},
         "second sample from the remaining lot"},
        {{"compare", "0,2,1,13,13", "13,0", "--lot", "100", "--no-svg", "--second-sample", "remaining"},
         "the second sample is drawn from the N - n1 items the first sample left"},
        {{"report", "0", "2", "1", "13", "13", "--lot", "100", "--html", html, "--second-sample", "remaining"},
         ""},
    };
    for (Case const& c : cases) {
        const ToolRun r = run_tool(c.args);
        // Exit 5 passes as well as 0 because the wording is under test here, not the outcome of
        // the run. The words must be printed in either case.
        EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 5) << args_text(c.args) << r.err;
        EXPECT_TRUE(contains(r.out, c.words)) << args_text(c.args) << "\n" << r.out;
    }
    // The report's wording is checked in the page it wrote, so this has to follow the loop. The
    // escape is the minus sign U+2212, and an ASCII hyphen in the page would not match.
    EXPECT_TRUE(contains(read_file(html), "items the first sample left, holding D \u2212 x1 defectives")) << read_file(html);
}

// The small lot where the models differ: D = 1 in a lot of 100.
TEST(SecondSample, TheModelsGiveTheirOwnAcceptanceProbabilities) {
    if (skip_without_tool()) GTEST_SKIP();
    // With D = 1 the lot is refused only if both samples contain the one defective. Drawn from the
    // whole lot each time, that has probability 0.13 * 0.13 = 0.0169, leaving 0.9831. Drawn from
    // the remaining lot it cannot happen, since a defective found in the first sample is gone from
    // the second, so acceptance is exactly 1.
    for (auto [model, row] : {std::pair<char const*, char const*>{"whole", "1,0.9831000000000"},
                              {"remaining", "1,1,"}}) {
        const ToolRun r = run_tool({"oc", "0", "2", "1", "13", "13", "--lot", "100", "--max", "1", "--csv",
                                    "--second-sample", model, "--digits", "14"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        // The newline ties the match to the start of a CSV row, so the same digits inside another
        // row do not count.
        EXPECT_TRUE(contains(r.out, std::string("\n") + row)) << model << "\n" << r.out;
    }
}

TEST(SecondSample, RefusesAWordItDoesNotKnowAndTheBinomialModel) {
    if (skip_without_tool()) GTEST_SKIP();
    // The first run has a lot but an unknown word. The other three have no --lot, and there even
    // "whole", the default model, is refused when it is asked for by name.
    const std::vector<std::string> runs[] = {
        {"oc", "0", "2", "1", "13", "13", "--lot", "100", "--second-sample", "first"},
        {"oc", "0", "2", "1", "13", "13", "--second-sample", "remaining"},
        {"assess", "0", "2", "1", "13", "13", "--aql", "0.01", "--ltpd", "0.2", "--second-sample", "remaining"},
        {"compare", "0,2,1,13,13", "--second-sample", "whole"},
    };
    for (auto const& args : runs) {
        const ToolRun r = run_tool(args);
        EXPECT_EQ(r.exit_code, 1) << args_text(args);
        // The message must name the option, otherwise a run that failed with exit 1 for some other
        // reason would pass.
        EXPECT_TRUE(contains(r.err, "--second-sample")) << r.err;
    }
}

// The AOQ of this plan peaks at p = 0.045 and again, lower, at 0.09.
TEST(AnalysisDefects, TheAoqlIsTheHighestOfSeveralPeaks) {
    if (skip_without_tool()) GTEST_SKIP();
    // The second sample is taken only when x1 = 1, and it makes the higher peak. The lower one
    // comes from lots accepted at x1 = 0, where p(1 - p)^10 is greatest at p = 1/11, about 0.09.
    // The expected maximum, 0.0453555, lies between plotted points 0.01 apart, so reading the AOQL
    // off the plotted points would miss it.
    const ToolRun r = run_tool({"oc", "0", "2", "50", "10", "1000", "--rectify", "1000000", "--max", "0.1",
                                "--points", "11", "--no-svg", "--digits", "6"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "AOQL: 0.0385293 at p = 0.0453555")) << r.out;
    // assess is given no --max or --points, and must still arrive at the same peak as oc.
    const ToolRun a = run_tool({"assess", "0", "2", "50", "10", "1000", "--aql", "0.01", "--ltpd", "0.2",
                                "--rectify", "1000000", "--digits", "6"});
    EXPECT_TRUE(contains(a.out, "AOQL: 0.0385293 at p = 0.0453555")) << a.out;
}

// At p = 1 a plan with r1 > n1 takes the second sample for certain.
TEST(AnalysisDefects, MeasuresAtPEqualOneFollowThePlan) {
    if (skip_without_tool()) GTEST_SKIP();
    const ToolRun r = run_tool({"oc", "1", "9", "6", "6", "12", "--max", "1", "--points", "5", "--csv"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // At p = 1 the first sample gives x1 = 6, which lies between c1 = 1 and r1 = 9, so all 6 + 12
    // = 18 items are drawn and the lot is rejected. The closing 7 equals c2 + 1, the number of
    // defectives that first exceeds c2 = 6.
    EXPECT_EQ(lines_of(r.out).back(), "1,0,0,0,1,18,7") << r.out;
}

TEST(AnalysisDefects, APlanThatAcceptsEveryLotHasNoRiskPointsInEitherModel) {
    if (skip_without_tool()) GTEST_SKIP();
    // n1 = 3 is below c1 = 5, so the first sample cannot hold enough defectives to prevent
    // acceptance, whatever the quality. The lot of 13 is just n1 + n2.
    for (std::vector<std::string> args : {std::vector<std::string>{"oc", "5", "8", "9", "3", "10", "--lot", "13", "--no-svg"},
                                          std::vector<std::string>{"oc", "5", "8", "9", "3", "10", "--no-svg"}}) {
        const ToolRun r = run_tool(args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(contains(r.out, "Producer's risk point: no ")) << r.out;
        EXPECT_TRUE(contains(r.out, "Consumer's risk point: no ")) << r.out;
        EXPECT_TRUE(contains(r.out, "the plan accepts every lot with ")) << r.out;
    }
}

// A budget that runs out after plans were found: the best, marked, exit 6.
TEST(AnalysisDefects, DesignPrintsTheBestPlanFoundWhenItsBudgetRunsOut) {
    if (skip_without_tool()) GTEST_SKIP();
    // The budget is counted in calls, not in time, so the search stops at the same place on a slow
    // machine as on a fast one.
    const std::vector<std::string> base = {"design", "--aql", "0.001", "--ltpd", "0.002", "--n2", "free",
                                           "--max-c", "60", "--max-calls", "20000"};
    const ToolRun r = run_tool(base);
    EXPECT_EQ(r.exit_code, 6) << r.err;
    EXPECT_TRUE(contains(r.out, "NOT PROVEN LEAST")) << r.out;
    // This is the best plan at the moment the budget ends, so a change to the search order or to
    // how calls are counted can alter it without the search being wrong.
    EXPECT_TRUE(contains(r.out, "Plan: c1 = 7, r1 = 20, c2 = 19, n1 = 6662, n2 = 6662")) << r.out;
    std::vector<std::string> json = base;
    json.push_back("--json");
    const ToolRun j = run_tool(json);
    EXPECT_EQ(j.exit_code, 6);
    // The match spans a line break and the indent, so it also fixes the order of these two keys
    // and the layout of the JSON.
    EXPECT_TRUE(contains(j.out, "\"found\": true,\n  \"complete\": false")) << j.out;
    EXPECT_TRUE(contains(j.out, "\"note\": \"not proven least")) << j.out;
    // The least-ATI design too.
    const ToolRun ati = run_tool({"design", "--process-average", "0.01", "--ltpd", "0.05", "--lot", "2000",
                                  "--max-calls", "300"});
    EXPECT_EQ(ati.exit_code, 6) << ati.err;
    EXPECT_TRUE(contains(ati.out, "NOT PROVEN LEAST")) << ati.out;
    // Only the presence of a plan line is required here, not its numbers.
    EXPECT_TRUE(contains(ati.out, "\nPlan: ")) << ati.out;
    // None found before the budget ran out: no plan, exit 5.
    const ToolRun none = run_tool({"design", "--aql", "0.001", "--ltpd", "0.002", "--max-c", "60", "--max-calls", "5"});
    // Exit 5 keeps this case apart from exit 6, where a plan is printed but not proven least.
    EXPECT_EQ(none.exit_code, 5);
    EXPECT_TRUE(contains(none.out, "No plan: the search stopped after 5 PROBACC2 calls")) << none.out;
}

// The lot-size model's AOQ of the defectives left, beside the AOQ.
TEST(AnalysisDefects, TheLotSizeModelGivesTheAoqOfTheDefectivesLeft) {
    if (skip_without_tool()) GTEST_SKIP();
    const ToolRun r = run_tool({"oc", "0", "2", "1", "13", "13", "--lot", "100", "--no-svg", "--digits", "6"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // At D = 7 the lot is accepted on the first sample with probability about 0.365 and on the
    // second with about 0.150. The AOQ scales 0.07 by the share not inspected: 0.07 * (0.365 *
    // 0.87 + 0.150 * 0.74), about 0.0300.
    EXPECT_TRUE(contains(r.out, "AOQL: 0.0299854 at D = 7")) << r.out;
    // This figure counts the defectives really left: 7 after x1 = 0, but 6 after x1 = 1, because
    // the one found is removed. That gives 0.365 * 0.07 + 0.150 * 0.06, about 0.0345.
    EXPECT_TRUE(contains(r.out, "AOQL of the defectives left after inspection: 0.0345348 at D = 7")) << r.out;
    const ToolRun j = run_tool({"oc", "0", "2", "1", "13", "13", "--lot", "100", "--json"});
    EXPECT_TRUE(contains(j.out, "\"aoq_left\": ")) << j.out;
    // The expected text stops before the closing delimiter, so further digits may follow without
    // failing the match.
    EXPECT_TRUE(contains(j.out, "\"left\": 0.03453479229738")) << j.out;
}

#endif

}  // namespace
