// End-to-end tests of the probacc2 tool: the built executable is run as a user
// runs it (arguments, standard input, working directory) and its output,
// messages and exit codes are checked. Reference values come from
// tests/data/cli_reference.txt (exact fractions and 50-digit mpmath, written
// by tools/make_cli_reference.py).
#include "cli_harness.h"

namespace {

// ---- One evaluation ---------------------------------------------------------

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

// ---- oc -----------------------------------------------------------------------

// The value after "label" on the line that holds it.
double value_after(std::string const& text, std::string const& label) {
    const auto at = text.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no '" << label << "' in\n" << text;
        return NAN;
    }
    std::istringstream rest(text.substr(at + label.size()));
    std::string w;
    rest >> w;
    return to_double(w);
}

// The table form writes a plot only when asked: a plot already in the
// directory stays as it was, and a directory the tool may not write to still
// gets the table. Its numbers have 6 significant digits unless --digits says
// otherwise; whole counts are written in full.
TEST_F(Cli, OcTableWritesNoPlotUnlessAskedAndReadableDigits) {
    const std::string dir = scratch_dir() + "/kept";
    make_dir(dir);
    std::ofstream(dir + "/oc.svg") << "mine";
    std::ofstream(dir + "/compare.svg") << "mine";
    for (auto const& args : {words("oc"), words("compare 1,4,4,50,100 80,2")}) {
        const ToolRun r = run_tool(args, "", dir);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_FALSE(contains(r.out, "Plot written")) << r.out;
        EXPECT_TRUE(contains(r.out, "0.95")) << r.out;
    }
    EXPECT_EQ(read_file(dir + "/oc.svg"), "mine");
    EXPECT_EQ(read_file(dir + "/compare.svg"), "mine");

    // Every number of the table: at most 6 significant digits.
    const ToolRun r = run_tool({"oc"}, "", dir);
    for (std::string const& w : words(r.out)) {
        bool ok = false;
        to_double(w, &ok);
        if (!ok) continue;
        std::string digits;
        for (char c : w.substr(0, w.find('e'))) if (c >= '0' && c <= '9') digits += c;
        digits.erase(0, digits.find_first_not_of('0'));
        EXPECT_LE(digits.size(), 6u) << w;
    }
    // Whole counts in full in every form; the ASN where P2 = 0 is n1.
    for (char const* form : {"", " --csv", " --json"}) {
        const ToolRun whole = run_tool(words(std::string("oc 0 3 2 100000 100000 --points 3") + form));
        ASSERT_EQ(whole.exit_code, 0) << whole.err;
        EXPECT_FALSE(contains(whole.out, "e+")) << whole.out;
        EXPECT_TRUE(contains(whole.out, "100000")) << whole.out;
    }
    // The report's JSON is round-trip like every other JSON, its page 6 digits.
    const std::string page = scratch_dir() + "/digits.html";
    const ToolRun report = run_tool({"report", "1", "4", "4", "50", "100", "--json", "--html", page});
    ASSERT_EQ(report.exit_code, 0) << report.err;
    EXPECT_TRUE(contains(report.out, "\"p\": 0.015328316073")) << report.out;
    EXPECT_TRUE(contains(read_file(page), "0.0153283")) << "the page's 6 digits";
    const ToolRun asn = run_tool(words("compare 0,3,2,100000,100000 --asn --points 3"));
    EXPECT_FALSE(contains(asn.out, "e+")) << asn.out;
    // The single evaluation prints the value in full.
    const ToolRun one = run_tool(words("1 4 4 50 100 0.02"));
    EXPECT_GT(one.out.size(), 12u) << one.out;
    expect_close(to_double(one.out), reference_value(words("1 4 4 50 100 0.02")), 1e-14, "the single evaluation");
}

