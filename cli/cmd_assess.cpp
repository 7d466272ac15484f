// probacc2 assess: whether a double plan meets a producer's and a
// consumer's risk point, with its ASN at both and the AOQL with a lot size.
#include <optional>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/module_session.h"
#include "cli/output.h"
#include "cli/plan_options.h"
#include "cli/risk_point_options.h"
#include "numeric/limits.h"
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

namespace {

int read_plan_words(std::vector<std::string> const& positional, DoublePlan* plan) {
    if (positional.size() != 5)
        return usage_error("a plan is 5 numbers (c1 r1 c2 n1 n2), got " + std::to_string(positional.size()), "assess");
    double* fields[5] = {&plan->c1, &plan->r1, &plan->c2, &plan->n1, &plan->n2};
    for (int i = 0; i < 5; ++i) {
        const auto n = parse_whole(positional[i], 0, LARGEST_COUNT);
        if (!n)
            return usage_error("argument " + std::to_string(i + 1) + " (" + std::string(argument_name(i + 1, 6)) +
                                   ") takes a whole number from 0 to " + shortest(LARGEST_PARAMETER) + " (here " +
                                   positional[i] + ")",
                               "assess");
        *fields[i] = static_cast<double>(*n);
    }
    return EXIT_OK;
}

}  // namespace

int run_assess(std::vector<std::string> const& words, Globals const& globals) {
    static constexpr OptionRule options[] = {{"--help", false}, {"--aql", true},  {"--alpha", true},
                                             {"--ltpd", true},  {"--beta", true}, {"--lot", true},
                                             {"--rectify", true}, {"--json", false}, {"--digits", true}};
    const ScannedWords scanned = scan_words(words, options);
    if (!scanned.error.empty()) return usage_error(scanned.error, "assess");
    if (scanned.has("--help")) {
        standard_output().write(help_text("assess"));
        return EXIT_OK;
    }
    DoublePlan plan;
    if (const int code = read_plan_words(scanned.positional, &plan); code != EXIT_OK) return code;
    DesignRequest request;
    int digits = DIGITS_SHORTEST;
    if (const int code = read_points(scanned, "assess", &request, &digits); code != EXIT_OK) return code;
    Model const& model = request.model;
    if (model.rectify > 0 && model.rectify < plan.n1 + plan.n2)
        return usage_error("--rectify " + shortest(model.rectify) + ": the lot must hold both samples (n1 + n2 = " +
                               shortest(plan.n1 + plan.n2) + ")",
                           "assess");

    ModuleSession session;
    if (const int code = open_module(session, globals.module_path); code != EXIT_OK) return code;
    Outcome failure;
    const auto a = assess_plan(session, plan, request, &failure);
    bool failed = !a;
    const auto aoql = a ? aoql_of(session, plan, model, &failure, &failed) : std::nullopt;
    if (failed) return report_failure(refusal_message(failure, plan, model), failure);

    // A plan given as --standard: its cell, and for a reduced plan with a
    // gap P(accepted, normal inspection reinstated) at both points.
    std::optional<StandardPlan> standard;
    double reinstate[2] = {0, 0};
    if (!globals.standard_plans.empty()) {
        standard = globals.standard_plans.front();
        Measures const* at[2] = {&a->at_aql, &a->at_ltpd};
        for (int i = 0; i < 2 && standard->has_reinstatement_gap(); ++i) {
            const TableAcceptance t = table_plan_acceptance(*standard, model, at[i]->x, session);
            if (!t.ok) return report_failure(refusal_message(t.failure, plan, model), t.failure);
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
