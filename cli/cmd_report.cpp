// probacc2 report: one HTML page about a double-sampling plan, to read on
// screen or print: the plan in words, its curves with the risk points and
// the AOQL, the assessment against given risk points, a table of values.
#include <cmath>
#include <cstdio>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/plan_options.h"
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

constexpr int DEFAULT_DIGITS = 6;  // a printed page: six significant digits unless --digits says otherwise

struct Request {
    DoublePlan plan;
    Model model;
    int rows = DEFAULT_POINTS;
    double x_max = 0;
    int digits = DEFAULT_DIGITS;
    std::string html_path;
    bool assess = false;
    DesignRequest points;  // the AQL and LTPD with their risks, when assessed
};

// A proportion strictly between 0 and 1 from option `name`.
bool read_fraction(ScannedWords const& scanned, char const* name, double* out) {
    const NumberText n = parse_number(scanned.options.at(name));
    if (!n.ok || !(n.value > 0 && n.value < 1)) return false;
    *out = n.value;
    return true;
}

int read_request(ScannedWords const& scanned, Request* r) {
    const auto& words = scanned.positional;
    std::string plan_word;
    if (words.size() == 5) {
        plan_word = words[0] + "," + words[1] + "," + words[2] + "," + words[3] + "," + words[4];
    } else if (words.size() == 1) {
        plan_word = words[0];
    } else {
        return usage_error("a plan is C1 R1 C2 N1 N2 or c1,r1,c2,n1,n2", "report");
    }
    Plan plan;
    std::string error;
    if (!parse_plan(plan_word, &plan, &error)) return usage_error(error, "report");
    if (!std::holds_alternative<DoublePlan>(plan)) return usage_error("report takes a double plan c1,r1,c2,n1,n2", "report");
    r->plan = std::get<DoublePlan>(plan);
    if (!scanned.has("--html")) return usage_error("--html FILE is required: the page to write", "report");
    r->html_path = scanned.options.at("--html");
    if (const std::string problem = file_name_problem("--html", r->html_path); !problem.empty())
        return usage_error(problem, "report");
    if (scanned.has("--digits") && !parse_digits(scanned.options.at("--digits"), &r->digits))
        return usage_error("--digits takes a whole number from 1 to 17", "report");
    if (const int code = read_lot_options(scanned, "report", &r->model); code != EXIT_OK) return code;
    if (const int code = read_grid_options(scanned, "report", r->model, &r->rows, &r->x_max); code != EXIT_OK)
        return code;

    r->assess = scanned.has("--aql") || scanned.has("--ltpd");
    if (r->assess && !(scanned.has("--aql") && scanned.has("--ltpd")))
        return usage_error("--aql and --ltpd go together", "report");
    if (!r->assess && (scanned.has("--alpha") || scanned.has("--beta")))
        return usage_error("--alpha and --beta need --aql and --ltpd", "report");
    if (r->assess) {
        if (!read_fraction(scanned, "--aql", &r->points.aql) || !read_fraction(scanned, "--ltpd", &r->points.ltpd) ||
            !(r->points.aql < r->points.ltpd))
            return usage_error("--aql and --ltpd take proportions with 0 < AQL < LTPD < 1", "report");
        if ((scanned.has("--alpha") && !read_fraction(scanned, "--alpha", &r->points.alpha)) ||
            (scanned.has("--beta") && !read_fraction(scanned, "--beta", &r->points.beta)))
            return usage_error("--alpha and --beta take risks between 0 and 1", "report");
    }
    return EXIT_OK;
}

// Everything the page shows. Returns EXIT_OK, or prints why not and returns
// the exit code.
int compute(ModuleSession& session, Request const& r, ReportData* d) {
    Outcome failure;
    const auto gathered = gather_report(session, r.plan, r.model, r.rows, r.x_max,
                                        r.assess ? std::optional<DesignRequest>(r.points) : std::nullopt, r.digits, &failure);
    if (!gathered) {
        std::fprintf(stderr, "probacc2: %s\n", refusal_message(failure, r.plan, r.model).c_str());
        return exit_code_of(failure);
    }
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

// The page's facts: the plan, the risk points with the measures there, the
// AOQL and the assessment, as assess and compare name them.
std::string json_summary(ReportData const& d, std::string const& path) {
    const std::string q = json_string(d.model.quality_name());
    std::string s = "{\n  \"plan\": " + json_plan(d.plan) + ",\n  \"standard\": " +
                    (d.standard ? json_standard_plan(*d.standard, "  ") : std::string("null")) + ",\n  " +
                    json_model(d.model) + ",\n  \"risk_points\": [";
    const std::pair<RiskPoint const*, Measures const*> points[2] = {{&d.curve.producer, &d.at_producer},
                                                                   {&d.curve.consumer, &d.at_consumer}};
    for (int k = 0; k < 2; ++k) {
        RiskPoint const& r = *points[k].first;
        s += std::string(k ? ",\n                  " : "") + "{\"target\": " + json_number(r.target) + ", ";
        s += r.exists() ? json_measures(*points[k].second, d.model, d.digits)
                        : q + ": null, \"absent\": " + json_string(r.absent);
        s += "}";
    }
    s += "],\n  \"aoql\": " + json_aoql(d.model, d.aoql, d.digits) + ",\n";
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
    s += ",\n  \"html\": " + json_string(path) + "\n}\n";
    return s;
}

// A plan given as --standard: its cell, for a reduced plan with a gap
// P(accepted, normal inspection reinstated) at each row of the table, and
// with --scheme the switching scheme of its cell; EXIT_OK or the failure's
// code, its message printed.
int add_standard_plan(ModuleSession& session, StandardPlan const& plan, bool scheme, int rows, ReportData* data) {
    data->standard = plan;
    auto failed = [](Outcome const& failure) {
        std::fprintf(stderr, "probacc2: %s\n", describe(failure).c_str());
        return exit_code_of(failure);
    };
    if (plan.has_reinstatement_gap()) {
        for (Measures const& m : data->table) {
            const TableAcceptance a = table_plan_acceptance(plan, data->model, m.x, session);
            if (!a.ok) return failed(a.failure);
            data->reinstate.push_back(a.reinstate);
        }
    }
    if (scheme) {
        const SchemeOcCurve curve = scheme_oc_curve(plan.request, rows, 0, session);
        if (!curve.failure.ok()) return failed(curve.failure);
        data->scheme = curve;
    }
    return EXIT_OK;
}

}  // namespace

int run_report(std::vector<std::string> const& words, Globals const& globals) {
    static constexpr OptionRule options[] = {
        {"--help", false}, {"--html", true}, {"--lot", true},   {"--rectify", true}, {"--aql", true},   {"--ltpd", true},
        {"--alpha", true}, {"--beta", true}, {"--points", true}, {"--max", true},     {"--digits", true},
        {"--json", false}, {"--scheme", false}};
    const ScannedWords scanned = scan_words(words, options);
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

    ModuleSession session;
    if (const int code = open_module(session, globals.module_path); code != EXIT_OK) return code;
    std::string error;
    ReportData data;
    if (const int code = compute(session, request, &data); code != EXIT_OK) return code;
    if (!globals.standard_plans.empty()) {
        if (const int code = add_standard_plan(session, globals.standard_plans.front(), scanned.has("--scheme"),
                                               request.rows, &data);
            code != EXIT_OK)
            return code;
    }
    if (!write_output_file(request.html_path, render_report_html(data), &error)) {
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_SYSTEM;
    }
    standard_output().write(scanned.has("--json") ? json_summary(data, request.html_path) : text_summary(data, request.html_path));
    return EXIT_OK;
}

}  // namespace cli