TEST_F(Cli, OcWithoutAPlanPrintsTheExamplePlanAndWritesThePlotAsked) {
    const std::string dir = scratch_dir() + "/fresh";
    make_dir(dir);
    const ToolRun r = run_tool(words("oc --digits 17 --svg oc.svg"), "", dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> plan = words("1 4 4 50 100");
    expect_close(value_after(r.out, "P(accept) = 0.95 at p ="), reference_risk("binomial", plan, 0.95), 1e-11,
                 "producer's risk point");
    expect_close(value_after(r.out, "P(accept) = 0.10 at p ="), reference_risk("binomial", plan, 0.1), 1e-11,
                 "consumer's risk point");

    // The table: a header, then 21 rows of p, P(accept) and the other measures, p rising from 0,
    // P(accept) falling from 1; p = 0.02 is a worked example.
    std::vector<std::pair<double, double>> rows;
    bool in_table = false;
    for (auto const& line : lines_of(r.out)) {
        const auto w = words(line);
        if (w.size() == 6 && w[0] == "p" && w[1] == "P(accept)") { in_table = true; continue; }
        if (in_table && w.size() != 6) break;
        if (in_table) rows.emplace_back(to_double(w[0]), to_double(w[1]));
    }
    ASSERT_EQ(rows.size(), 21u) << r.out;
    EXPECT_EQ(rows.front(), std::make_pair(0.0, 1.0));
    for (std::size_t k = 1; k < rows.size(); ++k) {
        EXPECT_GT(rows[k].first, rows[k - 1].first);
        EXPECT_LE(rows[k].second, rows[k - 1].second);
    }
    bool found = false;
    for (auto const& [p, pa] : rows)
        if (p == 0.02) found = true, expect_close(pa, reference_value(words("1 4 4 50 100 0.02")), 1e-12, "row p = 0.02");
    EXPECT_TRUE(found) << "p = 0.02 in the table";

    EXPECT_TRUE(contains(r.out, "oc.svg"));
    expect_oc_svg(dir + "/oc.svg", "p");
}

TEST_F(Cli, OcJsonIsWellFormedAndCarriesTheCurveAndTheRiskPoints) {
    struct Case {
        std::vector<std::string> args;
        std::string quality;
        std::string model;
        std::vector<std::string> plan;
    };
    const Case cases[] = {
        {{"oc", "--json"}, "p", "binomial", words("1 4 4 50 100")},
        {{"oc", "1", "4", "4", "50", "100", "--lot", "1000", "--json"}, "D", "lot", words("1 4 4 50 100 1000")},
        {{"oc", "0", "2", "1", "5", "5", "--lot", "10", "--json"}, "D", "lot", words("0 2 1 5 5 10")},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ToolRun r = run_tool(c.args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        Json doc;
        std::string error;
        ASSERT_TRUE(JsonReader(r.out).read(doc, &error)) << error << "\n" << r.out;
        ASSERT_EQ(doc.kind, Json::Object);
        ASSERT_TRUE(doc.get("plan") && doc.get("curve") && doc.get("risk_points"));
        EXPECT_EQ(doc.get("plan")->get("n2")->number, to_double(c.plan[4]));
        EXPECT_EQ(doc.get("quality")->string, c.quality);
        EXPECT_EQ(doc.get("svg")->kind, Json::Null) << "no plot unless asked";

        Json const& curve = *doc.get("curve");
        ASSERT_GE(curve.items.size(), 3u);
        double previous_x = -1, previous_pa = 2;
        for (Json const& point : curve.items) {
            ASSERT_TRUE(point.get(c.quality) && point.get("pa"));
            EXPECT_GT(point.get(c.quality)->number, previous_x);
            EXPECT_LE(point.get("pa")->number, previous_pa);
            previous_x = point.get(c.quality)->number;
            previous_pa = point.get("pa")->number;
        }
        EXPECT_EQ(curve.items.front().get("pa")->number, 1.0);

        Json const& risks = *doc.get("risk_points");
        ASSERT_EQ(risks.items.size(), 2u);
        for (Json const& risk : risks.items) {
            const double target = risk.get("target")->number;
            const double x = risk.get(c.quality)->number;
            if (c.model == "binomial") {
                expect_close(x, reference_risk(c.model, c.plan, target), 1e-11, "risk point");
            } else {
                EXPECT_EQ(x, reference_risk(c.model, c.plan, target)) << "target " << target;
            }
        }
    }
}

TEST_F(Cli, OcCsvIsOneHeaderAndARowPerGridPoint) {
    const ToolRun r = run_tool({"oc", "1", "4", "4", "50", "100", "--csv", "--points", "11", "--max", "0.05"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 12u) << r.out;
    EXPECT_EQ(lines[0], "p,pa,pa1,pa2,p2,asn,asn_curtailed");
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const auto f = csv_fields(lines[k]);
        ASSERT_EQ(f.size(), 7u) << lines[k];
        bool ok_x = false, ok_pa = false;
        const double p = to_double(f[0], &ok_x), pa = to_double(f[1], &ok_pa);
        EXPECT_TRUE(ok_x && ok_pa) << lines[k];
        // The grid: p = (k - 1) * 0.005, written as its short decimal.
        EXPECT_EQ(p, (k - 1) * 5 / 1000.0) << lines[k];
        EXPECT_TRUE(pa >= 0 && pa <= 1);
        if (f[0] == "0.02") expect_close(pa, reference_value(words("1 4 4 50 100 0.02")), 1e-12, "p = 0.02");
    }
    EXPECT_FALSE(file_exists(scratch_dir() + "/oc.svg")) << "--csv writes no plot unless asked";
}

// With a lot size for rectifying inspection the rows gain AOQ and ATI and the
// table the AOQL; Pa1 + Pa2 is P(accept) to the bit in every row. The AOQL
// of 1,4,4,50,100 for lots of 1000 is 0.0192053677818556 at p = 0.030944
// (tests/data/measures_reference.txt).
TEST_F(Cli, OcWithRectifyingInspectionAddsAoqAtiAndTheAoql) {
    const ToolRun r = run_tool(words("oc 1 4 4 50 100 --rectify 1000 --csv --points 5"));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 6u) << r.out;
    EXPECT_EQ(lines[0], "p,pa,pa1,pa2,p2,asn,asn_curtailed,aoq,ati");
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const auto f = csv_fields(lines[k]);
        ASSERT_EQ(f.size(), 9u) << lines[k];
        EXPECT_EQ(to_double(f[2]) + to_double(f[3]), to_double(f[1])) << lines[k];
    }
    const ToolRun table = run_tool(words("oc 1 4 4 50 100 --rectify 1000 --digits 17"));
    ASSERT_EQ(table.exit_code, 0) << table.err;
    expect_close(value_after(table.out, "AOQL:"), 0.01920536778185561, 1e-12, "AOQL");

    static const std::pair<char const*, char const*> refused[] = {
        {"oc 1 4 4 50 100 --lot 1000 --rectify 5000", "--lot and --rectify exclude each other"},
        {"oc 1 4 4 50 100 --rectify 1e3", "--rectify takes a whole number from 2 to 2147483647 (here '1e3')"},
    };
    for (auto const& [args, message] : refused) {
        const ToolRun bad = run_tool(words(args));
        EXPECT_EQ(bad.exit_code, 1) << args;
        EXPECT_TRUE(contains(bad.err, message)) << args << ": " << bad.err;
        EXPECT_EQ(bad.out, "");
    }
}

