// probacc2 assess: whether a double plan meets a producer's and a
// consumer's risk point, with its ASN at both and the AOQL with a lot size.
// probacc2 design: the double plan with the least ASN meeting both points,
// and the smallest single plan meeting them, for comparison.
#include <chrono>
#include <cmath>
#include <cstdio>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/module_session.h"
#include "cli/output.h"
#include "plans/design.h"
#include "plans/table_plan_acceptance.h"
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

// The risk points and the model, as both commands read them.
int read_points(ScannedWords const& scanned, char const* command, DesignRequest* r, int* digits) {
    if (scanned.has("--digits") && !parse_digits(scanned.options.at("--digits"), digits))
        return usage_error("--digits takes a whole number from 1 to 17", command);
    struct Fraction {
        char const* option;
        double* value;
        bool required;
    };
    const Fraction fractions[] = {
        {"--aql", &r->aql, true}, {"--alpha", &r->alpha, false}, {"--ltpd", &r->ltpd, true}, {"--beta", &r->beta, false}};
    for (Fraction const& f : fractions) {
        if (!scanned.has(f.option)) {
            if (f.required) return usage_error(std::string(f.option) + " is required", command);
            continue;
        }
        const NumberText n = parse_number(scanned.options.at(f.option));
        if (!n.ok) return usage_error(std::string(f.option) + ": " + n.error, command);
        if (!(n.value > 0 && n.value < 1))
            return usage_error(std::string(f.option) + " takes a number between 0 and 1 (here " +
                                   scanned.options.at(f.option) + ")",
                               command);
        *f.value = n.value;
    }
    if (!(r->aql < r->ltpd)) return usage_error("the AQL must lie below the LTPD", command);
    if (scanned.has("--lot") && scanned.has("--rectify"))
        return usage_error("--lot and --rectify exclude each other: with --lot the lot is N", command);
    for (char const* option : {"--lot", "--rectify"}) {
        if (!scanned.has(option)) continue;
        const auto n = parse_whole(scanned.options.at(option), 2, 2147483647);
        if (!n) return usage_error(std::string(option) + " takes a whole lot size from 2 to 2147483647", command);
        if (std::string(option) == "--lot") {
            r->model.kind = plans::ModelKind::LotSize;
            r->model.N = static_cast<double>(*n);
        } else {
            r->model.rectify = static_cast<double>(*n);
        }
    }
    if (r->model.lot_size_model() && !(r->aql_x() < r->ltpd_x()))
        return usage_error("in a lot of " + shortest(r->model.N) + " the AQL and the LTPD give D = " +
                               shortest(r->aql_x()) + " and D = " + shortest(r->ltpd_x()) +
                               " (D = round(P N)); they must differ",
                           command);
    return EXIT_OK;
}

bool open_session(ModuleSession& session, Globals const& globals) {
    std::string error;
    if (session.open(globals.module_path, &error)) return true;
    std::fprintf(stderr, "probacc2: %s\n", error.c_str());
    return false;
}

int report_failure(Outcome const& failure) {
    std::fprintf(stderr, "probacc2: %s\n", describe(failure).c_str());
    return exit_code_of(failure);
}

// The two points as a table: quality, P(accept), risk, its limit, met, ASN.
std::string points_table(DesignRequest const& r, Assessment const& a, int digits) {
    Model const& m = r.model;
    std::vector<std::vector<std::string>> rows = {{"", m.quality_name(), "P(accept)", "risk", "at most", "met", "ASN"}};
    rows.push_back({"AQL", quality_text(m, a.at_aql.x, digits), probability_text(a.at_aql.pa, digits),
                    probability_text(a.producer_risk, digits), shortest(r.alpha), a.producer_met ? "yes" : "no",
                    probability_text(a.at_aql.asn, digits)});
    rows.push_back({"LTPD", quality_text(m, a.at_ltpd.x, digits), probability_text(a.at_ltpd.pa, digits),
                    probability_text(a.consumer_risk, digits), shortest(r.beta), a.consumer_met ? "yes" : "no",
                    probability_text(a.at_ltpd.asn, digits)});
    return aligned_table(rows);
}

std::string aoql_line(Model const& m, std::optional<Aoql> const& aoql, int digits) {
    if (!aoql) return "";
    return "AOQL: " + probability_text(aoql->aoql, digits) + " at " + m.quality_name() + " = " +
           quality_text(m, aoql->x, digits) + " (rectifying inspection of lots of " + shortest(m.rectifying_lot()) + ")\n";
}

// The AOQL where there is a lot size; nullopt without one. *failed on a
// failed call.
std::optional<Aoql> aoql_of(ModuleSession& session, DoublePlan const& plan, Model const& model, Outcome* failure,
                            bool* failed) {
    *failed = false;
    if (!model.rectifying()) return std::nullopt;
    auto a = double_plan_aoql(session, plan, model, failure);
    *failed = !a;
    return a;
}

