#include "render/verify_report.h"

#include "render/html_report.h"
#include "render/svg_plot.h"
#include "text/numbers.h"
#include "text/quote.h"

namespace render {

namespace {

using plans::TableResult;

std::string h(std::string const& text) { return xml_escape(text); }

// A bound or an error: three significant digits are enough to judge one.
std::string small(double x) { return text::probability_text(x, 3); }

std::string fact(std::string const& name, std::string const& value) {
    return "<tr><th scope=\"row\">" + h(name) + "</th><td>" + h(value) + "</td></tr>\n";
}

std::string or_unknown(std::string const& s) { return s.empty() ? "unknown" : s; }

std::string person(VerifyRecord const& r, std::string const& value) {
    return r.anonymous ? "left out (--anonymous)" : or_unknown(value);
}

std::string worst_text(TableResult const& t) {
    if (!t.error.empty() || !t.skipped.empty() || t.rows == 0) return "";
    if (t.worst_bound > 0) return small(t.worst_error) + " (bound " + small(t.worst_bound) + ")";
    return t.failure_count ? "differs" : "none (exact)";
}

std::string verdict_class(TableResult const& t) {
    return t.ok() && t.skipped.empty() ? "met" : t.ok() ? "note" : "not-met";
}

// The record's own additions to the report's style: a table's source and
// bound under its name, the worst row under the worst error.
constexpr char const EXTRA_STYLE[] = R"(
table#tables th[scope=row] { font-weight: bold; background: none; width: 52%; }
table#tables .small { display: block; font-weight: normal; font-size: 8.5pt; color: #444; margin-top: 1pt;
                      white-space: normal; }
table#tables td.worst { white-space: nowrap; }
table.failures td { font-size: 8.5pt; }
table.failures td.value { text-align: right; font-variant-numeric: tabular-nums; }
)";

std::string tables_html(VerifyRecord const& r) {
    std::string s = "<table id=\"tables\">\n<thead><tr><th>table, its source and bounds</th><th class=\"num\">rows</th>"
                    "<th class=\"num\">passed</th><th>largest error</th><th>verdict</th></tr></thead>\n<tbody>\n";
    for (TableResult const& t : r.tables) {
        std::string source = "<code>" + h(t.table.file) + "</code>";
        if (!t.sha256.empty()) source += " (SHA-256 <code>" + h(t.sha256) + "</code>)";
        if (*t.table.script) source += ", made by <code>" + h(t.table.script) + "</code>";
        source += ": " + h(t.table.source) + ". Bound: " + h(t.table.bound) + ".";
        std::string detail;
        if (!t.error.empty()) detail = "<span class=\"small not-met\">" + h(t.error) + "</span>";
        if (!t.skipped.empty()) detail = "<span class=\"small\">" + h(t.skipped) + "</span>";
        if (!t.stopped.empty()) detail = "<span class=\"small not-met\">The checks " + h(t.stopped) + ".</span>";
        const std::string worst = worst_text(t);
        s += "<tr><th scope=\"row\">" + h(t.table.name) + "<span class=\"small\">" + source + "</span>" + detail +
             "</th><td class=\"num\">" + std::to_string(t.rows) + "</td><td class=\"num\">" + std::to_string(t.passed) +
             "</td><td class=\"worst\">" + h(worst) +
             (t.worst_row.empty() || worst.empty() ? "" : "<span class=\"small\">" + h(t.worst_row) + "</span>") +
             "</td><td><span class=\"" + verdict_class(t) + "\">" + h(table_verdict(t)) + "</span></td></tr>\n";
    }
    return s + "</tbody>\n</table>\n";
}

std::string failures_html(VerifyRecord const& r) {
    std::string s;
    for (TableResult const& t : r.tables) {
        if (t.failures.empty()) continue;
        s += "<h3>" + h(t.table.name) + ": " + std::to_string(t.failure_count) + " " +
             (t.failure_count == 1 ? "value fails" : "values fail") + "</h3>\n";
        s += "<table class=\"values failures\">\n<thead><tr><th>line</th><th>row</th><th>quantity</th>"
             "<th class=\"value\">expected</th><th class=\"value\">obtained</th><th class=\"num\">error</th>"
             "<th class=\"num\">bound</th></tr></thead>\n<tbody>\n";
        for (plans::RowFailure const& f : t.failures)
            s += "<tr><td class=\"num\">" + std::to_string(f.line) + "</td><td>" + h(f.row) + "</td><td>" +
                 h(f.quantity) + "</td><td class=\"value\">" + h(f.expected) + "</td><td class=\"value\">" + h(f.obtained) +
                 "</td><td class=\"num\">" + (f.bound > 0 ? h(small(f.error)) : "") + "</td><td class=\"num\">" +
                 (f.bound > 0 ? h(small(f.bound)) : "exact") + "</td></tr>\n";
        s += "</tbody>\n</table>\n";
        if (t.failure_count > static_cast<int>(t.failures.size()))
            s += "<p class=\"note\">The first " + std::to_string(t.failures.size()) + " are shown.</p>\n";
    }
    if (s.empty()) return s;
    return "<section class=\"failures\" id=\"failures\">\n<h2>Values that fail</h2>\n" + s + "</section>\n";
}

std::string json_text(std::string const& s) { return text::json_string(s); }

}  // namespace

std::string table_verdict(TableResult const& t) {
    if (!t.error.empty()) return "not read";
    if (!t.skipped.empty()) return "not compared";
    return t.ok() ? "passed" : "FAILED";
}