TEST_F(Cli, OcLotSizePlotAndRefusals) {
    const std::string svg = scratch_dir() + "/lot.svg";
    const ToolRun r = run_tool({"oc", "1", "4", "4", "50", "100", "--lot", "1000", "--svg", svg});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(value_after(r.out, "P(accept) >= 0.95 up to D ="), 15);
    EXPECT_EQ(value_after(r.out, "P(accept) <= 0.10 from D ="), 75);
    expect_oc_svg(svg, "D");

    expect_refusals({
        {"oc 1 2 3 5 5", 2, "argument 2 (r1) refused: the rejection number must be at least c1 + 2"},
        {"oc 1 4 4 50 100 --lot 100", 2, "--lot N refused: the lot size must be at least n1 + n2"},
        {"oc 1 4 4 50 . --no-svg", 3, "argument 5 (n2) refused: the value is missing"},
        {"oc 1 4 4 50", 1, "a plan is 5 numbers"},
        {"oc --csv --json", 1, "exclude each other"},
        {"oc --points 1", 1, "--points"},
        {"oc --max 2", 1, "--max"},
    });
}

// Each curve of --curve: drawn, the risk points on it, and on the AOQ curve
// the AOQL marked at the curve's peak (the smallest y on the canvas).
TEST_F(Cli, OcCurveDrawsEveryMeasureWithItsMarks) {
    struct Case {
        char const* args;
        char const* kind;
        char const* title;
    };
    static const Case cases[] = {
        {"oc 1 4 4 50 100 --curve asn", "asn", "ASN curve of the plan c1 = 1, r1 = 4"},
        {"oc 1 4 4 50 100 --lot 1000 --curve asn", "asn", "average sample number"},
        {"oc 1 4 4 50 100 --lot 1000 --curve aoq", "aoq", "AOQL, the largest AOQ"},
        {"oc 2 6 6 80 160 --lot 2000 --curve ati", "ati", "average total inspection"},
        {"oc 2 6 6 80 160 --lot 2000 --curve oc", "oc", "OC curve of the plan c1 = 2"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string path = scratch_dir() + "/curve-" + c.kind + ".svg";
        auto args = words(c.args);
        args.insert(args.end(), {"--svg", path});
        const ToolRun r = run_tool(args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const auto elements = svg_elements(path);
        const std::string kind = c.kind;
        const auto curve = polyline_of(elements, kind + "-curve");
        ASSERT_GE(curve.size(), 20u);
        const std::string prefix = kind == "oc" ? "" : kind + "-";
        marks_on(elements, curve, {prefix + "risk-point-95", prefix + "risk-point-10"});
        EXPECT_TRUE(contains(read_file(path), c.title));
        if (kind == "asn") {
            // Curtailed inspection never inspects more: on the canvas its
            // curve lies on or below the full one (larger y), point by point.
            const auto curtailed = polyline_of(elements, "asn-curtailed-curve");
            ASSERT_EQ(curtailed.size(), curve.size());
            for (std::size_t k = 0; k < curve.size(); ++k) {
                EXPECT_EQ(curtailed[k].first, curve[k].first);
                EXPECT_GE(curtailed[k].second, curve[k].second - 0.01) << "point " << k;
            }
        }
        if (kind == "aoq") {
            const auto peak = marks_on(elements, curve, {"aoql"});
            double top = INFINITY;
            for (auto const& p : curve) top = std::min(top, p.second);
            ASSERT_EQ(peak.size(), 1u);
            EXPECT_NEAR(peak[0].second, top, 0.5) << "the AOQL is the top of the curve";
        }
    }
    for (char const* bad : {"oc --curve aoq", "oc --curve ati --no-svg", "oc --curve pa"}) {
        const ToolRun r = run_tool(words(bad));
        EXPECT_EQ(r.exit_code, 1) << bad;
        EXPECT_TRUE(contains(r.err, "--curve")) << r.err;
    }
}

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

TEST_F(Cli, OcGridStaysWithinMax) {
    struct Case {
        char const* args;
        double max;
    };
    static const Case cases[] = {
        {"oc 1 4 4 50 100 --lot 1000 --max 7 --csv", 7},
        {"oc 1 4 4 50 100 --lot 1000 --max 1 --csv", 1},
        {"oc 1 4 4 50 100 --lot 1000 --max 333 --points 7 --csv", 333},
        {"oc 1 4 4 50 100 --max 0.0333 --points 7 --csv", 0.0333},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = run_tool(words(c.args));
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const auto lines = lines_of(r.out);
        ASSERT_GE(lines.size(), 3u);
        for (std::size_t k = 1; k < lines.size(); ++k) EXPECT_LE(to_double(csv_fields(lines[k])[0]), c.max) << lines[k];
    }
    // Below one defective there is no grid of whole D.
    const ToolRun r = run_tool(words("oc 1 4 4 50 100 --lot 1000 --max 0.5 --csv"));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(contains(r.err, "--max")) << r.err;
}

TEST_F(Cli, OcSaysSoWhenARiskPointIsNotOnTheCurve) {
    // c1 = n1: every lot with p < 1 is accepted, and P(accept) drops to 0
    // only at p = 1; beside it an ordinary plan, whose points exist.
    struct Case {
        char const* plan;
        char const* producer;
        char const* consumer;
    };
    static const Case cases[] = {
        {"5 7 6 5 5", "no p with P(accept) = 0.95: the plan accepts every lot with p < 1",
         "no p with P(accept) = 0.10: the plan accepts every lot with p < 1"},
        {"1 4 4 50 100", "P(accept) = 0.95 at p = ", "P(accept) = 0.10 at p = "},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.plan);
        const ToolRun table = run_tool(words(std::string("oc ") + c.plan + " --no-svg"));
        ASSERT_EQ(table.exit_code, 0) << table.err;
        EXPECT_TRUE(contains(table.out, std::string("Producer's risk point: ") + c.producer)) << table.out;
        EXPECT_TRUE(contains(table.out, std::string("Consumer's risk point: ") + c.consumer)) << table.out;

        const ToolRun json = run_tool(words(std::string("oc ") + c.plan + " --json"));
        Json doc;
        std::string error;
        ASSERT_TRUE(JsonReader(json.out).read(doc, &error)) << error << json.out;
        for (Json const& risk : doc.get("risk_points")->items) {
            const bool absent = risk.get("note") != nullptr;
            EXPECT_EQ(absent, contains(c.producer, "no p")) << json.out;
            EXPECT_EQ(risk.get("p")->kind, absent ? Json::Null : Json::Number);
        }
    }
}

// ---- batch ----------------------------------------------------------------------

// ---- compare and report ----------------------------------------------------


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

TEST_F(Cli, BatchKeepsInputOrderAndReportsBadRowsInTheirOwnLines) {
    // Rows of every kind, repeated so that many threads share the work.
    struct Row {
        std::string text;
        std::string status;   // expected status column
        std::string message;  // part of the expected message
    };
    std::vector<Row> kinds;
    for (auto const& v : reference().values) {
        std::string text;
        for (auto const& a : v.args) text += (text.empty() ? "" : ",") + a;
        kinds.push_back({text, "0", ""});
    }
    kinds.push_back({"1,2,3,5,5,0.1", "120836", "argument 2 (r1) refused: the rejection number must be at least c1 + 2"});
    kinds.push_back({"0,2,1,5,5,12,11", "120836", "argument 7 (N) refused"});
    kinds.push_back({"0,2,1,5,5,,10", "120833", "argument 6 (D) refused: the value is missing"});
    kinds.push_back({"0,2,1,5,5,nan", "120833", "argument 6 (p) refused: the value is not finite"});
    kinds.push_back({"0,2,1,3e9,5,0.1", "120833", "the evaluation failed"});
    kinds.push_back({"0,2,x,5,5,0.1", "", "argument 3 (c2): 'x' is not a number"});
    kinds.push_back({"0,2,1,5,5", "", "expected 6 numbers"});

    std::string input = "c1,r1,c2,n1,n2,p\n";
    std::vector<std::pair<int, std::size_t>> expected;  // input line, kind
    int line = 1;
    for (int repeat = 0; repeat < 40; ++repeat)
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            if ((repeat + k) % 7 == 0) input += "\n", ++line;            // blank lines are skipped
            if ((repeat + k) % 11 == 0) input += "# note\n", ++line;     // and comments
            input += kinds[k].text + ((repeat + k) % 3 == 0 ? "\r\n" : "\n");
            expected.emplace_back(++line, k);
        }

    const ToolRun one = run_tool({"batch", "--threads", "1"}, input);
    // The first data row is a worked example and the first refused row an
    // invalid argument: exit code 2.
    EXPECT_EQ(one.exit_code, 2) << one.err;
    EXPECT_EQ(one.err, "");
    for (char const* threads : {"3", "8", "32"}) {
        const ToolRun many = run_tool({"batch", "--threads", threads}, input);
        EXPECT_EQ(many.exit_code, one.exit_code);
        EXPECT_EQ(many.out, one.out) << "threads " << threads;
    }

    const auto out = lines_of(one.out);
    ASSERT_EQ(out.size(), expected.size() + 1);
    EXPECT_EQ(out[0], "line,c1,r1,c2,n1,n2,p_or_D,N,result,status,message");
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto f = csv_fields(out[i + 1]);
        ASSERT_EQ(f.size(), 11u) << out[i + 1];
        Row const& kind = kinds[expected[i].second];
        SCOPED_TRACE(kind.text);
        EXPECT_EQ(f[0], std::to_string(expected[i].first));
        EXPECT_EQ(f[9], kind.status);
        if (kind.status == "0") {
            std::vector<std::string> args = csv_fields(kind.text);
            for (std::size_t a = 0; a < args.size(); ++a) EXPECT_EQ(f[1 + a], args[a]);
            expect_close(to_double(f[8]), reference_value(args), 1e-12, "result");
            EXPECT_EQ(f[10], "");
        } else {
            EXPECT_EQ(f[8], "") << "a refused row has no result";
            EXPECT_TRUE(contains(f[10], kind.message)) << f[10];
        }
    }
}

