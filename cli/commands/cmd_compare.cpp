// probacc2 compare: several plans, double and single, side by side: their
// risk points, ASN there and AOQL in one table, their curves on one grid of
// lot qualities, and the OC curves (and on request the ASN curves) overlaid
// in one SVG picture.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli/options/arguments.h"
#include "cli/commands/commands.h"
#include "cli/options/options.h"
#include "cli/io/output.h"
#include "cli/options/plan_options.h"
#include "cli/options/standard_plans.h"
#include "plans/compare.h"
#include "render/curve_pictures.h"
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

// What the command line asks for: the comparison, and how to show it.
struct Request : ComparisonRequest {
    // The cell of each plan given as --standard (nullopt for the others).
    std::vector<std::optional<StandardPlan>> standards;
    bool asn = false;
    int digits = DIGITS_READABLE;
    std::vector<std::string> words;  // each plan as given
};

// "plan 2 ('1,2,3,5,5'): " before a refusal of a plan.
std::string failure_label(Request const& request, std::size_t index) {
    return "plan " + std::to_string(index + 1) + " (" + quoted_input(request.words[index]) + "): ";
}

// Judges every plan as PROBACC2 judges its arguments, then whether the lot
// holds its samples; EXIT_OK or the refusal's code.
int judge_plans(AcceptanceSource& source, Request* request) {
    for (std::size_t i = 0; i < request->plans.size(); ++i) {
        const std::string label = failure_label(*request, i);
        if (const int code = judge_plan(source, &request->plans[i], label); code != EXIT_OK) return code;
        if (const int code = check_lot_holds(request->plans[i], request->model, label); code != EXIT_OK) return code;
    }
    return EXIT_OK;
}

std::string risk_text(Model const& model, RiskPoint const& r, int digits) {
    return r.exists() ? quality_text(model, r.x, digits) : "none";
}
std::string asn_text(RiskPoint const& r, Measures const& m, int digits) {
    return r.exists() ? probability_text(m.asn, digits) : "-";
}

std::string sample_sizes(Plan const& plan) {
    if (auto const* single = std::get_if<SinglePlan>(&plan)) return shortest(single->n);
    DoublePlan const& d = std::get<DoublePlan>(plan);
    return shortest(d.n1) + " + " + shortest(d.n2);
}

bool is_single(Plan const& plan) { return std::holds_alternative<SinglePlan>(plan); }

void print_table(Request const& request, std::vector<ComparedPlan> const& plans, std::string const& svg_path) {
    Output& out = standard_output();
    Model const& model = request.model;
    const std::string q = model.quality_name();
    const int digits = request.digits;
    out.write("Comparison of " + std::to_string(plans.size()) + (plans.size() == 1 ? " plan\n  " : " plans\n  ") +
              compared_model_words(model) + "\n\n");

    std::vector<std::vector<std::string>> rows;
    const std::string producer = target_text(PRODUCER_TARGET), consumer = target_text(CONSUMER_TARGET);
    std::vector<std::string> head = {"#",          "plan", "samples", q + " at Pa " + producer, q + " at Pa " + consumer,
                                     "ASN at " + producer, "ASN at " + consumer};
    if (model.rectifying()) head.insert(head.end(), {"AOQL", "at " + q});
    rows.push_back(head);
    for (std::size_t i = 0; i < plans.size(); ++i) {
        ComparedPlan const& c = plans[i];
        std::vector<std::string> row = {std::to_string(i + 1), plan_label(c.plan), sample_sizes(c.plan),
                                        risk_text(model, c.curve.producer, digits), risk_text(model, c.curve.consumer, digits),
                                        asn_text(c.curve.producer, c.producer, digits),
                                        asn_text(c.curve.consumer, c.consumer, digits)};
        if (c.aoql) row.insert(row.end(), {probability_text(c.aoql->aoql, digits), quality_text(model, c.aoql->x, digits)});
        rows.push_back(row);
    }
    out.write(aligned_table(rows));
    for (std::size_t i = 0; i < plans.size(); ++i)
        if (request.standards[i])
            out.write("Plan " + std::to_string(i + 1) + ":" + standard_plan_lines(*request.standards[i]).substr(1));
    for (std::size_t i = 0; i < plans.size(); ++i)
        for (RiskPoint const* r : {&plans[i].curve.producer, &plans[i].curve.consumer})
            if (!r->exists()) out.write("Plan " + std::to_string(i + 1) + ": " + r->absent + "\n");

    out.write("\nP(accept)" + std::string(request.asn ? " and ASN" : "") + " of each plan (columns by number):\n");
    rows.clear();
    head = {q};
    for (std::size_t i = 0; i < plans.size(); ++i) head.push_back("pa " + std::to_string(i + 1));
    if (request.asn)
        for (std::size_t i = 0; i < plans.size(); ++i) head.push_back("asn " + std::to_string(i + 1));
    rows.push_back(head);
    for (std::size_t k = 0; k < plans.front().table.size(); ++k) {
        std::vector<std::string> row = {shortest(plans.front().table[k].x)};
        for (ComparedPlan const& c : plans) row.push_back(probability_text(c.table[k].pa, digits));
        if (request.asn)
            for (ComparedPlan const& c : plans) row.push_back(probability_text(c.table[k].asn, digits));
        rows.push_back(row);
    }
    out.write(aligned_table(rows));
    if (!svg_path.empty()) out.write("\nPlot written to " + shown_file_name(svg_path) + "\n");
}

std::string json_any_plan(Plan const& plan) {
    return std::visit([](auto const& p) { return json_plan(p); }, plan);
}

