// End-to-end tests of what oc, compare and report write whatever the input:
// readable tick labels on a tiny --max, JSON strings in UTF-8 whatever a
// file name holds, and one defective or one plan in the singular.
#include "cli_harness.h"

namespace {

// A tiny --max still gives an axis of readable tick labels, in oc, compare
// and report: numbers in increasing order, never bytes from memory (the
// harness checks each picture's XML, control bytes included).
TEST_F(Cli, ATinyMaxGivesReadableTickLabels) {
    const std::string dir = scratch_dir();
    const std::vector<std::vector<std::string>> runs = {
        {"oc", "1", "4", "4", "50", "100", "--max", "1e-50", "--svg", dir + "/tiny_oc.svg"},
        {"compare", "1,4,4,50,100", "80,2", "--max", "1e-300", "--svg", dir + "/tiny_compare.svg"},
        {"report", "1", "4", "4", "50", "100", "--max", "3e-9", "--html", dir + "/tiny_report.html"},
    };
    for (auto const& args : runs) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ToolRun r = run_tool(args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::string picture = read_file(args.back());
        const std::size_t group = picture.find("class=\"tick-labels\"");
        ASSERT_NE(group, std::string::npos);
        const std::string labels = picture.substr(group, picture.find("</g>", group) - group);
        std::vector<double> xs;
        for (std::size_t at = 0; (at = labels.find("text-anchor=\"middle\">", at)) != std::string::npos;) {
            at += 21;
            const std::string label = labels.substr(at, labels.find('<', at) - at);
            bool ok = false;
            xs.push_back(to_double(label, &ok));
            EXPECT_TRUE(ok) << "tick label '" << label << "'";
        }
        ASSERT_GE(xs.size(), 3u) << labels;
        for (std::size_t k = 1; k < xs.size(); ++k) EXPECT_GT(xs[k], xs[k - 1]) << labels;
    }
}

// JSON is valid UTF-8 whatever a file name holds: a byte outside UTF-8
// becomes U+FFFD. One defective is singular, in the page and in compare.
TEST_F(Cli, JsonStringsAreUtf8AndCountsAgreeInNumber) {
    const std::string svg = scratch_dir() + "/bad\xFF name \xC3\xA9.svg";
    const ToolRun r = run_tool({"oc", "1", "4", "4", "50", "100", "--points", "3", "--json", "--svg", svg});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "bad\xEF\xBF\xBD name \xC3\xA9.svg")) << r.out;
    EXPECT_FALSE(contains(r.out, "\xFF"));

    const std::string page = scratch_dir() + "/singular.html";
    ASSERT_EQ(run_tool({"report", "0,2,1,5,5", "--html", page}).exit_code, 0);
    EXPECT_TRUE(contains(read_file(page), "With exactly 1 defective, draw"));
    EXPECT_FALSE(contains(read_file(page), "1 defectives"));
    const ToolRun one = run_tool(words("compare 1,4,4,50,100 --asn --svg " + scratch_dir() + "/one.svg"));
    ASSERT_EQ(one.exit_code, 0) << one.err;
    EXPECT_TRUE(contains(one.out, "Comparison of 1 plan\n")) << one.out;
    EXPECT_TRUE(contains(read_file(scratch_dir() + "/one.svg"), "curves of 1 plan<"));
}

}  // namespace