TEST_F(Cli, BatchReadsAFileAsItReadsStandardInput) {
    const std::string path = scratch_dir() + "/plans.csv";
    const std::string input = "0,2,1,5,5,0.1\n1,4,4,50,100,10,1000\n";
    std::ofstream(path) << input;
    const ToolRun from_file = run_tool({"batch", path});
    const ToolRun from_stdin = run_tool({"batch", "-"}, input);
    EXPECT_EQ(from_file.exit_code, 0) << from_file.err;
    EXPECT_EQ(from_file.out, from_stdin.out);
    EXPECT_EQ(lines_of(from_file.out).size(), 3u) << "no header in the input, none skipped";

    const ToolRun missing = run_tool({"batch", scratch_dir() + "/no-such.csv"});
    EXPECT_EQ(missing.exit_code, 4);
    const ToolRun bad_threads = run_tool({"batch", "--threads", "0"}, input);
    EXPECT_EQ(bad_threads.exit_code, 1);
    EXPECT_TRUE(contains(bad_threads.err, "--threads"));
}

// ---- Hostile use ------------------------------------------------------------

// Each case: the command, its standard input, where standard output goes
// ("" for a file), the exit code and a fragment of the message on standard
// error ("" for none at all); for the Windows build under wine, another
// fragment where its C library words the reason differently, or SKIP where
// Windows cannot pass the case's words (a command line in the ANSI code
// page has no byte-order mark).
inline constexpr char const SKIP[] = "(skip)";
struct HostileCase {
    std::string args;
    std::string input;
    std::string stdout_to;
    int exit_code;
    std::string message;
    char const* windows_message = nullptr;
};