void print_json(Request const& request, std::vector<ComparedPlan> const& plans, std::string const& svg_path) {
    Model const& model = request.model;
    const std::string q = json_string(model.quality_name());
    const int digits = request.digits;
    std::string s = "{\n  " + json_model(model) + ",\n  \"quality\": " + q + ",\n  \"plans\": [\n";
    for (std::size_t i = 0; i < plans.size(); ++i) {
        ComparedPlan const& c = plans[i];
        s += "    {\"kind\": " + json_string(is_single(c.plan) ? "single" : "double") +
             ", \"plan\": " + json_any_plan(c.plan) + ",\n     \"standard\": " +
             (request.standards[i] ? json_standard_plan(*request.standards[i], "     ") : std::string("null")) +
             ",\n     \"risk_points\": [";
        const std::pair<RiskPoint const*, Measures const*> points[2] = {{&c.curve.producer, &c.producer},
                                                                       {&c.curve.consumer, &c.consumer}};
        for (int k = 0; k < 2; ++k) {
            RiskPoint const& r = *points[k].first;
            s += std::string(k ? ",\n                     " : "") + "{\"target\": " + json_number(r.target) + ", ";
            s += r.exists() ? json_measures(*points[k].second, model, digits)
                            : q + ": null, \"absent\": " + json_string(r.absent);
            s += "}";
        }
        s += "],\n     \"aoql\": ";
        s += json_aoql(model, c.aoql, digits);
        s += ",\n     \"curve\": [";
        // Written as it is made, row by row: the whole text of a large
        // comparison is many times the curves it shows.
        for (std::size_t k = 0; k < c.table.size(); ++k) {
            s += std::string(k ? ",\n       " : "\n       ") + "{" + json_measures(c.table[k], model, digits) + "}";
            standard_output().write(s);
            s.clear();
        }
        s += "]}" + std::string(i + 1 < plans.size() ? ",\n" : "\n");
    }
    s += "  ],\n  \"svg\": " + (svg_path.empty() ? std::string("null") : json_string(svg_path)) + "\n}\n";
    standard_output().write(s);
}

std::string render(Request const& request, std::vector<ComparedPlan> const& plans) {
    const std::vector<Plot> pictures = compare_plots(plans, request.model, request.asn);
    if (pictures.size() == 1) return render_plot_svg(pictures.front());
    return render_stacked_svg(pictures, "OC and ASN curves of " + std::to_string(plans.size()) + (plans.size() == 1 ? " plan" : " plans"), true);
}

// Reads the command line into *request; returns EXIT_OK or the usage error's code.
int read_request(ScannedWords const& scanned, std::vector<StandardPlan> const& standards, Request* request) {
    if (const int code = read_digits(scanned, "compare", !scanned.has("--json"), &request->digits); code != EXIT_OK)
        return code;
    if (const int code = read_lot(scanned, "compare", &request->model); code != EXIT_OK) return code;
    if (scanned.positional.empty()) return usage_error("give one plan or more: c1,r1,c2,n1,n2 or n,c", "compare");
    // The --standard plans stand among the words in their order, as their plan words.
    std::size_t next_standard = 0;
    for (std::string const& word : scanned.positional) {
        if (next_standard < standards.size() && word == standard_plan_word(standards[next_standard]))
            request->standards.push_back(standards[next_standard++]);
        else
            request->standards.push_back(std::nullopt);
        Plan plan;
        std::string error;
        if (!parse_plan(word, &plan, &error)) return usage_error(error, "compare");
        request->plans.push_back(plan);
        request->words.push_back(word);
    }
    if (const int code = read_grid(scanned, "compare", request->model, &request->points, &request->x_max);
        code != EXIT_OK)
        return code;
    if (const std::string problem = comparison_size_problem(*request); !problem.empty())
        return usage_error(problem, "compare");
    request->asn = scanned.has("--asn");
    return EXIT_OK;
}

}  // namespace

int run_compare(std::vector<std::string> const& words, Globals const& globals) {
    const ScannedWords scanned = scan_command(words, "compare");
    if (!scanned.error.empty()) return usage_error(scanned.error, "compare");
    if (scanned.has("--help")) {
        standard_output().write(help_text("compare"));
        return EXIT_OK;
    }
    if (scanned.has("--svg") && scanned.has("--no-svg"))
        return usage_error("--svg and --no-svg exclude each other", "compare");
    Request request;
    if (const int code = read_request(scanned, globals.standard_plans, &request); code != EXIT_OK) return code;
    std::string svg_path;
    if (const int code = read_file_option(scanned, "--svg", "compare", &svg_path); code != EXIT_OK) return code;

    answers::ModuleSource session;
    if (const int code = open_module(session, globals.module_path); code != EXIT_OK) return code;
    if (const int code = judge_plans(session, &request); code != EXIT_OK) return code;
    std::string error;
    ComparisonFailure failure;
    const auto compared = compare_plans(session, request, &failure);
    if (!compared) return report_refusal(failure.outcome, failure_label(request, failure.plan));
    std::vector<ComparedPlan> const& plans = *compared;
    if (!svg_path.empty() && !write_output_file(svg_path, render(request, plans), &error)) {
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_SYSTEM;
    }
    if (goes_to_standard_output(svg_path)) return EXIT_OK;  // the plot alone on standard output
    if (scanned.has("--json"))
        print_json(request, plans, svg_path);
    else
        print_table(request, plans, svg_path);
    return EXIT_OK;
}

}  // namespace cli
