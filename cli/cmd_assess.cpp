// probacc2 assess: whether a double plan meets a producer's and a
// consumer's risk point, with its ASN at both and the AOQL with a lot size.
#include <optional>

#include "answers/module_source.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/plan_options.h"
#include "cli/risk_point_options.h"
#include "plans/design.h"
#include "plans/table_plan_acceptance.h"
#include "render/design_words.h"
#include "render/plan_json.h"
#include "render/plan_words.h"
#include "render/standard_plan_text.h"
#include "text/numbers.h"
#include "text/read_number.h"

namespace cli {

using namespace plans;
using namespace render;
using namespace text;

int run_assess(std::vector<std::string> const& words, Globals const& globals) {
    const ScannedWords scanned = scan_command(words, "assess");
    if (!scanned.error.empty()) return usage_error(scanned.error, "assess");
    if (scanned.has("--help")) {
        standard_output().write(help_text("assess"));
        return EXIT_OK;
    }
    DoublePlan plan;
    if (const int code = read_plan_numbers(scanned.positional, "assess", &plan); code != EXIT_OK) return code;
    DesignRequest request;
    int digits = DIGITS_READABLE;
    if (const int code = read_points(scanned, "assess", &request, &digits); code != EXIT_OK) return code;
    Model const& model = request.model;

    answers::ModuleSource session;
    if (const int code = open_module(session, globals.module_path); code != EXIT_OK) return code;
    if (const int code = judge_plan(session, &plan); code != EXIT_OK) return code;
    if (const int code = check_lot_holds(plan, model); code != EXIT_OK) return code;
    Outcome failure;
    const auto a = assess_plan(session, plan, request, &failure);
    bool failed = !a;
    const auto aoql = a ? aoql_of(session, plan, model, &failure, &failed) : std::nullopt;
    if (failed) return report_refusal(failure);

    // A plan given as --standard: its cell, and for a reduced plan with a
    // gap P(accepted, normal inspection reinstated) at both points.
    std::optional<StandardPlan> standard;
    double reinstate[2] = {0, 0};
    if (!globals.standard_plans.empty()) {
        standard = globals.standard_plans.front();
        Measures const* at[2] = {&a->at_aql, &a->at_ltpd};
        for (int i = 0; i < 2 && standard->has_reinstatement_gap(); ++i) {
            const TableAcceptance t = table_plan_acceptance(*standard, model, at[i]->x, session);
            if (!t.ok) return report_refusal(t.failure);
            reinstate[i] = t.reinstate;
        }
    }
    const bool gap = standard && standard->has_reinstatement_gap();

    if (scanned.has("--json")) {
        std::string s = "{\n  \"plan\": " + json_plan(plan) + ",\n  \"standard\": " +
                        (standard ? json_standard_plan(*standard, "  ") : std::string("null")) + ",\n  " +
                        json_model(model) + ",\n  " + json_request(request) + ",\n" + json_points(*a, request, digits) +
                        ",\n  \"met\": " + (a->met() ? "true" : "false") + ",\n  \"aoql\": " +
                        json_aoql(model, aoql, digits);
        if (gap)
            s += ",\n  \"reinstate\": {\"aql\": " + json_measure(reinstate[0], digits) + ", \"ltpd\": " +
                 json_measure(reinstate[1], digits) + "}";
        standard_output().write(s + "\n}\n");
    } else {
        std::string s = "Assessment of the double-sampling plan " + plan_text(plan) + "\n";
        s += plan_in_words(plan, model);
        if (standard) s += standard_plan_lines(*standard);
        s += "\n" + points_table(request, *a, digits) + "\n";
        if (gap)
            s += "Accepted with normal inspection reinstated: P = " + probability_text(reinstate[0], digits) +
                 " at the AQL, " + probability_text(reinstate[1], digits) + " at the LTPD (part of P(accept)).\n";
        s += aoql_line(model, aoql, digits);
        s += assessment_verdict(*a) + "\n";
        standard_output().write(s);
    }
    return a->met() ? EXIT_OK : EXIT_NOT_MET;
}

}  // namespace cli