// Many rows, so that the output outgrows a pipe's buffer.
std::string many_rows(int n) {
    std::string rows;
    for (int i = 0; i < n; ++i) rows += "1,4,4,50,100,0.02\n";
    return rows;
}

TEST_F(Cli, HostileUseEndsWithTheDocumentedExitCodeAndAReason) {
    const std::string dir = scratch_dir() + "/a-directory";
    make_dir(dir);
    const std::string full = "/dev/full";
    const std::string no_space = "cannot write to standard output: No space left on device";
    const std::vector<HostileCase> cases = {
        // Output that cannot be written: every command, exit 4 and the reason.
        {"1 4 4 50 100 0.02", "", full, 4, no_space},
        {"evaluate 1 4 4 50 100 10 1000", "", full, 4, no_space},
        {"oc --no-svg", "", full, 4, no_space},
        {"oc --csv", "", full, 4, no_space},
        {"oc --json", "", full, 4, no_space},
        {"info", "", full, 4, no_space},
        {"--version", "", full, 4, no_space},
        {"--help", "", full, 4, no_space},
        {"assess 2 5 4 108 108 --aql 0.01 --ltpd 0.05", "", full, 4, no_space},
        {"design --aql 0.01 --ltpd 0.05", "", full, 4, no_space},
        {"compare 1,4,4,50,100 90,2", "", full, 4, no_space},
        {"report 1 4 4 50 100 --html " + scratch_dir() + "/full.html", "", full, 4, no_space},
        {"batch", "1,4,4,50,100,0.02\n", full, 4, no_space},
        {"batch --threads 4", many_rows(20000), full, 4, no_space},
        // A reader that has gone ends the run with the reason.
        {"batch", many_rows(20000), CLOSED_PIPE, 4, "cannot write to standard output: Broken pipe",
         "cannot write to standard output: "},
        {"batch --threads 3", many_rows(20000), CLOSED_PIPE, 4, "cannot write to standard output: Broken pipe",
         "cannot write to standard output: "},
        // A closed standard output.
        {"1 4 4 50 100 0.02", "", CLOSED_OUTPUT, 4, "cannot write to standard output: Bad file descriptor", SKIP},
        {"batch", many_rows(10), CLOSED_OUTPUT, 4, "cannot write to standard output: Bad file descriptor", SKIP},
        // Input that is not a file of rows.
        {"batch " + dir, "", "", 4, "cannot read " + dir + ": "},
        {"batch " + dir + "/none.csv", "", "", 4, "cannot read " + dir + "/none.csv: No such file or directory"},
        // A plot that cannot be written names the file and the reason.
        {"oc --svg /nonexistent/oc.svg", "", "", 4, "cannot write /nonexistent/oc.svg: No such file or directory"},
        // Words that start with a dash and a digit or a point are numbers.
        {"1 4 4 50 100 -1e309", "", "", 1, "argument 6 (p): '-1e309' is outside the range of a double"},
        {"1 4 4 50 100 -0x1", "", "", 1, "argument 6 (p): '-0x1' is not a number"},
        {"1 4 4 50 100 -.5", "", "", 2, "argument 6 (p) refused: the value must not be negative"},
        {"oc 1 4 4 50 100 --max -1e-400", "", "", 1, "--max takes a p above 0 and at most 1"},
        // Underflow gives the nearest double: 0, or the smallest subnormal.
        {"1 4 4 50 100 1e-400", "", "", 0, ""},
        {"1 4 4 50 100 -1e-400", "", "", 0, ""},
        {"1 4 4 50 100 2e-324", "", "", 0, ""},
        // Invisible characters in a quoted word are shown.
        {"1 4 4 50 100 \xEF\xBB\xBF" "0.02", "", "", 1, "argument 6 (p): '\\u{FEFF}0.02' is not a number", SKIP},
        {"1 4 4 50 100 0.02\x01", "", "", 1, "'0.02\\x01' is not a number"},
        // The command word of the evaluation form, and --digits.
        {"evaluate 1 4 4 50 100 0.02 --digits 3", "", "", 0, ""},
        {"1 4 4 50 100 0.02 --digits 18", "", "", 1, "--digits takes a whole number from 1 to 17"},
        // The grid of whole D cannot end below one defective.
        {"oc 1 4 4 50 100 --lot 1000 --max 0.5 --csv", "", "", 1, "--max"},
        // Headers that cannot be read by name; options of batch.
        {"batch", "N,c1,r1,c2,n1,n2,p\n", "", 1, "names both p (binomial model) and D or N"},
        {"batch", "id,c1,r1,c2,n1,p\n", "", 1, "the header has no column n2"},
        {"batch", "C1,c1,r1,c2,n1,n2,p\n", "", 1, "the header names column 'c1' twice"},
        {"batch --delimiter x", "", "", 1, "--delimiter"},
        {"--module /nonexistent/tirsolek.so --version", "", "", 4, "cannot load the module /nonexistent/tirsolek.so"},
    };
    for (HostileCase const& c : cases) {
        SCOPED_TRACE(c.args + " > " + (c.stdout_to.empty() ? "file" : c.stdout_to) + " < " + c.input.substr(0, 40));
        const std::string message = WINDOWS_TOOL && c.windows_message ? c.windows_message : c.message;
        if (message == SKIP) continue;
        const ToolRun r = run_tool(words(c.args), c.input, "", c.stdout_to);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        if (!message.empty()) {
            EXPECT_TRUE(contains(r.err, message)) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST_F(Cli, AFailedPlotLeavesNoFileBehind) {
    // A directory where the plot's name should go: the rename fails, the
    // directory and nothing beside it remain.
    const std::string dir = scratch_dir() + "/plots";
    make_dir(dir);
    make_dir(dir + "/taken.svg");
    const ToolRun r = run_tool({"oc", "--svg", dir + "/taken.svg"});
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_TRUE(contains(r.err, "cannot write " + dir + "/taken.svg: ")) << r.err;
    std::vector<std::string> names;
    for (auto const& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"taken.svg"}) << "no temporary left over";
}

TEST_F(Cli, BatchGivesOneOutputRowForEveryInputRowOfEveryKind) {
    // Every kind of row, good and bad, with blank lines and comments (not
    // rows) between them; the first line starts with a byte-order mark.
    const std::string long_row = "1,4,4,50,100," + std::string(70000, '7');
    const std::vector<std::string> rows = {
        "\xEF\xBB\xBF" "0,2,1,5,5,0.1",                // the mark before a first row that is no header
        "1,4,4,50,100,10,1000",      // lot-size
        "1,2,3,5,5,0.1",             // invalid argument
        "0,2,1,5,5,,10",             // missing value
        "0,2,1,5,5,nan",             // not finite
        "0,2,1,3e9,5,0.1",           // beyond the model
        "0,2,x,5,5,0.1",             // not a number
        "0,2,1,5,5",                 // too few
        "0,2,1,5,5,0.1,10,11",       // too many
        "0,2,1,5,5,0.1,",            // a trailing delimiter
        "0,2,\"1\"x,5,5,0.1",          // text after a closing quote: kept as written
        long_row,                    // over the row limit
        "=HYPERLINK(\"x\"),2,1,5,5,0.1",  // a formula
        "\"0\",\"2\",\"1\",\"5\",\"5\",\"0.1\"",  // quoted numbers
        " 0 , 2 , 1 , 5 , 5 , 0.1 \r",            // blanks and a carriage return
        "-1,2,1,5,5,-1e-400",        // negative, and an underflow
        "",                          // an empty last field of a file without a final line break
    };
    std::string input;
    int count_in = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (k % 3 == 1) input += "\n  \n# a comment\n";
        input += rows[k];
        if (!rows[k].empty()) ++count_in;
        if (k + 1 < rows.size()) input += "\n";
    }
    // Repeated, so that the rows fill many blocks on many threads.
    std::string repeated;
    for (int i = 0; i < 300; ++i) repeated += (i == 0 ? input : input.substr(3)) + "\n";
    const int expected_rows = 300 * count_in;

    const ToolRun one = run_tool({"batch"}, repeated);
    EXPECT_EQ(one.err, "");
    EXPECT_EQ(one.exit_code, 2) << "the first failing row is an invalid argument";
    const auto out = lines_of(one.out);
    ASSERT_EQ(static_cast<int>(out.size()), expected_rows + 1) << "one line per row, and the header";
    long long previous_line = 0;
    for (std::size_t i = 1; i < out.size(); ++i) {
        const auto f = csv_fields(out[i]);
        ASSERT_EQ(f.size(), 11u) << out[i].substr(0, 200);
        const long long line = std::stoll(f[0]);
        EXPECT_GT(line, previous_line);
        previous_line = line;
        EXPECT_TRUE(f[8].empty() != f[10].empty()) << "a result or a message: " << out[i].substr(0, 200);
    }
    // The first row was read as a row, not as a header nor as "'1' is not a number".
    EXPECT_EQ(csv_fields(out[1])[1], "0");
    expect_close(to_double(csv_fields(out[1])[8]), reference_value(words("0 2 1 5 5 0.1")), 1e-12, "first row");
    // Each kind's line says what it is.
    const std::vector<std::pair<std::size_t, std::string>> messages = {
        {8, "found 8"},
        {9, "the row ends with a delimiter, which makes its last field (argument 7, N) empty"},
        {10, "argument 3 (c2): '\"1\"x' is not a number"},
        {11, "the row is 70013 bytes long, over the limit of 65536; it was not read"},
        {12, "argument 1 (c1): '=HYPERLINK(\"x\")' is not a number"},
        {15, "argument 1 (c1) refused: the value must not be negative"},
    };
    for (auto const& [k, message] : messages)
        EXPECT_TRUE(contains(csv_fields(out[1 + k]).back(), message)) << out[1 + k].substr(0, 300);
    EXPECT_EQ(csv_fields(out[13])[1], "'=HYPERLINK(\"x\")") << "a formula is never echoed as it came";
    EXPECT_LT(out[12].size(), 400u) << "the long row is not echoed";
    for (std::size_t k : {13, 14}) {
        expect_close(to_double(csv_fields(out[1 + k])[8]), reference_value(words("0 2 1 5 5 0.1")), 1e-12, "quoted, blanks");
    }

    for (char const* threads : {"2", "8", "33"}) {
        const ToolRun many = run_tool({"batch", "--threads", threads}, repeated);
        EXPECT_EQ(many.exit_code, one.exit_code);
        EXPECT_TRUE(many.out == one.out) << "threads " << threads;
    }
}

TEST_F(Cli, BatchReadsCsvAsPeopleWriteIt) {
    // Each case: options, input, the expected output header, and per row
    // the expected echo (the fields between line and result) and either the
    // reference plan of its result or a fragment of its message.
    struct Expected {
        std::vector<std::string> echo;
        std::string plan;     // reference arguments, "" when refused
        std::string message;  // fragment, when refused
    };
    struct Case {
        std::string name;
        std::vector<std::string> options;
        std::string input;
        std::string header;
        char delimiter;
        std::vector<Expected> rows;
    };
    const std::vector<Case> cases = {
        {"a header by name, in another order, with columns passed through",
         {},
         "\xEF\xBB\xBF" " ID , Product,n2,N1,c1,R1,C2,p\n7,\"bolts, M6\",100,50,1,4,4,0.02\nx,@SUM(A1),5,5,1,2,3,0.1\n",
         "line,ID,Product,n2,N1,c1,R1,C2,p,result,status,message",
         ',',
         {{{"7", "\"bolts, M6\"", "100", "50", "1", "4", "4", "0.02"}, "1 4 4 50 100 0.02", ""},
          {{"x", "'@SUM(A1)", "5", "5", "1", "2", "3", "0.1"}, "", "argument 2 (r1) refused"}}},
        {"a lot-size header by name",
         {},
         "N,D,c1,r1,c2,n1,n2,lot\n10,3,0,2,1,5,5,A\n10,3,0,2,1,5\n",
         "line,N,D,c1,r1,c2,n1,n2,lot,result,status,message",
         ',',
         {{{"10", "3", "0", "2", "1", "5", "5", "A"}, "0 2 1 5 5 3 10", ""},
          {{"", "", "", "", "", "", "", ""}, "", "expected 8 fields as in the header, found 6"}}},
        {"semicolons, as a European spreadsheet writes them",
         {"--delimiter", ";"},
         "c1;r1;c2;n1;n2;p\n0;2;1;5;5;0.1\n1;4;4;50;100;0,02\n0;2;1;5;5;0.1;\n",
         "line;c1;r1;c2;n1;n2;p_or_D;N;result;status;message",
         ';',
         {{{"0", "2", "1", "5", "5", "0.1", ""}, "0 2 1 5 5 0.1", ""},
          {{"1", "4", "4", "50", "100", "0,02", ""}, "", "argument 6 (p): '0,02' is not a number"},
          {{"0", "2", "1", "5", "5", "0.1", ""}, "", "the row ends with a delimiter"}}},
        {"tabs",
         {"--delimiter", "tab"},
         "1\t4\t4\t50\t100\t10\t1000\n",
         "line\tc1\tr1\tc2\tn1\tn2\tp_or_D\tN\tresult\tstatus\tmessage",
         '\t',
         {{{"1", "4", "4", "50", "100", "10", "1000"}, "1 4 4 50 100 10 1000", ""}}},
        {"with --header, a header of other names is skipped",
         {"--header"},
         "plan,accept,reject,first,second,quality\n0,2,1,5,5,0.1\n",
         "line,c1,r1,c2,n1,n2,p_or_D,N,result,status,message",
         ',',
         {{{"0", "2", "1", "5", "5", "0.1", ""}, "0 2 1 5 5 0.1", ""}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"batch"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun r = run_tool(args, c.input);
        EXPECT_EQ(r.err, "");
        const auto out = lines_of(r.out);
        ASSERT_EQ(out.size(), c.rows.size() + 1) << r.out;
        EXPECT_EQ(out[0], c.header);
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            Expected const& e = c.rows[i];
            // A quoted field keeps its quotes in the raw line; compare on the line's fields.
            const auto f = csv_fields(out[i + 1], c.delimiter);
            ASSERT_EQ(f.size(), e.echo.size() + 4) << out[i + 1];
            for (std::size_t k = 0; k < e.echo.size(); ++k) {
                std::string want = e.echo[k];
                if (want.size() > 1 && want.front() == '"') want = want.substr(1, want.size() - 2);
                EXPECT_EQ(f[1 + k], want) << out[i + 1];
            }
            if (!e.plan.empty()) {
                expect_close(to_double(f[e.echo.size() + 1]), reference_value(words(e.plan)), 1e-12, out[i + 1]);
            } else {
                EXPECT_TRUE(contains(f.back(), e.message)) << out[i + 1];
            }
        }
    }
}

TEST_F(Cli, BatchReadsAPlainDecimalAsTheSameDoubleAsAnyOtherSpelling) {
    // The common row is read in one pass; the same numbers in scientific
    // form (read by the general path) must give the same doubles, so the
    // same results to the last digit.
    struct Pair {
        char const* plain;
        char const* other;
    };
    static const Pair pairs[] = {
        {"1,4,4,50,100,0.02", "1e0,4e0,\"4\",5e1,1e2,2e-2"},
        {"0,2,1,5,5,0.1", "0e0, 2 ,1,5,5,1e-1"},
        {"0,2,1,5,5,0.3", "0,2,1,5,5,3e-1"},
        {"2,6,6,80,160,0.0472", "2,6,6,80,160,4.72e-2"},
        {"2,6,6,80,160,0.123456789012345", "2,6,6,80,160,1.23456789012345e-1"},
        {"2,6,6,80,160,.05", "2,6,6,80,160,5e-2"},
        {"2,6,6,80,160,000000000000.05", "2,6,6,80,160,5.0e-2"},
        {"1,4,4,50,100,10.,1000", "1,4,4,50,100,1e1,1e3"},
        {"1.9,4.5,4,50,100,0.02", "1.9e0,4.5e0,4,50,100,2e-2"},
    };
    std::string input;
    for (Pair const& p : pairs) input += std::string(p.plain) + "\n" + p.other + "\n";
    const ToolRun r = run_tool({"batch"}, input);
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    const auto out = lines_of(r.out);
    ASSERT_EQ(out.size(), 2 * std::size(pairs) + 1);
    for (std::size_t k = 0; k < std::size(pairs); ++k) {
        const auto a = csv_fields(out[1 + 2 * k]), b = csv_fields(out[2 + 2 * k]);
        EXPECT_FALSE(a[8].empty()) << out[1 + 2 * k];
        EXPECT_EQ(a[8], b[8]) << pairs[k].plain << " against " << pairs[k].other;
    }
}

TEST_F(Cli, BatchMemoryStaysFlatOnALongLine) {
    // One line of 96 MiB between two good rows: refused as one row, and the
    // tool's peak memory no more than a few MiB above that for a short input.
    const std::string path = scratch_dir() + "/long-line.csv";
    {
        std::ofstream f(path, std::ios::binary);
        f << "0,2,1,5,5,0.1\n";
        const std::string piece(1 << 20, '1');
        for (int i = 0; i < 96; ++i) f << piece;
        f << "\n0,2,1,5,5,0.1\n";
    }
    const ToolRun small = run_tool({"batch"}, "0,2,1,5,5,0.1\n0,2,1,5,5,0.1\n");
    const ToolRun big = run_tool_with({"batch"}, {"", "", "", path});
    std::filesystem::remove(path);
    EXPECT_EQ(big.exit_code, 1);
    const auto out = lines_of(big.out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_TRUE(contains(out[2], "the row is 100663296 bytes long")) << out[2].substr(0, 200);
    EXPECT_EQ(out[3].substr(0, 2), "3,");
    ASSERT_GT(small.peak_rss_kb, 0);
    EXPECT_LT(big.peak_rss_kb - small.peak_rss_kb, 16 * 1024) << "peak " << big.peak_rss_kb << " KiB against "
                                                              << small.peak_rss_kb << " KiB";
}

TEST_F(Cli, VersionNamesTheToolAndTheModulesRelease) {
    const ToolRun v = run_tool({"--version"});
    ASSERT_EQ(v.exit_code, 0) << v.err;
    const auto lines = lines_of(v.out);
    ASSERT_GE(lines.size(), 2u) << v.out;
    EXPECT_EQ(lines[0].rfind("probacc2 ", 0), 0u);
    EXPECT_NE(lines[0], "probacc2 unknown");
    // The module's line agrees with its identification as info shows it.
    const ToolRun info = run_tool({"info"});
    std::string release, date;
    for (auto const& line : lines_of(info.out)) {
        if (line.rfind("release  ", 0) == 0) release = line.substr(line.find_first_not_of(' ', 7));
        if (line.rfind("build date  ", 0) == 0) date = line.substr(line.find_first_not_of(' ', 10));
    }
    ASSERT_FALSE(release.empty()) << info.out;
    EXPECT_TRUE(contains(lines[1], "release " + release)) << lines[1];
    EXPECT_TRUE(contains(lines[1], "built " + date)) << lines[1];
    EXPECT_TRUE(contains(lines[1], WINDOWS_TOOL ? "platform WIN64" : "platform LNX64")) << lines[1];
}

// ---- assess and design --------------------------------------------------------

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

// ---- info and help --------------------------------------------------------------

TEST_F(Cli, InfoShowsTheIdentificationAndTheCatalogue) {
    const ToolRun r = run_tool({"info"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "PROBACC2 (6 to 7 arguments)")) << r.out;
    std::map<std::string, std::string> fields;
    for (auto const& line : lines_of(r.out)) {
        const auto gap = line.find("  ");
        if (gap == std::string::npos) continue;
        const auto value = line.find_first_not_of(' ', gap);
        fields[line.substr(0, gap)] = value == std::string::npos ? "" : line.substr(value);
    }
    EXPECT_EQ(fields["module"], "tirsolek");
    EXPECT_EQ(fields["release"].size(), 16u) << fields["release"];
    EXPECT_EQ(fields["build date"].size(), 11u) << fields["build date"];
    EXPECT_EQ(fields["built"].size(), 28u) << fields["built"];
    EXPECT_EQ(fields["release id"].size(), 18u) << fields["release id"];
    EXPECT_EQ(fields["tkvercn1"], "returned 0");
}

TEST_F(Cli, HelpForEveryCommandHasExamplesAndTheExitCodes) {
    const std::vector<std::vector<std::string>> asks = {
        {"--help"}, {"help", "oc"}, {"oc", "--help"}, {"batch", "--help"}, {"info", "--help"}, {"help", "evaluate"},
        {"0", "2", "1", "5", "5", "0.1", "--help"}, {"assess", "--help"}, {"help", "design"}};
    for (auto const& ask : asks) {
        SCOPED_TRACE(::testing::PrintToString(ask));
        const ToolRun r = run_tool(ask);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_TRUE(contains(r.out, "Usage: probacc2"));
        EXPECT_TRUE(contains(r.out, "Examples:"));
        for (char const* code : {"  0  ", "  1  ", "  2  ", "  3  ", "  4  "}) EXPECT_TRUE(contains(r.out, code));
    }
}

}  // namespace
