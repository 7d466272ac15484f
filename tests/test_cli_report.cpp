// End-to-end tests of probacc2 report as a record: the date and time (fixed
// by SOURCE_DATE_EPOCH), the tool's version and the module's release and
// build as --version gives them, the command line as given, shell-quoted;
// the stage table, P(reject), the indifference quality against an
// independent reference (tests/data/report_reference.txt, by
// tools/make_report_reference.py), the cell of a standard plan and its
// scheme; every text of the user escaped; the page printed to PDF in a real
// browser on A4.
#include "cli_harness.h"

#include "answers/report.h"
#include "plans/in_process_source.h"
#include "render/html_report.h"
#include "text/quote.h"

#ifndef _WIN32

namespace {

// The indifference qualities of tests/data/report_reference.txt.
struct IndifferenceCase {
    std::string model;              // "binomial", "lot" or "remaining" (the second sample from the rest)
    std::vector<std::string> plan;  // c1 r1 c2 n1 n2, and N for "lot" and "remaining"
    double expected;                // p, or D
};
std::vector<IndifferenceCase> indifference_cases() {
    std::vector<IndifferenceCase> cases;
    std::ifstream f(TIRSOLEK_SOURCE_DIR "/tests/data/report_reference.txt");
    for (std::string line; std::getline(f, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto w = words(line);
        const std::size_t n = w[1] == "binomial" ? 5 : 6;
        cases.push_back({w[1], std::vector<std::string>(w.begin() + 2, w.begin() + 2 + n), to_double(w.back())});
    }
    return cases;
}

// Sets an environment variable for the runs of one test, and puts it back.
class ScopedEnvironment {
public:
    ScopedEnvironment(char const* name, char const* value) : name_(name) {
        if (char const* old = std::getenv(name)) old_ = old, had_ = true;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (had_) setenv(name_.c_str(), old_.c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

// The cells of each row of an HTML table (the text between <td ...> and </td>).
std::vector<std::vector<std::string>> table_cells(std::string const& table) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t at = table.find("<tr"); at != std::string::npos; at = table.find("<tr", at + 1)) {
        const std::size_t end = table.find("</tr>", at);
        std::vector<std::string> cells;
        for (std::size_t c = table.find("<td", at); c < end; c = table.find("<td", c + 1)) {
            const std::size_t open = table.find('>', c) + 1;
            cells.push_back(table.substr(open, table.find("</td>", open) - open));
        }
        if (!cells.empty()) rows.push_back(cells);
    }
    return rows;
}

// Every '<' of a page outside its style sheet opens a tag of the page's own
// markup (or a comment, doctype or end tag): the names a report uses.
std::vector<std::string> foreign_tags(std::string const& html) {
    static const std::vector<std::string> known = {
        "html", "head", "meta", "title", "style", "body", "header", "h1", "h2", "h3", "p", "b", "section",
        "table", "thead", "tbody", "tr", "th", "td", "ol", "li", "figure", "figcaption", "footer", "code",
        "span", "sub", "br", "svg", "g", "line", "polyline", "polygon", "path", "rect", "circle", "text",
        "tspan", "desc", "defs", "clipPath", "use"};
    std::vector<std::string> found;
    std::size_t at = 0;
    while ((at = html.find('<', at)) != std::string::npos) {
        if (html.compare(at, 6, "<style") == 0) {
            at = html.find("</style>", at);
            continue;
        }
        std::size_t k = at + 1;
        if (k < html.size() && (html[k] == '/' || html[k] == '!')) ++k;
        std::size_t e = k;
        while (e < html.size() && (std::isalnum(static_cast<unsigned char>(html[e])))) ++e;
        const std::string name = html.substr(k, e - k);
        if (html[at + 1] != '!' && std::find(known.begin(), known.end(), name) == known.end()) found.push_back(name);
        at = e;
    }
    return found;
}

TEST_F(Cli, ReportIndifferenceQualityMatchesTheExactReference) {
    const auto cases = indifference_cases();
    ASSERT_GE(cases.size(), 5u) << "tests/data/report_reference.txt";
    const std::string page = scratch_dir() + "/indifference.html";
    for (IndifferenceCase const& c : cases) {
        SCOPED_TRACE(c.model + " " + ::testing::PrintToString(c.plan));
        std::vector<std::string> args = {"report"};
        args.insert(args.end(), c.plan.begin(), c.plan.begin() + 5);
        if (c.model != "binomial") args.insert(args.end(), {"--lot", c.plan[5]});
        if (c.model == "remaining") args.insert(args.end(), {"--second-sample", "remaining"});
        args.insert(args.end(), {"--digits", "17", "--html", page, "--json"});
        const ToolRun r = run_tool(args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const Json doc = json_of(r.out);
        Json const* point = doc.get("indifference");
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->get("target")->number, 0.5);
        if (c.model != "binomial") {
            // The largest D with P(accept) >= 1/2, exactly.
            EXPECT_EQ(point->get("D")->number, c.expected);
            EXPECT_GE(point->get("pa")->number, 0.5);
        } else {
            expect_close(point->get("p")->number, c.expected, 1e-11, "p at P(accept) = 0.5");
            expect_close(point->get("pa")->number, 0.5, 1e-12, "P(accept) there");
        }
        EXPECT_NEAR(point->get("p_reject")->number, 1 - point->get("pa")->number, 1e-15);
        // The page names it beside the two risk points.
        const std::string figures = element_text(read_file(page), "table", "key-figures");
        const auto producer = figures.find("Producer's risk point"), indifference = figures.find("Indifference quality"),
                   consumer = figures.find("Consumer's risk point");
        EXPECT_TRUE(producer < indifference && indifference < consumer && consumer != std::string::npos) << figures;
    }
}

TEST_F(Cli, ReportRecordsWhenByWhatAndFromWhichCommandLine) {
    const std::string page = scratch_dir() + "/record.html";
    const ToolRun version = run_tool({"--version"});
    ASSERT_EQ(version.exit_code, 0) << version.err;
    // "probacc2 1.0" and "module NAME VERSION, release R, built DATE, platform P".
    const auto version_lines = lines_of(version.out);
    ASSERT_GE(version_lines.size(), 2u);
    const std::string tool_version = version_lines[0].substr(std::string("probacc2 ").size());
    const std::string module_line = version_lines[1];
    const std::string release = module_line.substr(module_line.find("release ") + 8,
                                                   module_line.find(", built") - module_line.find("release ") - 8);
    const std::string built = module_line.substr(module_line.find("built ") + 6,
                                                 module_line.find(", platform") - module_line.find("built ") - 6);

    {
        ScopedEnvironment fixed("SOURCE_DATE_EPOCH", "1798000000");  // 2026-12-23T04:26:40Z
        const ToolRun r = run_tool({"report", "1", "4", "4", "50", "100", "--lot", "1000", "--html", page, "--json"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::string facts = element_text(read_file(page), "table", "record-facts");
        EXPECT_TRUE(contains(facts, "<td>2026-12-23T04:26:40Z (fixed by SOURCE_DATE_EPOCH")) << facts;
        EXPECT_TRUE(contains(facts, "<td>probacc2 " + tool_version + "</td>")) << facts;
        EXPECT_TRUE(contains(facts, "<td>" + release + ", version ")) << facts;
        EXPECT_TRUE(contains(facts, "<td>" + built + ", platform ")) << facts;
        EXPECT_TRUE(contains(facts, "probacc2 report 1 4 4 50 100 --lot 1000 --html " + page + " --json")) << facts;
        const Json doc = json_of(r.out);
        Json const* record = doc.get("record");
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->get("date_time")->string, "2026-12-23T04:26:40Z");
        EXPECT_TRUE(record->get("date_from_environment")->boolean);
        EXPECT_EQ(record->get("tool_version")->string, tool_version);
        EXPECT_EQ(record->get("module")->get("release")->string, release);
        EXPECT_EQ(record->get("arguments")->items.size(), 11u);
        EXPECT_EQ(record->get("arguments")->items[8].string, "--html");
    }
    // Without SOURCE_DATE_EPOCH, or with one that is not a whole number of
    // seconds, the clock's time: within the run, to the second.
    for (char const* value : {static_cast<char const*>(nullptr), "12e5", "-1", ""}) {
        SCOPED_TRACE(value ? value : "unset");
        ScopedEnvironment unset("SOURCE_DATE_EPOCH", value);
        const std::time_t before = std::time(nullptr);
        const ToolRun r = run_tool({"report", "1,4,4,50,100", "--html", page, "--json"});
        const std::time_t after = std::time(nullptr);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const Json doc = json_of(r.out);
        Json const* record = doc.get("record");
        ASSERT_NE(record, nullptr);
        EXPECT_FALSE(record->get("date_from_environment")->boolean);
        const std::string date = record->get("date_time")->string;
        std::tm t{};
        ASSERT_TRUE(strptime(date.c_str(), "%Y-%m-%dT%H:%M:%SZ", &t) != nullptr) << date;
        const std::time_t stated = timegm(&t);
        EXPECT_TRUE(stated >= before && stated <= after) << date;
        EXPECT_FALSE(contains(read_file(page), "SOURCE_DATE_EPOCH"));
    }
}

// A file name and a command line holding markup, quotes and & reach the
// page as text: the page holds no markup but its own, and the browser's
// DOM has the text back.
TEST_F(Cli, ReportEscapesTheUsersTexts) {
    const std::string page = scratch_dir() + "/<script>alert(\"x\") & 'y'<\\script> <b>.html";
    const std::string title = "Lot 17 <b>\"bold\"</b> & <script>x()</script>";
    const ToolRun r = run_tool({"report", "1,4,4,50,100", "--lot", "1000", "--aql", "0.01", "--ltpd", "0.08",
                                "--title", title, "--html", page});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string html = read_file(page);
    const std::string escaped_title = "Lot 17 &lt;b&gt;&quot;bold&quot;&lt;/b&gt; &amp; &lt;script&gt;x()&lt;/script&gt;";
    EXPECT_TRUE(contains(html, "<title>" + escaped_title + "</title>"));
    EXPECT_TRUE(contains(html, "<h1 id=\"title\">" + escaped_title + "</h1>"));
    EXPECT_TRUE(contains(html, "<p class=\"plan-title\">Double-sampling plan c1 = 1, r1 = 4")) << "the plan below it";
    ASSERT_FALSE(html.empty());
    EXPECT_EQ(foreign_tags(html), std::vector<std::string>{});
    EXPECT_FALSE(contains(html, "<script")) << "the page has no script, least of all the user's";
    EXPECT_FALSE(contains(html, "<b>.html"));
    // The command as a shell reads it back, escaped for HTML.
    const std::string shown = "--html '" + scratch_dir() +
                              "/&lt;script&gt;alert(&quot;x&quot;) &amp; '\\''y'\\''&lt;\\script&gt; &lt;b&gt;.html'";
    EXPECT_TRUE(contains(element_text(html, "table", "record-facts"), shown)) << element_text(html, "table", "record-facts");

    std::string dom, why;
    // The browser is given the page by a name without the markup.
    const std::string plain = scratch_dir() + "/escaped.html";
    std::filesystem::copy_file(page, plain, std::filesystem::copy_options::overwrite_existing);
    if (!render_in_browser(plain, &dom, &why)) GTEST_SKIP() << why;
    EXPECT_FALSE(contains(dom, "<script")) << "no element made of the user's text";
    EXPECT_TRUE(contains(element_text(dom, "h1", "title"), "Lot 17 &lt;b&gt;\"bold\"&lt;/b&gt; &amp; &lt;script&gt;"));
    EXPECT_TRUE(contains(element_text(dom, "table", "record-facts"), "&lt;script&gt;alert(\"x\") &amp; '\\''y'\\''"));
}

TEST_F(Cli, ReportRefusesATitleItCannotShow) {
    const std::string page = scratch_dir() + "/refused-title.html";
    for (std::string const& bad : {std::string("two\nlines"), std::string("bell\x07"), std::string("not \xff UTF-8")}) {
        SCOPED_TRACE(bad);
        const ToolRun r = run_tool({"report", "1,4,4,50,100", "--title", bad, "--html", page});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_TRUE(contains(r.err, "--title takes UTF-8 text without control characters")) << r.err;
        EXPECT_FALSE(file_exists(page));
    }
    const ToolRun r = run_tool({"report", "1,4,4,50,100", "--title", "Prüfplan, Teil 2 \u2014 日本", "--html", page, "--json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Json doc = json_of(r.out);
    EXPECT_EQ(doc.get("title")->string, "Prüfplan, Teil 2 \u2014 日本");
}

TEST_F(Cli, ReportShowsTheStagesAndPReject) {
    const std::string page = scratch_dir() + "/stages.html";
    const ToolRun r = run_tool({"report", "1,4,4,50,100", "--lot", "1000", "--points", "6", "--html", page});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string html = read_file(page);
    const auto stages = table_cells(element_text(html, "table", "stages"));
    const std::vector<std::vector<std::string>> expected = {{"first", "50", "50", "1", "4"},
                                                            {"second", "100", "150", "4", "5"}};
    EXPECT_EQ(stages, expected);
    // The lot-size model says where the second sample comes from.
    EXPECT_TRUE(contains(element_text(html, "p", "model"), "the second sample is drawn from the whole lot of N = 1000"));
    const ToolRun remaining = run_tool({"report", "1,4,4,50,100", "--lot", "1000", "--second-sample", "remaining",
                                        "--html", page});
    ASSERT_EQ(remaining.exit_code, 0) << remaining.err;
    EXPECT_TRUE(contains(element_text(read_file(page), "p", "model"),
                         "the second sample is drawn from the N \u2212 n1 items the first sample left"));
    // P(reject) beside P(accept) in every row of the table of values.
    const std::string values = element_text(html, "table", "values");
    EXPECT_TRUE(contains(values, "<th class=\"num\">P(accept)</th><th class=\"num\">P(reject)</th>")) << values;
    const auto rows = table_cells(values);
    ASSERT_GE(rows.size(), 6u);
    for (auto const& row : rows) {
        SCOPED_TRACE(row[0]);
        ASSERT_GE(row.size(), 3u);
        EXPECT_NEAR(to_double(row[1]) + to_double(row[2]), 1.0, 1e-6);
        EXPECT_LE(significant_digits(row[2]), 6);
    }
    EXPECT_TRUE(contains(element_text(html, "table", "key-figures"), "P(reject) = "));
}

TEST_F(Cli, ReportOfAStandardPlanNamesItsTableLetterAndCell) {
    const std::string page = scratch_dir() + "/standard.html";
    const ToolRun r = run_tool({"report", "--standard", "1200:II:1.0", "--scheme", "--html", page, "--json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string html = read_file(page);
    const auto facts = table_cells(element_text(html, "table", "standard-facts"));
    ASSERT_GE(facts.size(), 5u);
    EXPECT_TRUE(contains(facts[0][0], "Table III-A")) << facts[0][0];
    EXPECT_EQ(facts[1][0], "J (Table I: lot of 1200 items, inspection level II)");
    EXPECT_EQ(facts[2][0], "code letter J, AQL 1.0");
    EXPECT_EQ(facts[3][0], "n1 = n2 = 50; Ac1 = 0, Re1 = 3; Ac2 = 3, Re2 = 4");
    const auto stages = table_cells(element_text(html, "table", "stages"));
    const std::vector<std::vector<std::string>> expected = {{"first", "50", "50", "0", "3"},
                                                            {"second", "50", "100", "3", "4"}};
    EXPECT_EQ(stages, expected);
    // The scheme's OC, asked for with --scheme.
    EXPECT_FALSE(element_text(html, "table", "scheme-values").empty());
    EXPECT_TRUE(contains(html, "id=\"figure-scheme\""));
    const Json doc = json_of(r.out);
    EXPECT_EQ(doc.get("standard")->get("code_letter")->string, "J");
    EXPECT_EQ(doc.get("scheme")->kind, Json::Object);
    // The command as given, --standard and all.
    EXPECT_TRUE(contains(element_text(html, "table", "record-facts"), "probacc2 report --standard 1200:II:1.0 --scheme"));
}

// A page made without a command line (as the Python package and the web
// page make it) states the equivalent command instead; that command makes
// the same page, but for the record.
TEST_F(Cli, ReportWithoutACommandLineStatesTheEquivalentCommand) {
    auto without_record = [](std::string page) {
        const std::size_t start = page.find("<section class=\"record\"");
        const std::size_t end = page.find("</section>\n", start);
        EXPECT_NE(end, std::string::npos);
        return page.erase(start, end + 11 - start);
    };
    struct Case {
        plans::Model model;
        int rows;
        double x_max;
        bool assess;
        std::string title;
    };
    const Case cases[] = {{plans::Model::binomial(), plans::DEFAULT_POINTS, 0, false, ""},
                          {plans::Model::lot_of(1000), 7, 60, true, "Lot's <b>plan</b> & more"},
                          {plans::Model::binomial(2000), 11, 0.125, true, ""},
                          {plans::Model::lot_of(500, plans::SecondDraw::RemainingLot), 21, 0, true, ""}};
    for (Case const& c : cases) {
        plans::InProcessSource source;
        plans::Outcome failure;
        plans::DesignRequest points;
        points.aql = 0.01, points.ltpd = 0.08, points.alpha = 0.04;
        auto data = answers::gather_report(source, {1, 4, 4, 50, 100}, c.model, c.rows, c.x_max,
                                          c.assess ? std::optional(points) : std::nullopt, 5, &failure);
        ASSERT_TRUE(data.has_value());
        data->title = c.title;
        const std::string mine = render::render_report_html(*data);
        const std::string record = element_text(mine, "table", "record-facts");
        EXPECT_TRUE(contains(record, "Inputs (as the equivalent command)")) << record;
        std::vector<std::string> command = render::report_command(*data);
        SCOPED_TRACE(text::shell_command(command));
        ASSERT_EQ(command.back(), "FILE");
        const std::string page = scratch_dir() + "/equivalent.html";
        command.back() = page;
        const ToolRun r = run_tool(command);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(without_record(mine), without_record(read_file(page)));
    }
}

// The words a shell reads back from shell_word's quoting are the words
// quoted: plain words stay plain, the rest are quoted for sh or, with
// control characters or bytes that are not UTF-8, for bash's $'...'.
TEST(ShellWord, AShellReadsTheWordsBack) {
    struct Case {
        std::string word, quoted;
    };
    const std::vector<Case> cases = {
        {"report", "report"},
        {"1,4,4,50,100", "1,4,4,50,100"},
        {"--html=r.html", "--html=r.html"},
        {"", "''"},
        {"a b", "'a b'"},
        {"it's", "'it'\\''s'"},
        {"<script>&\"", "'<script>&\"'"},
        {"$HOME", "'$HOME'"},
        {"plänё_日本.html", "plänё_日本.html"},
        {"line\nbreak", "$'line\\x0Abreak'"},
        {std::string("bad\xff'byte"), "$'bad\\xFF\\'byte'"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(text::shell_word(c.word), c.quoted);
        // bash prints the word back, byte for byte.
        const std::string script = scratch_dir() + "/echo.sh", out = scratch_dir() + "/echo.out";
        std::ofstream(script, std::ios::binary) << "printf '%s' " << text::shell_word(c.word);
        ASSERT_EQ(std::system(("bash " + script + " > " + out).c_str()), 0);
        EXPECT_EQ(read_file(out), c.word);
    }
}

// The page as a browser prints it: A4 pages, a sane number of them, and a
// screenshot of the screen layout (kept beside the test's scratch files).
TEST_F(Cli, ReportPrintsOnA4) {
    const std::string page = scratch_dir() + "/print.html";
    const ToolRun r = run_tool({"report", "--standard", "1200:II:1.0", "--lot", "1200", "--aql", "0.01", "--ltpd",
                                "0.08", "--scheme", "--html", page});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string dom, why;
    if (!render_in_browser(page, &dom, &why)) GTEST_SKIP() << why;
    const std::string browser = find_browser(), pdf = scratch_dir() + "/print.pdf", png = scratch_dir() + "/print.png";
    const std::string base = "timeout 60 '" + browser +
                             "' --headless --disable-gpu --no-first-run --disable-background-networking "
                             "--disable-component-update --disable-sync --user-data-dir='" +
                             scratch_dir() + "/print-profile'" + (geteuid() == 0 ? " --no-sandbox" : "");
    ASSERT_EQ(std::system((base + " --no-pdf-header-footer --print-to-pdf='" + pdf + "' 'file://" + page +
                           "' > /dev/null 2>&1").c_str()),
              0);
    const std::string document = read_file(pdf);
    ASSERT_EQ(document.rfind("%PDF-", 0), 0u);
    // Every page A4 (595.28 x 841.89 points, to the browser's rounding).
    std::size_t pages = 0;
    for (std::size_t at = document.find("/MediaBox ["); at != std::string::npos;
         at = document.find("/MediaBox [", at + 1)) {
        std::istringstream box(document.substr(at + 11, 60));
        double x0, y0, x1, y1;
        box >> x0 >> y0 >> x1 >> y1;
        EXPECT_NEAR(x1 - x0, 595.28, 2.0);
        EXPECT_NEAR(y1 - y0, 841.89, 2.0);
        ++pages;
    }
    // The first page (the record, the plan, the assessment, the key figures),
    // the curves two to a page, the scheme, the table of values.
    EXPECT_GE(pages, 5u);
    EXPECT_LE(pages, 9u);
    ASSERT_EQ(std::system((base + " --window-size=900,1400 --screenshot='" + png + "' 'file://" + page +
                           "' > /dev/null 2>&1").c_str()),
              0);
    EXPECT_EQ(read_file(png).substr(1, 3), "PNG");
}

}  // namespace

#endif