std::string render_verify_html(VerifyRecord const& r) {
    const bool passed = r.passed();
    const std::string title = "Installation check of probacc2 and the tirsolek module";
    std::string s = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    s += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    s += "<title>" + h(title) + "</title>\n<style>" + std::string(report_style()) + EXTRA_STYLE + "</style>\n</head>\n<body>\n";
    s += "<header>\n<h1>" + h(title) + "</h1>\n<p class=\"model\">Every row of the reference tables evaluated on this "
         "machine by the module below and compared with its independently computed value at the documented "
         "accuracy.</p>\n</header>\n";
    s += "<section id=\"verdict-section\">\n<h2>Verdict</h2>\n<p class=\"verdict " +
         std::string(passed ? "met" : "not-met") + "\" id=\"verdict\">" +
         (passed ? "Passed: every reference value lies within its bound."
                 : "FAILED: see the tables and values below.") +
         "</p>\n</section>\n";
    s += "<section id=\"installation\">\n<h2>What was checked, where</h2>\n<table class=\"facts\" id=\"facts\">\n<tbody>\n";
    s += record_header_rows(r.header);
    s += fact("Tool file", or_unknown(r.tool_path));
    s += fact("SHA-256 of the tool", or_unknown(r.tool_sha256));
    s += fact("Module file", r.module_path);
    s += fact("SHA-256 of the module", or_unknown(r.module_sha256));
    s += fact("Operating system", or_unknown(r.operating_system));
    s += fact("Processor", or_unknown(r.processor));
    s += fact("C runtime", or_unknown(r.c_runtime));
    s += fact("User", person(r, r.user));
    s += fact("Host", person(r, r.host));
    s += fact("Reference tables", r.references + (r.references_supplied
                                                      ? " (supplied with --references: not held to the SHA-256 and "
                                                        "rows of the tables installed with the tool)"
                                                      : " (installed with the tool: each file's SHA-256 and rows "
                                                        "as the build recorded them)"));
    s += fact("Time taken", text::probability_text(r.seconds, 3) + " s");
    s += "</tbody>\n</table>\n</section>\n";
    s += "<section id=\"tables-section\">\n<h2>Reference tables</h2>\n" + tables_html(r);
    s += "<p class=\"note\">A row passes when every value computed for it lies within its bound of the reference "
         "value. The documented accuracy is the table in the README (section Accuracy); each reference table was "
         "made by the script named beside it, installed with it.</p>\n</section>\n";
    s += failures_html(r);
    s += "<footer>Written by probacc2 verify. Checked by: ______________________ &nbsp; Date: ____________</footer>\n";
    s += "</body>\n</html>\n";
    return s;
}

std::string render_verify_json(VerifyRecord const& r) {
    auto field = [](std::string const& name, std::string const& value) { return json_text(name) + ": " + value; };
    auto str = [&](std::string const& name, std::string const& value, bool known = true) {
        return field(name, known && !value.empty() ? json_text(value) : "null");
    };
    std::string s = "{\n";
    s += "  " + field("verdict", json_text(r.passed() ? "passed" : "failed")) + ",\n";
    s += "  " + str("date_time", r.header.date_time) + ",\n";
    s += "  " + field("date_from_environment", r.header.date_from_environment ? "true" : "false") + ",\n";
    s += "  " + field("tool", "{" + str("version", r.header.tool_version) + ", " + str("path", r.tool_path) + ", " +
                                  str("sha256", r.tool_sha256) + "}") + ",\n";
    s += "  " + field("module", "{" + str("path", r.module_path) + ", " + str("sha256", r.module_sha256) + ", " +
                                    str("release", r.header.module_release) + ", " +
                                    str("version", r.header.module_version) + ", " + str("build", r.header.module_build) + "}") + ",\n";
    s += "  " + field("machine", "{" + str("operating_system", r.operating_system) + ", " +
                                     str("processor", r.processor) + ", " + str("c_runtime", r.c_runtime) + ", " +
                                     str("user", r.user, !r.anonymous) + ", " + str("host", r.host, !r.anonymous) +
                                     ", " + field("anonymous", r.anonymous ? "true" : "false") + "}") + ",\n";
    s += "  " + str("references", r.references) + ",\n";
    s += "  " + field("references_supplied", r.references_supplied ? "true" : "false") + ",\n";
    s += "  " + field("seconds", text::json_number(r.seconds)) + ",\n";
    s += "  \"tables\": [";
    for (std::size_t i = 0; i < r.tables.size(); ++i) {
        TableResult const& t = r.tables[i];
        s += std::string(i ? "," : "") + "\n    {" + str("name", t.table.name) + ", " + str("file", t.table.file) + ", " +
             str("sha256", t.sha256) + ", " +
             str("script", t.table.script) + ", " + str("source", t.table.source) + ", " + str("bound", t.table.bound) +
             ",\n     " + field("rows", std::to_string(t.rows)) + ", " + field("passed", std::to_string(t.passed)) +
             ", " + field("worst_error", text::json_number(t.worst_error)) + ", " +
             field("worst_bound", text::json_number(t.worst_bound)) + ", " + str("worst_row", t.worst_row) + ",\n     " +
             str("verdict", table_verdict(t)) + ", " + str("error", t.error) + ", " + str("skipped", t.skipped) +
             ", " + str("stopped", t.stopped) + ", " + field("failure_count", std::to_string(t.failure_count)) + ", \"failures\": [";
        for (std::size_t k = 0; k < t.failures.size(); ++k) {
            plans::RowFailure const& f = t.failures[k];
            s += std::string(k ? ", " : "") + "\n       {" + field("line", std::to_string(f.line)) + ", " +
                 str("row", f.row) + ", " + str("quantity", f.quantity) + ", " + str("expected", f.expected) + ", " +
                 str("obtained", f.obtained) + ", " + field("error", text::json_number(f.error)) + ", " +
                 field("bound", text::json_number(f.bound)) + "}";
        }
        s += "]}";
    }
    s += "\n  ]\n}\n";
    return s;
}

}  // namespace render