int read_plan_words(std::vector<std::string> const& positional, DoublePlan* plan) {
    if (positional.size() != 5)
        return usage_error("a plan is 5 numbers (c1 r1 c2 n1 n2), got " + std::to_string(positional.size()), "assess");
    double* fields[5] = {&plan->c1, &plan->r1, &plan->c2, &plan->n1, &plan->n2};
    for (int i = 0; i < 5; ++i) {
        const auto n = parse_whole(positional[i], 0, 2147483647);
        if (!n)
            return usage_error("argument " + std::to_string(i + 1) + " (" + std::string(argument_name(i + 1, 6)) +
                                   ") takes a whole number from 0 to 2147483647 (here " + positional[i] + ")",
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
    if (!open_session(session, globals)) return EXIT_SYSTEM;
    Outcome failure;
    const auto a = assess_plan(session, plan, request, &failure);
    if (!a) return report_failure(failure);
    bool failed = false;
    const auto aoql = aoql_of(session, plan, model, &failure, &failed);
    if (failed) return report_failure(failure);

    // A plan given as --standard: its cell, and for a reduced plan with a
    // gap P(accepted, normal inspection reinstated) at both points.
    std::optional<StandardPlan> standard;
    double reinstate[2] = {0, 0};
    if (!globals.standard_plans.empty()) {
        standard = globals.standard_plans.front();
        Measures const* at[2] = {&a->at_aql, &a->at_ltpd};
        for (int i = 0; i < 2 && standard->has_reinstatement_gap(); ++i) {
            const TableAcceptance t = table_plan_acceptance(*standard, model, at[i]->x, session);
            if (!t.ok) return report_failure(t.failure);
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
        if (a->met())
            s += "The plan meets both risk points.\n";
        else if (!a->producer_met && !a->consumer_met)
            s += "The plan meets neither risk point.\n";
        else
            s += std::string("The plan does not meet the ") + (a->producer_met ? "consumer's" : "producer's") +
                 " risk point.\n";
        standard_output().write(s);
    }
    return a->met() ? EXIT_OK : EXIT_NOT_MET;
}

int run_design(std::vector<std::string> const& words, Globals const& globals) {
    static constexpr OptionRule options[] = {
        {"--help", false}, {"--aql", true},  {"--alpha", true},    {"--ltpd", true},   {"--beta", true},
        {"--lot", true},   {"--n2", true},   {"--r1", true},       {"--minimise", true}, {"--max-c", true},
        {"--json", false}, {"--digits", true}};
    const ScannedWords scanned = scan_words(words, options);
    if (!scanned.error.empty()) return usage_error(scanned.error, "design");
    if (scanned.has("--help")) {
        standard_output().write(help_text("design"));
        return EXIT_OK;
    }
    if (!scanned.positional.empty()) return usage_error("design takes no plan, only options", "design");
    DesignRequest request;
    int digits = DIGITS_SHORTEST;
    if (const int code = read_points(scanned, "design", &request, &digits); code != EXIT_OK) return code;
    if (scanned.has("--n2")) {
        const std::string v = scanned.options.at("--n2");
        if (v == "equal") request.n2 = SecondSample::Equal;
        else if (v == "double") request.n2 = SecondSample::Double;
        else if (v == "free") request.n2 = SecondSample::Free;
        else return usage_error("--n2 takes equal, double or free", "design");
    }
    if (scanned.has("--r1")) {
        const std::string v = scanned.options.at("--r1");
        if (v == "free") request.r1_free = true;
        else if (v != "c2+1") return usage_error("--r1 takes c2+1 or free", "design");
    }
    if (scanned.has("--minimise")) {
        const std::string v = scanned.options.at("--minimise");
        if (v == "asn-aql") request.minimise = DesignObjective::AsnAql;
        else if (v == "asn-ltpd") request.minimise = DesignObjective::AsnLtpd;
        else if (v == "asn-max") request.minimise = DesignObjective::AsnMax;
        else return usage_error("--minimise takes asn-aql, asn-ltpd or asn-max", "design");
    }
    if (scanned.has("--max-c")) {
        const auto k = parse_whole(scanned.options.at("--max-c"), 1, 200);
        if (!k) return usage_error("--max-c takes a whole number from 1 to 200", "design");
        request.max_c = static_cast<double>(*k);
    }

    ModuleSession session;
    if (!open_session(session, globals)) return EXIT_SYSTEM;
    Outcome failure;
    const auto started = std::chrono::steady_clock::now();
    const auto found = design_double(session, request, &failure);
    if (!found) return report_failure(failure);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const SingleDesign single = design_single(request);
    Model const& model = request.model;
    const bool json = scanned.has("--json");

    const std::string searched = "c1 < c2 <= " + shortest(request.max_c) + ", " +
                                 (request.r1_free ? "c1 + 2 <= r1 <= c2 + 1" : "r1 = c2 + 1") + ", " +
                                 (request.n2 == SecondSample::Equal    ? "n2 = n1"
                                  : request.n2 == SecondSample::Double ? "n2 = 2 n1"
                                                                       : "any n2") +
                                 ", every n1; least " + objective_name(request.minimise);
    std::string head = "Double-sampling plan for AQL " + shortest(request.aql) + " (producer's risk at most " +
                       shortest(request.alpha) + ") and LTPD " + shortest(request.ltpd) +
                       " (consumer's risk at most " + shortest(request.beta) + "), " + model_text(model);
    if (model.lot_size_model()) head += " (D = " + shortest(request.aql_x()) + " and " + shortest(request.ltpd_x()) + ")";
    head += "\nSearched: " + searched + "\n";

    if (!found->complete) {
        const std::string why = "the search stopped after " + std::to_string(found->evaluations) +
                                " PROBACC2 calls, before it covered the space; narrow it (a smaller --max-c, or n2 "
                                "tied to n1)";
        if (json)
            standard_output().write("{\n  \"found\": false,\n  \"complete\": false,\n  \"searched\": " +
                                    json_string(searched) + ",\n  \"note\": " + json_string(why) + "\n}\n");
        else
            standard_output().write(head + "\nNo plan: " + why + ".\n");
        return EXIT_NOT_MET;
    }
    if (!found->found) {
        if (json)
            standard_output().write("{\n  \"found\": false,\n  \"complete\": true,\n  \"searched\": " +
                                    json_string(searched) + "\n}\n");
        else
            standard_output().write(head + "\nNo plan in the searched space meets both risk points" +
                                    (request.max_c < 200 ? " (a larger --max-c may find one).\n" : ".\n"));
        return EXIT_NOT_MET;
    }
    DoublePlan const& plan = found->plan;
    const auto a = assess_plan(session, plan, request, &failure);
    if (!a) return report_failure(failure);
    bool failed = false;
    const auto aoql = aoql_of(session, plan, model, &failure, &failed);
    if (failed) return report_failure(failure);
    const double asn_max = max_asn(plan, model);
    const double saving_aql = single.found ? single.plan.n - a->at_aql.asn : NAN;
    const double saving_ltpd = single.found ? single.plan.n - a->at_ltpd.asn : NAN;

    if (json) {
        std::string s = "{\n  \"found\": true,\n  \"complete\": true,\n  \"searched\": " + json_string(searched) + ",\n  " +
                        json_model(model) + ",\n  " + json_request(request) + ",\n  \"plan\": " + json_plan(plan) +
                        ",\n" +
                        json_points(*a, request, digits) + ",\n  \"asn_max\": " + json_measure(asn_max, digits) +
                        ",\n  \"aoql\": " + json_aoql(model, aoql, digits) + ",\n  \"single\": ";
        if (single.found)
            s += "{\"n\": " + json_number(single.plan.n) + ", \"c\": " + json_number(single.plan.c) +
                 ", \"pa_aql\": " + json_measure(single.pa_aql, digits) +
                 ", \"pa_ltpd\": " + json_measure(single.pa_ltpd, digits) + "}";
        else
            s += "null";
        s += ",\n  \"asn_saving\": {\"aql\": " + json_measure(saving_aql, digits) +
             ", \"ltpd\": " + json_measure(saving_ltpd, digits) + "},\n  \"evaluations\": " +
             std::to_string(found->evaluations) + "\n}\n";
        standard_output().write(s);
        return EXIT_OK;
    }
    std::string s = head + "\nPlan: " + plan_text(plan) + "\n" + plan_in_words(plan, model) + "\n";
    s += points_table(request, *a, digits);
    s += "Largest ASN over " + std::string(model.quality_name()) + ": " + probability_text(asn_max, digits) + "\n";
    s += aoql_line(model, aoql, digits);
    if (single.found) {
        s += "\nSmallest single-sampling plan meeting both points: " + plan_text(single.plan) + " (P(accept) " +
             probability_text(single.pa_aql, digits) + " at the AQL, " + probability_text(single.pa_ltpd, digits) +
             " at the LTPD)\n";
        auto percent = [&](double saving) { return shortest(std::round(1000 * saving / single.plan.n) / 10); };
        s += "ASN saving of the double plan: " + probability_text(saving_aql, digits) + " items (" +
             percent(saving_aql) + " %) at the AQL, " + probability_text(saving_ltpd, digits) + " items (" +
             percent(saving_ltpd) + " %) at the LTPD\n";
    } else {
        s += "\nNo single-sampling plan with c up to 1000 meets both points.\n";
    }
    char timing[96];
    std::snprintf(timing, sizeof timing, "Search: %lld PROBACC2 calls, %.3f s\n",
                  static_cast<long long>(found->evaluations), seconds);
    s += timing;
    standard_output().write(s);
    return EXIT_OK;
}

}  // namespace cli
