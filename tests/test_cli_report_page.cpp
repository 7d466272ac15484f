// End-to-end tests of the page of probacc2 report: one self-contained file
// that loads nothing, the verdict on the risk points in the page and the
// JSON, the refusals of its options, and the page rendered by a real browser
// with its four plots and the table of values.
#include "cli_harness.h"

namespace {

// The report's own checks, without a browser: self-contained (no script, no
// file or address it would load), and refusals of its options.
TEST_F(Cli, ReportIsOnePageThatLoadsNothing) {
    const std::string page = scratch_dir() + "/plain.html";
    const ToolRun r = run_tool({"report", "1,4,4,50,100", "--rectify", "2000", "--aql", "0.01", "--ltpd", "0.1",
                                "--alpha", "0.01", "--html", page});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string html = read_file(page);
    std::string rest = html;
    // The one address allowed: the SVG namespace, which names and loads nothing.
    for (std::size_t at; (at = rest.find("http://www.w3.org/2000/svg")) != std::string::npos;) rest.erase(at, 26);
    for (char const* loads : {"<script", "<link", "<img", "<iframe", "src=", "@import", "http:", "https:", "url(\""})
        EXPECT_FALSE(contains(rest, loads)) << loads;
    EXPECT_TRUE(contains(html, "<!DOCTYPE html>"));
    EXPECT_TRUE(contains(html, "@page { size: A4"));
    // alpha 0.01 at the AQL is not met (the plan's producer's risk there is
    // 1 - 0.9891725 = 0.0108), the LTPD is.
    EXPECT_TRUE(contains(html, "The plan does not meet the producer's risk point (AQL).")) << r.out;
    EXPECT_TRUE(contains(r.out, "Producer's risk at the AQL not met, consumer's risk at the LTPD met"));
    const ToolRun json = run_tool({"report", "1,4,4,50,100", "--rectify", "2000", "--aql", "0.01", "--ltpd", "0.1",
                                   "--alpha", "0.01", "--html", page, "--json"});
    ASSERT_EQ(json.exit_code, 0) << json.err;
    Json doc;
    std::string error;
    ASSERT_TRUE(JsonReader(json.out).read(doc, &error)) << error;
    EXPECT_FALSE(doc.get("aql")->get("met")->boolean);
    EXPECT_TRUE(doc.get("ltpd")->get("met")->boolean);
    EXPECT_EQ(doc.get("met")->kind, Json::Bool);
    EXPECT_FALSE(doc.get("met")->boolean);
    EXPECT_EQ(doc.get("html")->string, page);

    expect_refusals({
        {"report 1 4 4 50 100", 1, "--html FILE is required"},
        {"report 1 4 4 50 --html x.html", 1, "a plan is C1 R1 C2 N1 N2"},
        {"report 90,2 --html x.html", 1, "report takes a double plan"},
        {"report 1,4,4,50,100 --aql 0.01 --html x.html", 1, "--aql and --ltpd go together"},
        {"report 1,4,4,50,100 --aql 0.1 --ltpd 0.01 --html x.html", 1, "the AQL must lie below the LTPD"},
        {"report 1,4,4,50,100 --alpha 0.1 --html x.html", 1, "--alpha and --beta need --aql and --ltpd"},
        {"report 1,2,3,5,5 --html x.html", 2, "argument 2 (r1) refused"},
        {"report 1,4,4,50,100 --html no/such/dir/x.html", 4, "cannot write"},
    });
    EXPECT_FALSE(file_exists(scratch_dir() + "/x.html"));
}

#ifndef _WIN32
// A report with a lot size, rendered by a real browser: the DOM it builds
// holds the four plots, each with its curve, the AOQL mark and the table of
// values.
TEST_F(Cli, ReportRendersInABrowserWithFourPlotsAndTheTable) {
    const std::string page = scratch_dir() + "/report.html";
    const ToolRun r = run_tool({"report", "1", "4", "4", "50", "100", "--lot", "1000", "--aql", "0.01", "--ltpd",
                                "0.08", "--points", "11", "--html", page});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string dom, why;
    if (!render_in_browser(page, &dom, &why)) GTEST_SKIP() << why;

    for (std::string kind : {"oc", "asn", "aoq", "ati"}) {
        SCOPED_TRACE(kind);
        const std::string plot = element_text(dom, "svg", kind + "-plot");
        ASSERT_FALSE(plot.empty());
        const std::string curve = element_text(plot, "polyline", kind + "-curve");
        const auto points_at = curve.find("points=\"");
        ASSERT_NE(points_at, std::string::npos);
        const std::string points = curve.substr(points_at + 8, curve.find('"', points_at + 8) - points_at - 8);
        EXPECT_GE(parse_points(points).size(), 20u);
        EXPECT_TRUE(contains(plot, kind == "oc" ? "id=\"aql\"" : "id=\"" + kind + "-aql\""));
    }
    EXPECT_TRUE(contains(element_text(dom, "svg", "aoq-plot"), "id=\"aoql\""));
    const std::string table = element_text(dom, "table", "values");
    EXPECT_EQ(count_of(table, "<tr"), 1u + 11u) << "a header and a row a grid point";
    EXPECT_EQ(count_of(table, "</th>"), 9u) << "D, P(accept), P(reject), Pa1, Pa2, P2, ASN, AOQ, ATI";
    EXPECT_TRUE(contains(dom, "The plan meets both risk points."));
}
#endif

}  // namespace
