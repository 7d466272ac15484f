// End-to-end tests of probacc2 oc: the table and its digits, the risk points
// against tests/data/cli_reference.txt, the JSON and CSV forms, rectifying
// inspection's AOQ, ATI and AOQL, the lot-size model, every --curve with its
// marks, the grid within --max, and risk points the curve does not reach.
#include "cli_harness.h"

namespace {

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
        {"oc 1 4 4 50", 1, "a plan is C1 R1 C2 N1 N2 (5 numbers) or c1,r1,c2,n1,n2 (one word), got 4 words"},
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

}  // namespace
