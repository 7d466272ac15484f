// probacc2 report: one HTML page about a double-sampling plan, to read on
// screen or print: the plan in words, its curves with the risk points and
// the AOQL, the assessment against given risk points, a table of values.
#include <cmath>
#include <cstdio>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/plan_options.h"
#include "cli/record_header.h"
#include "plans/design.h"
#include "plans/switching_scheme.h"
#include "plans/table_plan_acceptance.h"
#include "render/curve_pictures.h"
#include "render/html_report.h"
#include "render/plan_json.h"
#include "render/plan_words.h"
#include "render/standard_plan_text.h"
#include "text/numbers.h"
#include "text/quote.h"
#include "text/read_number.h"
#include "text/table.h"

namespace cli {

using namespace plans;
using namespace render;
using namespace text;

namespace {

struct Request {
    DoublePlan plan;
    Model model;
    int rows = DEFAULT_POINTS;
    double x_max = 0;
    int digits = DIGITS_READABLE;        // the page's
    int json_digits = DIGITS_SHORTEST;  // the --json summary's
    std::string html_path;
    std::string title;     // --title: the page's own title; empty for the plan's
    bool assess = false;
    DesignRequest points;  // the AQL and LTPD with their risks, when assessed
};

int read_request(ScannedWords const& scanned, Request* r) {
    const auto& words = scanned.positional;
    if (words.size() == 5) {
        if (const int code = read_plan_numbers(words, "report", &r->plan); code != EXIT_OK) return code;
    } else if (words.size() == 1) {
        Plan plan;
        std::string error;
        if (!parse_plan(words[0], &plan, &error)) return usage_error(error, "report");
        if (!std::holds_alternative<DoublePlan>(plan))
            return usage_error("report takes a double plan c1,r1,c2,n1,n2", "report");
        r->plan = std::get<DoublePlan>(plan);
    } else {
        return usage_error("a plan is C1 R1 C2 N1 N2 or c1,r1,c2,n1,n2", "report");
    }
    if (!scanned.has("--html")) return usage_error("--html FILE is required: the page to write", "report");
    if (const int code = read_file_option(scanned, "--html", "report", &r->html_path); code != EXIT_OK) return code;
    if (scanned.has("--title")) {
        r->title = scanned.options.at("--title");
        if (!plain_text(r->title))
            return usage_error("--title takes UTF-8 text without control characters (here " + quoted_input(r->title) +
                                   ")",
                               "report");
    }
    if (const int code = read_digits(scanned, "report", true, &r->digits); code != EXIT_OK) return code;
    if (scanned.has("--digits")) r->json_digits = r->digits;
    if (const int code = read_lot(scanned, "report", &r->model); code != EXIT_OK) return code;
    if (const int code = read_grid(scanned, "report", r->model, &r->rows, &r->x_max); code != EXIT_OK) return code;
    r->points.model = r->model;
    return read_risk_points(scanned, "report", false, &r->points, &r->assess);
}

// Everything the page shows. Returns EXIT_OK, or prints why not and returns
// the exit code.
int compute(answers::ModuleSource& session, Request const& r, ReportData* d) {
    Outcome failure;
    const auto gathered = gather_report(session, r.plan, r.model, r.rows, r.x_max,
                                        r.assess ? std::optional<DesignRequest>(r.points) : std::nullopt, r.digits, &failure);
    if (!gathered) return report_refusal(failure);
    *d = *gathered;
    return EXIT_OK;
}

std::string text_summary(ReportData const& d, std::string const& path) {
    std::string s = "Report on the plan " + plan_text(d.plan) + (d.standard ? " (" + d.standard->reference() + ")" : "") +
                    " written to " + shown_file_name(path) + "\n";
    if (d.assessment)
        s += std::string("Producer's risk at the AQL ") + (d.assessment->producer_met ? "met" : "not met") +
             ", consumer's risk at the LTPD " + (d.assessment->consumer_met ? "met" : "not met") + "\n";
    return s;
}

// The record's header and inputs as the page states them.
std::string json_record(ReportData const& d) {
    std::vector<std::string> command = {"probacc2"};
    std::string words;
    for (std::string const& w : d.command_line) {
        words += (words.empty() ? "" : ", ") + json_string(w);
        command.push_back(w);
    }
    RecordHeader const& h = d.header;
    return "{\"date_time\": " + json_string(h.date_time) +
           ", \"date_from_environment\": " + (h.date_from_environment ? "true" : "false") +
           ", \"tool_version\": " + json_string(h.tool_version) + ",\n             \"module\": {\"release\": " +
           json_string(h.module_release) + ", \"version\": " + json_string(h.module_version) +
           ", \"build\": " + json_string(h.module_build) + "},\n             \"arguments\": [" + words +
           "],\n             \"command\": " + json_string(shell_command(command)) + "}";
}

// The page's facts: the plan, the risk points with the measures there, the
// AOQL and the assessment, as assess and compare name them.
std::string json_summary(ReportData d, std::string const& path, int digits) {
    d.digits = digits;
    const std::string q = json_string(d.model.quality_name());
    std::string s = "{\n  \"plan\": " + json_plan(d.plan) + ",\n  \"standard\": " +
                    (d.standard ? json_standard_plan(*d.standard, "  ") : std::string("null")) + ",\n  " +
                    json_model(d.model) + ",\n  \"risk_points\": [";
    auto point = [&](RiskPoint const& r, Measures const& m) {
        std::string t = "{\"target\": " + json_number(r.target) + ", ";
        t += r.exists() ? json_measures(m, d.model, d.digits) +
                              ", \"p_reject\": " + json_measure(rejection_probability(m.pa), d.digits)
                        : q + ": null, \"absent\": " + json_string(r.absent);
        return t + "}";
    };
    s += point(d.curve.producer, d.at_producer) + ",\n                  " + point(d.curve.consumer, d.at_consumer);
    s += "],\n  \"indifference\": " + point(d.indifference, d.at_indifference);
    s += ",\n  \"aoql\": " + json_aoql(d.model, d.aoql, d.digits) + ",\n";
    if (d.assessment)
        s += json_points(*d.assessment, d.points, d.digits) + ",\n  \"met\": " + (d.assessment->met() ? "true" : "false");
    else
        s += "  \"aql\": null,\n  \"ltpd\": null,\n  \"met\": null";
    s += ",\n  \"scheme\": ";
    if (d.scheme && d.scheme->at_aql) {
        SchemeOc const& o = d.scheme->at_aql->oc;
        s += "{\"normal\": " + json_string(d.scheme->table.normal->reference()) + ", \"tightened\": " +
             json_string(d.scheme->table.tightened->reference()) + ", \"at_aql\": {\"p\": " +
             json_measure(d.scheme->at_aql->p, d.digits) + ", \"pa_normal\": " + json_measure(o.pa_normal, d.digits) +
             ", \"pa_tightened\": " + json_measure(o.pa_tightened, d.digits) + ", \"pa_scheme\": " +
             json_measure(o.pa, d.digits) + ", \"fraction_normal\": " + json_measure(o.fraction_normal, d.digits) + "}}";
    } else if (d.scheme) {
        s += "{\"normal\": " + json_string(d.scheme->table.normal->reference()) + ", \"tightened\": " +
             json_string(d.scheme->table.tightened->reference()) + ", \"at_aql\": null}";
    } else {
        s += "null";
    }
    s += ",\n  \"title\": " + (d.title.empty() ? std::string("null") : json_string(d.title));
    s += ",\n  \"record\": " + json_record(d);
    s += ",\n  \"html\": " + json_string(path) + "\n}\n";
    return s;
}

}  // namespace

int run_report(std::vector<std::string> const& words, Globals const& globals) {
    const ScannedWords scanned = scan_command(words, "report");
    if (!scanned.error.empty()) return usage_error(scanned.error, "report");
    if (scanned.has("--help")) {
        standard_output().write(help_text("report"));
        return EXIT_OK;
    }
    Request request;
    if (const int code = read_request(scanned, &request); code != EXIT_OK) return code;
    if (scanned.has("--scheme") && globals.standard_plans.empty())
        return usage_error("--scheme needs the plan as --standard LOT:LEVEL:AQL, whose cell the scheme belongs to",
                           "report");

    answers::ModuleSource session;
    if (const int code = open_module(session, globals.module_path); code != EXIT_OK) return code;
    if (const int code = judge_plan(session, &request.plan); code != EXIT_OK) return code;
    if (const int code = check_lot_holds(request.plan, request.model); code != EXIT_OK) return code;
    std::string error;
    ReportData data;
    if (const int code = compute(session, request, &data); code != EXIT_OK) return code;
    data.header = record_header(session);
    data.title = request.title;
    data.command_line = globals.command_line;
    if (!globals.standard_plans.empty()) {
        Outcome failure;
        if (!add_standard_plan(session, globals.standard_plans.front(), scanned.has("--scheme"), request.rows, &data,
                               &failure)) {
            std::fprintf(stderr, "probacc2: %s\n", describe(failure).c_str());
            return exit_code_of(failure);
        }
    }
    if (!write_output_file(request.html_path, render_report_html(data), &error)) {
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_SYSTEM;
    }
    if (goes_to_standard_output(request.html_path)) return EXIT_OK;  // the page alone on standard output
    standard_output().write(scanned.has("--json") ? json_summary(data, request.html_path, request.json_digits) : text_summary(data, request.html_path));
    return EXIT_OK;
}

}  // namespace cli
