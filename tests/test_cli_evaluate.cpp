// End-to-end tests of the evaluation form, probacc2 C1 R1 C2 N1 N2 P [N]:
// the values of the worked examples in shortest text, refusals that name the
// argument, the reason and the status, text refused before the module is
// loaded, and a module that cannot be loaded. Reference values come from
// tests/data/cli_reference.txt (exact fractions and 50-digit mpmath, written
// by tools/make_cli_reference.py).
#include "cli_harness.h"

namespace {

TEST_F(Cli, ValuesOfTheWorkedExamplesInShortestText) {
    for (auto const& v : reference().values) {
        SCOPED_TRACE(::testing::PrintToString(v.args));
        const ToolRun r = run_tool(v.args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        ASSERT_FALSE(r.out.empty());
        ASSERT_EQ(r.out.back(), '\n');
        const std::string text = r.out.substr(0, r.out.size() - 1);
        bool ok = false;
        const double value = to_double(text, &ok);
        ASSERT_TRUE(ok) << "not one number: " << r.out;
        expect_close(value, v.expected, 1e-12, "P(accept)");
        EXPECT_EQ(significant_digits(text), fewest_digits(value)) << text << " is not the shortest text";
    }
}

struct Refusal {
    char const* args;
    int exit_code;
    char const* argument;  // "argument 2 (r1)", or "" when none is named
    char const* reason;
    char const* status;
};

TEST_F(Cli, RefusalsNameTheArgumentTheReasonAndTheStatus) {
    static const Refusal cases[] = {
        {"1 2 3 5 5 0.1", 2, "argument 2 (r1)", "the rejection number must be at least c1 + 2", "120836"},
        {"1.5 2.9 3 5 5 0.1", 2, "argument 2 (r1)", "the rejection number must be at least c1 + 2", "120836"},
        {"1 3 1 5 5 0.1", 2, "argument 3 (c2)", "c2 must be greater than c1", "120836"},
        {"0 2 1 0.5 5 0.1", 2, "argument 4 (n1)", "the first sample size must be at least 1", "120836"},
        {"0 2 1 5 0 0.1", 2, "argument 5 (n2)", "the second sample size must be at least 1", "120836"},
        {"0 2 1 5 -0 0.1", 2, "argument 5 (n2)", "the second sample size must be at least 1", "120836"},
        {"0 2 1 5 5 1.0000001", 2, "argument 6 (p)", "p must not exceed 1", "120836"},
        {"0 2 1 5 5 3 9", 2, "argument 7 (N)", "the lot size must be at least n1 + n2 and at least D", "120836"},
        {"0 2 1 5 5 12 11", 2, "argument 7 (N)", "the lot size must be at least n1 + n2 and at least D", "120836"},
        {"0 2 1 -5 5 0.1", 2, "argument 4 (n1)", "must not be negative", "120836"},
        {"-1 2 1 5 5 .", 2, "argument 1 (c1)", "must not be negative", "120836"},
        {". 2 1 5 5 -1", 3, "argument 1 (c1)", "the value is missing", "120833"},
        {"0 2 1 5 5 nan", 3, "argument 6 (p)", "not finite", "120833"},
        {"0 2 -inf 5 5 0.1", 3, "argument 3 (c2)", "not finite", "120833"},
        {"0 2 1 5 5 3 inf", 3, "argument 7 (N)", "not finite", "120833"},
        {"0 2 1 3e9 5 0.1", 3, "", "the evaluation failed", "120833"},
        {"1 4 4 50 100 10 3e9", 3, "", "the evaluation failed", "120833"},
    };
    for (Refusal const& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = run_tool(words(c.args));
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.out, "") << "a refused call prints no value";
        EXPECT_TRUE(contains(r.err, c.reason)) << r.err;
        EXPECT_TRUE(contains(r.err, std::string("status ") + c.status)) << r.err;
        if (*c.argument) {
            EXPECT_TRUE(contains(r.err, c.argument)) << r.err;
        } else {
            EXPECT_FALSE(contains(r.err, "argument ")) << r.err;
        }
        EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
    }
}

TEST_F(Cli, UnreadableTextIsRefusedBeforeTheModuleIsLoaded) {
    // With a module path that cannot load, a usage error shows that the
    // refusal came first.
    struct Case {
        char const* args;
        char const* message;
    };
    static const Case cases[] = {
        {"1x 4 4 50 100 0.02", "argument 1 (c1): '1x' is not a number"},
        {"1 4 4 50 100 0,02", "argument 6 (p): '0,02' is not a number"},
        {"1 4 4 50 100 10 1e999", "argument 7 (N): '1e999' is outside the range of a double"},
        {"1 4 4 50 100", "expected 6 numbers"},
        {"1 4 4 50 100 1 2 3", "expected 6 numbers"},
        {"1 4 4 50 100 0.02 --fast", "unknown option '--fast'"},
        {"frobnicate", "unknown command 'frobnicate'"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.args);
        std::vector<std::string> args = {"--module", "/nonexistent/tirsolek.so"};
        for (auto const& w : words(c.args)) args.push_back(w);
        const ToolRun r = run_tool(args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    }
    const ToolRun none = run_tool({});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_TRUE(contains(none.err, "Usage:"));
}

TEST_F(Cli, AModuleThatCannotBeLoadedIsReported) {
    const ToolRun r = run_tool({"--module", "/nonexistent/tirsolek.so", "0", "2", "1", "5", "5", "0.1"});
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_TRUE(contains(r.err, "cannot load the module /nonexistent/tirsolek.so")) << r.err;
    // The module named explicitly is the one beside the tool.
    const std::string beside = TOOL.substr(0, TOOL.rfind('/')) + "/" + MODULE_FILE;
    const ToolRun named = run_tool({"--module", beside, "0", "2", "1", "5", "5", "0.1"});
    EXPECT_EQ(named.exit_code, 0) << named.err;
    expect_close(to_double(lines_of(named.out).at(0)), reference_value(words("0 2 1 5 5 0.1")), 1e-12, "value");
}

}  // namespace
