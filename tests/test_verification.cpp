// probacc2 verify's checks (plans/verification.h) with PROBACC2 called in
// process: every reference table passes; a source whose P(accept) is off for
// one plan makes each table that uses the plan fail and name its rows; a
// table that is missing, a folder, or holds a line that cannot be read fails
// as a whole; the documented accuracy is the README's table; and the record
// escapes what the machine and the user put in it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plans/accuracy.h"
#include "plans/in_process_source.h"
#include "plans/verification.h"
#include "render/verify_report.h"

namespace {

using namespace plans;
namespace fs = std::filesystem;

const std::string DATA = std::string(TIRSOLEK_SOURCE_DIR) + "/tests/data";

VerifyRequest request_for(std::string const& directory) {
    VerifyRequest r;
    r.directory = directory;
    r.release_results = false;  // made by the build beside the tool, not in tests/data
    return r;
}

TableResult const& table_named(std::vector<TableResult> const& results, std::string const& name) {
    for (TableResult const& t : results)
        if (t.table.name == name) return t;
    ADD_FAILURE() << "no table " << name;
    return results.front();
}

TEST(Verification, EveryReferenceTablePassesInProcess) {
    InProcessSource source;
    const auto results = verify_tables(source, request_for(DATA));
    ASSERT_EQ(results.size(), reference_tables().size());
    EXPECT_FALSE(results.back().skipped.empty()) << "the release results are not asked for";
    for (TableResult const& t : results) {
        SCOPED_TRACE(t.table.name);
        if (!t.skipped.empty()) continue;
        EXPECT_TRUE(t.error.empty()) << t.error;
        EXPECT_GT(t.rows, 0);
        EXPECT_EQ(t.passed, t.rows);
        for (RowFailure const& f : t.failures)
            ADD_FAILURE() << "line " << f.line << ": " << f.row << ": " << f.quantity << " " << f.obtained << " vs "
                          << f.expected;
        EXPECT_LE(t.worst_error, t.worst_bound);
    }
    EXPECT_TRUE(all_passed(results));
    EXPECT_EQ(table_named(results, "PROBACC2, binomial").rows + table_named(results, "PROBACC2, lot size").rows, 3678);
}

// P(accept) of one plan scaled by (1 - 1e-9), as a fault in the model or in
// the plan analysis built on it would move it; every other call unchanged.
class OnePlanOff : public AcceptanceSource {
public:
    using AcceptanceSource::evaluate;
    Outcome evaluate(double const* args, int count) override {
        Outcome o = inner_.evaluate(args, count);
        if (o.ok() && args[0] == 1 && args[1] == 4 && args[2] == 4 && args[3] == 50 && args[4] == 100)
            o.value *= 1 - 1e-9;
        return o;
    }

private:
    InProcessSource inner_;
};

TEST(Verification, AChangedAcceptanceProbabilityIsCaughtAndNamed) {
    OnePlanOff source;
    const auto results = verify_tables(source, request_for(DATA));
    EXPECT_FALSE(all_passed(results));
    EXPECT_FALSE(any_unreadable(results));
    for (std::string name : {"PROBACC2, binomial", "PROBACC2, lot size", "plan measures", "risk points"}) {
        SCOPED_TRACE(name);
        TableResult const& t = table_named(results, name);
        ASSERT_FALSE(t.ok());
        EXPECT_LT(t.passed, t.rows);
        ASSERT_FALSE(t.failures.empty());
        for (RowFailure const& f : t.failures) {
            EXPECT_GT(f.line, 0);
            EXPECT_NE(f.row.find(f.row.rfind("PROBACC2", 0) == 0 ? "PROBACC2(1, 4, 4, 50, 100" : "c1 = 1, r1 = 4, c2 = 4, n1 = 50, n2 = 100"),
                      std::string::npos)
                << f.row;
            EXPECT_FALSE(f.expected.empty());
            EXPECT_NE(f.expected, f.obtained);
        }
    }
    // The PROBACC2 row of the worked example: line 7 of the table, p = 0.02.
    TableResult const& binomial = table_named(results, "PROBACC2, binomial");
    EXPECT_EQ(binomial.failures.front().line, 7);
    EXPECT_EQ(binomial.failures.front().row, "PROBACC2(1, 4, 4, 50, 100, 0.02)");
    EXPECT_EQ(binomial.failures.front().bound, 1e-13);  // the bound for n1 = 50
    EXPECT_GT(binomial.failures.front().error, binomial.failures.front().bound);
    // No design of the table is such a plan: that table still passes.
    EXPECT_TRUE(table_named(results, "designs").ok());
}

struct Scratch {
    fs::path dir;
    explicit Scratch(std::string const& name) : dir(fs::temp_directory_path() / ("tirsolek-verification-" + name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()))) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (auto const& entry : fs::directory_iterator(DATA))
            if (entry.is_regular_file() && entry.path().extension() == ".txt")
                fs::copy_file(entry.path(), dir / entry.path().filename());
    }
    ~Scratch() { fs::remove_all(dir); }
};

TEST(Verification, ATableThatCannotBeReadFailsAsAWhole) {
    struct Case {
        std::string what;
        std::string file;
        void (*spoil)(fs::path const&);
        std::string message;
    };
    const Case cases[] = {
        {"missing", "measures_reference.txt", [](fs::path const& p) { fs::remove(p); }, "cannot read"},
        {"a folder", "cli_reference.txt", [](fs::path const& p) { fs::remove(p); fs::create_directory(p); }, "cannot read"},
        {"empty", "design_reference.txt", [](fs::path const& p) { std::ofstream(p, std::ios::trunc) << "# nothing\n"; }, "holds no rows"},
        {"a line that is not a row", "probacc2_reference.txt",
         [](fs::path const& p) { std::ofstream(p, std::ios::app) << "0 6 1 4 4 fifty 100 0.02 0 0.88\n"; }, "line 3684 cannot be read"},
        {"a short line", "measures_reference.txt",
         [](fs::path const& p) { std::ofstream(p, std::ios::app) << "double binomial 1 4 4 50 100 0.02\n"; }, "line 30 cannot be read"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch("unreadable");
        c.spoil(scratch.dir / c.file);
        InProcessSource source;
        const auto results = verify_tables(source, request_for(scratch.dir.string()));
        EXPECT_TRUE(any_unreadable(results));
        EXPECT_FALSE(all_passed(results));
        int unreadable = 0;
        for (TableResult const& t : results) {
            if (t.error.empty()) continue;
            ++unreadable;
            EXPECT_EQ(std::string(t.table.file), c.file);
            EXPECT_NE(t.error.find(c.message), std::string::npos) << t.error;
            EXPECT_NE(t.error.find(c.file), std::string::npos) << t.error;
            EXPECT_EQ(t.rows, 0);
            EXPECT_FALSE(t.ok());
        }
        EXPECT_EQ(unreadable, c.file == "probacc2_reference.txt" ? 2 : 1);
    }
}

// Release results recorded on another C runtime, or by a build that could
// not run its module, are not compared, and say why; a table of the wrong
// length cannot be read.
TEST(Verification, ReleaseResultsAreComparedOnTheirOwnRuntimeOnly) {
    InProcessSource source;
    std::string error;
    const std::string recorded = record_release_results(source, DATA, "glibc 9.99", &error);
    ASSERT_FALSE(recorded.empty()) << error;
    struct Case {
        std::string what, text, runtime;
        bool compared, unreadable;
        std::string note;
    };
    const Case cases[] = {
        {"the same runtime", recorded, "glibc 9.99", true, false, ""},
        {"another runtime", recorded, "msvcrt.dll", false, false, "recorded on glibc 9.99, this machine runs msvcrt.dll"},
        {"not recorded", "# Not recorded: a cross build without wine\n", "glibc 9.99", false, false,
         "not recorded by the build that made this copy: a cross build without wine"},
        {"a row short", recorded.substr(0, recorded.rfind('\n', recorded.size() - 2) + 1), "glibc 9.99", false, true,
         "holds 3677 rows"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch("release");
        std::ofstream(scratch.dir / RELEASE_RESULTS_FILE, std::ios::binary) << c.text;
        VerifyRequest request = request_for(scratch.dir.string());
        request.release_results = true;
        request.c_runtime = c.runtime;
        const TableResult t = verify_tables(source, request).back();
        ASSERT_EQ(std::string(t.table.file), RELEASE_RESULTS_FILE);
        EXPECT_EQ(!t.error.empty(), c.unreadable) << t.error;
        EXPECT_EQ(t.skipped.empty() && t.error.empty(), c.compared) << t.skipped;
        if (c.compared) {
            EXPECT_EQ(t.passed, 3678);
        }
        EXPECT_NE((t.error + t.skipped).find(c.note), std::string::npos) << t.error << t.skipped;
    }
}

// The README's accuracy table: "| binomial | n1 <= 100 | 1e-13 | ... |".
TEST(Verification, TheDocumentedAccuracyIsTheReadmesTable) {
    std::ifstream in(std::string(TIRSOLEK_SOURCE_DIR) + "/README.md");
    std::string line;
    bool in_section = false;
    std::vector<AccuracyRow> documented;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) in_section = line == "## Accuracy";
        if (!in_section || !(line.rfind("| binomial |", 0) == 0 || line.rfind("| lot size |", 0) == 0)) continue;
        // The cells between the bars: model, "n1 <= SIZE" (or N), bound, measured.
        std::vector<std::string> cells;
        std::istringstream bars(line.substr(1));
        for (std::string cell; std::getline(bars, cell, '|');) cells.push_back(cell.substr(1, cell.size() - 2));
        ASSERT_GE(cells.size(), 3u) << line;
        const bool binomial = cells[0] == "binomial";
        const std::string prefix = binomial ? "n1 <= " : "N <= ";
        ASSERT_EQ(cells[1].rfind(prefix, 0), 0u) << line;
        const std::string size = cells[1].substr(prefix.size());
        const double max_size = size.rfind("10^", 0) == 0 ? std::pow(10.0, std::stod(size.substr(3))) : std::stod(size);
        documented.push_back({binomial ? ModelKind::Binomial : ModelKind::LotSize, max_size, std::stod(cells[2])});
    }
    ASSERT_EQ(documented.size(), std::size(ACCURACY));
    for (std::size_t i = 0; i < documented.size(); ++i) {
        EXPECT_EQ(documented[i].model, ACCURACY[i].model) << "row " << i + 1;
        EXPECT_EQ(documented[i].max_size, ACCURACY[i].max_size) << "row " << i + 1;
        EXPECT_EQ(documented[i].bound, ACCURACY[i].bound) << "row " << i + 1;
    }
    EXPECT_EQ(accuracy_bound(ModelKind::Binomial, 100), 1e-13);
    EXPECT_EQ(accuracy_bound(ModelKind::Binomial, 101), 1e-12);
    EXPECT_EQ(accuracy_bound(ModelKind::LotSize, 1e5), 1e-9);
    EXPECT_EQ(accuracy_bound(ModelKind::LotSize, 3e9), 2e-5);  // beyond the last row: its bound
}

TEST(Verification, TheRecordEscapesTheMachinesAndTheUsersTexts) {
    const std::string nasty = "<script>alert(\"x\" & 'y')</script>";
    render::VerifyRecord r;
    r.header.tool_version = "1.0";
    r.user = nasty;
    r.host = nasty + "-host";
    r.module_path = "/tmp/" + nasty + "/tirsolek.so";
    r.references = "/tmp/" + nasty;
    r.operating_system = nasty;
    r.processor = "CPU & <co>";
    InProcessSource source;
    r.tables = verify_tables(source, request_for("/nonexistent/" + nasty));
    const std::string html = render::render_verify_html(r);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("alert(\""), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(&quot;x&quot; &amp; 'y')&lt;/script&gt;"), std::string::npos) << html;
    EXPECT_NE(html.find("CPU &amp; &lt;co&gt;"), std::string::npos);
    const std::string json = render::render_verify_json(r);
    EXPECT_NE(json.find(R"("user": "<script>alert(\"x\" & 'y')</script>")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("verdict": "failed")"), std::string::npos);

    r.anonymous = true;
    r.user.clear(), r.host.clear();
    const std::string anonymous = render::render_verify_html(r);
    EXPECT_NE(anonymous.find("left out (--anonymous)"), std::string::npos);
    EXPECT_NE(render::render_verify_json(r).find(R"("user": null, "host": null, "anonymous": true)"), std::string::npos);
}

}  // namespace
