// probacc2 design: the double plan with the least ASN meeting both risk
// points, and the smallest single plan meeting them, for comparison; or,
// with --process-average, the double plan of least ATI meeting the
// consumer's point or an AOQ limit, and the single plan of least ATI.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

#include "answers/module_source.h"
#include "cli/options/arguments.h"
#include "cli/commands/commands.h"
#include "cli/options/options.h"
#include "cli/io/output.h"
#include "cli/options/plan_options.h"
#include "cli/options/risk_point_options.h"
#include "plans/design.h"
#include "render/design_words.h"
#include "render/plan_json.h"
#include "render/plan_words.h"
#include "text/numbers.h"
#include "text/quote.h"
#include "text/read_number.h"

namespace cli {

using namespace plans;
using namespace render;
using namespace text;

namespace {

// --n2, --r1, --minimise, --max-c and --max-calls: the space searched, the
// measure minimised and the search's budget. EXIT_OK or the usage error's
// code.
int read_search_options(ScannedWords const& scanned, DesignRequest* request) {
    if (scanned.has("--n2")) {
        const std::string v = scanned.options.at("--n2");
        if (v == "equal") request->n2 = SecondSample::Equal;
        else if (v == "double") request->n2 = SecondSample::Double;
        else if (v == "free") request->n2 = SecondSample::Free;
        else return usage_error("--n2 takes equal, double or free", "design");
    }
    if (scanned.has("--r1")) {
        const std::string v = scanned.options.at("--r1");
        if (v == "free") request->r1_free = true;
        else if (v != "c2+1") return usage_error("--r1 takes c2+1 or free", "design");
    }
    if (scanned.has("--minimise")) {
        const std::string v = scanned.options.at("--minimise");
        if (v == "asn-aql") request->minimise = DesignObjective::AsnAql;
        else if (v == "asn-ltpd") request->minimise = DesignObjective::AsnLtpd;
        else if (v == "asn-max") request->minimise = DesignObjective::AsnMax;
        else if (v == "ati") request->minimise = DesignObjective::Ati;
        else return usage_error("--minimise takes asn-aql, asn-ltpd, asn-max or ati", "design");
    }
    double calls = static_cast<double>(request->max_calls);
    if (const int code = read_count(scanned, "--max-calls", "design", &calls); code != EXIT_OK) return code;
    request->max_calls = static_cast<std::int64_t>(calls);
    return read_count(scanned, "--max-c", "design", &request->max_c);
}

// The text output's first lines: the two points (or the process average
// and the constraint), the model, the space.
std::string heading(DesignRequest const& r, std::string const& searched) {
    return (r.minimise == DesignObjective::Ati ? ati_design_heading(r) : design_heading(r)) +
           "\nSearched: " + searched + "\n";
}

// Why a search that ran out of calls proves nothing of the rest of the space.
std::string stopped_text(DesignResult const& found) {
    return "the search stopped after " + std::to_string(found.evaluations) +
           " PROBACC2 calls, before it covered the space; narrow it (a smaller --max-c, or n2 tied to n1)";
}

// The head of a found plan: the JSON's "found", "complete" (false when the
// budget ran out) and "searched", with a note when the plan is not proven
// least; the text's line that says so.
std::string found_json_head(DesignResult const& found, std::string const& searched) {
    return "{\n  \"found\": true,\n  \"complete\": " + std::string(found.complete ? "true" : "false") +
           ",\n  \"searched\": " + json_string(searched) +
           (found.complete ? "" : ",\n  \"note\": " + json_string("not proven least: " + stopped_text(found)));
}
std::string not_proven_line(DesignResult const& found) {
    return found.complete ? "" : "\nNOT PROVEN LEAST: the best plan found so far; " + stopped_text(found) + ".\n";
}

// No plan: the search ran out of calls before it found one, or the space
// holds none. Writes why; returns EXIT_NOT_MET.
int write_no_plan(DesignRequest const& r, DesignResult const& found, std::string const& searched, bool json) {
    if (!found.complete) {
        const std::string why = stopped_text(found);
        if (json)
            standard_output().write("{\n  \"found\": false,\n  \"complete\": false,\n  \"searched\": " +
                                    json_string(searched) + ",\n  \"note\": " + json_string(why) + "\n}\n");
        else
            standard_output().write(heading(r, searched) + "\nNo plan: " + why + ".\n");
    } else if (json) {
        standard_output().write("{\n  \"found\": false,\n  \"complete\": true,\n  \"searched\": " +
                                json_string(searched) + "\n}\n");
    } else {
        const char* what = r.minimise == DesignObjective::Ati ? "the constraint" : "both risk points";
        standard_output().write(heading(r, searched) + "\nNo plan in the searched space meets " + what +
                                (r.max_c < 200 ? " (a larger --max-c may find one).\n" : ".\n"));
    }
    return EXIT_NOT_MET;
}

// Everything shown of the plan found.
struct Designed {
    DesignResult found;
    Assessment assessment;
    std::optional<Aoql> aoql;
    double asn_max = 0;
    SingleDesign single;
    double saving_aql = NAN, saving_ltpd = NAN;  // the single plan's n less the double plan's ASN
    double seconds = 0;                          // the search's time
};

std::string design_json(DesignRequest const& r, Designed const& d, std::string const& searched, int digits) {
    Model const& model = r.model;
    SingleDesign const& single = d.single;
    std::string s = found_json_head(d.found, searched) + ",\n  " + json_model(model) + ",\n  " + json_request(r) + ",\n  \"plan\": " +
                    json_plan(d.found.plan) + ",\n" + json_points(d.assessment, r, digits) +
                    ",\n  \"asn_max\": " + json_measure(d.asn_max, digits) + ",\n  \"aoql\": " +
                    json_aoql(model, d.aoql, digits) + ",\n  \"single\": ";
    if (single.found)
        s += "{\"n\": " + json_number(single.plan.n) + ", \"c\": " + json_number(single.plan.c) +
             ", \"pa_aql\": " + json_measure(single.pa_aql, digits) +
             ", \"pa_ltpd\": " + json_measure(single.pa_ltpd, digits) + "}";
    else
        s += "null";
    s += ",\n  \"asn_saving\": {\"aql\": " + json_measure(d.saving_aql, digits) +
         ", \"ltpd\": " + json_measure(d.saving_ltpd, digits) + "},\n  \"evaluations\": " +
         std::to_string(d.found.evaluations) + "\n}\n";
    return s;
}

std::string design_text(DesignRequest const& r, Designed const& d, std::string const& searched, int digits) {
    Model const& model = r.model;
    DoublePlan const& plan = d.found.plan;
    SingleDesign const& single = d.single;
    std::string s = heading(r, searched) + not_proven_line(d.found);
    s += "\nPlan: " + plan_text(plan) + "\n" + plan_in_words(plan, model) + "\n";
    s += points_table(r, d.assessment, digits);
    s += "Largest ASN over " + std::string(model.quality_name()) + ": " + probability_text(d.asn_max, digits) + "\n";
    s += aoql_line(model, d.aoql, digits);
    s += "\n" + single_plan_line(single, digits) + "\n";
    if (single.found) s += asn_saving_line(single, d.assessment, digits) + "\n";
    char timing[96];
    std::snprintf(timing, sizeof timing, "Search: %lld PROBACC2 calls, %.3f s\n",
                  static_cast<long long>(d.found.evaluations), d.seconds);
    return s + timing;
}

// Opens the module and runs the search, timed: EXIT_OK with *found and
// *seconds, or the failure printed and its code. The search's calls keep
// every plan within the model's sizes and D within the lot, so a failure
// names no option.
int timed_search(DesignRequest const& request, Globals const& globals, answers::ModuleSource& session,
                 DesignResult* found, double* seconds) {
    if (const int code = open_module(session, globals.module_path); code != EXIT_OK) return code;
    Outcome failure;
    const auto started = std::chrono::steady_clock::now();
    const auto result = design_double(session, request, &failure);
    if (!result) return report_failure(describe(failure), failure);
    *found = *result;
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return EXIT_OK;
}

// The least-ATI request: --process-average, the lot (--lot or --rectify),
// one constraint (--ltpd with --beta, or --aoql-limit) and --digits.
int read_ati_request(ScannedWords const& scanned, DesignRequest* r, int* digits) {
    r->minimise = DesignObjective::Ati;
    if (const int code = read_digits(scanned, "design", !scanned.has("--json"), digits); code != EXIT_OK) return code;
    if (scanned.has("--aql") || scanned.has("--alpha"))
        return usage_error("--aql and --alpha belong to the least-ASN designs; the least-ATI design has the process "
                           "average in place of the producer's point",
                           "design");
    if (!scanned.has("--process-average"))
        return usage_error("--minimise ati needs --process-average P", "design");
    if (scanned.has("--ltpd") == scanned.has("--aoql-limit"))
        return usage_error("the least-ATI design takes one constraint: --ltpd P2 (with --beta B) or --aoql-limit L",
                           "design");
    if (scanned.has("--beta") && !scanned.has("--ltpd"))
        return usage_error("--beta belongs to --ltpd", "design");
    for (auto [option, value] : {std::pair{"--process-average", &r->process_average}, std::pair{"--ltpd", &r->ltpd},
                                 std::pair{"--beta", &r->beta}, std::pair{"--aoql-limit", &r->aoql_limit}})
        if (const int code = read_fraction(scanned, option, "design", value); code != EXIT_OK) return code;
    if (const int code = read_lot(scanned, "design", &r->model); code != EXIT_OK) return code;
    if (!r->model.rectifying())
        return usage_error("the least-ATI design needs a lot size: --lot N (lot-size model) or --rectify N "
                           "(binomial model, rectifying inspection of lots of N)",
                           "design");
    if (!r->aoql_constraint() && !(r->process_average < r->ltpd))
        return usage_error("the process average must lie below the LTPD", "design");
    if (r->model.lot_size_model() && !r->aoql_constraint() && !(r->average_x() < r->ltpd_x()))
        return usage_error("in a lot of " + shortest(r->model.N) + " the process average and the LTPD give D = " +
                               shortest(r->average_x()) + " and D = " + shortest(r->ltpd_x()) +
                               " (D = round(P N)); they must differ",
                           "design");
    return EXIT_OK;
}

// Everything shown of the least-ATI plan.
struct AtiDesigned {
    DesignResult found;
    Measures at_average;
    double constraint = 0;  // P(accept) at the LTPD, or the AOQL
    std::optional<Aoql> aoql;
    SingleAtiDesign single;
    double seconds = 0;
};

std::string ati_json(DesignRequest const& r, AtiDesigned const& d, std::string const& searched, int digits) {
    Model const& model = r.model;
    SingleAtiDesign const& single = d.single;
    std::string s = found_json_head(d.found, searched) + ",\n  " + json_model(model) + ",\n  \"objective\": \"ati\",\n  " + json_ati_request(r) +
                    ",\n  \"plan\": " + json_plan(d.found.plan) + ",\n  \"at_average\": {" +
                    json_measures(d.at_average, model, digits) + "},\n  \"constraint\": {\"measure\": " +
                    (r.aoql_constraint() ? "\"aoql\"" : "\"pa_ltpd\"") +
                    ", \"value\": " + json_measure(d.constraint, digits) +
                    ", \"at_most\": " + json_number(r.aoql_constraint() ? r.aoql_limit : r.beta) +
                    "},\n  \"aoql\": " + json_aoql(model, d.aoql, digits) + ",\n  \"single\": ";
    if (single.found)
        s += "{\"n\": " + json_number(single.plan.n) + ", \"c\": " + json_number(single.plan.c) +
             ", \"ati\": " + json_measure(single.at_average.ati, digits) +
             ", \"pa\": " + json_measure(single.at_average.pa, digits) +
             ", \"constraint\": " + json_measure(single.constraint, digits) + "}";
    else
        s += "null";
    return s + ",\n  \"evaluations\": " + std::to_string(d.found.evaluations) + "\n}\n";
}

std::string ati_text(DesignRequest const& r, AtiDesigned const& d, std::string const& searched, int digits) {
    Model const& model = r.model;
    DoublePlan const& plan = d.found.plan;
    std::string s = heading(r, searched) + not_proven_line(d.found) + "\nPlan: " + plan_text(plan) + "\n" +
                    plan_in_words(plan, model) + "\n";
    s += ati_lines(d.at_average, d.constraint, r, digits);
    if (!r.aoql_constraint()) s += aoql_line(model, d.aoql, digits);
    s += "\n" + single_ati_line(d.single, r, digits) + "\n";
    char timing[96];
    std::snprintf(timing, sizeof timing, "Search: %lld PROBACC2 calls, %.3f s\n",
                  static_cast<long long>(d.found.evaluations), d.seconds);
    return s + timing;
}

// design with --process-average: the plans of least ATI.
int run_ati_design(ScannedWords const& scanned, Globals const& globals) {
    DesignRequest request;
    int digits = DIGITS_READABLE;
    if (const int code = read_ati_request(scanned, &request, &digits); code != EXIT_OK) return code;
    if (const int code = read_search_options(scanned, &request); code != EXIT_OK) return code;
    if (request.minimise != DesignObjective::Ati)
        return usage_error("--process-average belongs to --minimise ati", "design");

    answers::ModuleSource session;
    AtiDesigned d;
    if (const int code = timed_search(request, globals, session, &d.found, &d.seconds); code != EXIT_OK) return code;
    const DesignResult* found = &d.found;
    Outcome failure;
    d.single = design_single_ati(request);
    const bool json = scanned.has("--json");
    const std::string searched = design_space(request);
    // As for the least-ASN design: the best plan found, marked, when the
    // budget ran out after plans were found.
    if (!found->found) return write_no_plan(request, *found, searched, json);

    Model const& model = request.model;
    DoublePlan const& plan = found->plan;
    const auto at = double_plan_measures(session, plan, model, request.average_x(), &failure);
    bool failed = !at;
    if (!failed) d.aoql = aoql_of(session, plan, model, &failure, &failed);
    if (!failed) {
        d.at_average = *at;
        if (request.aoql_constraint()) {
            d.constraint = d.aoql->aoql;
        } else {
            const auto c = ati_constraint_value(session, plan, request, &failure);
            failed = !c;
            if (c) d.constraint = *c;
        }
    }
    if (failed) return report_refusal(failure);
    standard_output().write(json ? ati_json(request, d, searched, digits) : ati_text(request, d, searched, digits));
    return found->complete ? EXIT_OK : EXIT_NOT_PROVEN;
}

}  // namespace

int run_design(std::vector<std::string> const& words, Globals const& globals) {
    const ScannedWords scanned = scan_command(words, "design");
    if (!scanned.error.empty()) return usage_error(scanned.error, "design");
    if (scanned.has("--help")) {
        standard_output().write(help_text("design"));
        return EXIT_OK;
    }
    if (!scanned.positional.empty()) return usage_error("design takes no plan, only options", "design");
    if (scanned.has("--process-average") || (scanned.has("--minimise") && scanned.options.at("--minimise") == "ati"))
        return run_ati_design(scanned, globals);
    if (scanned.has("--aoql-limit"))
        return usage_error("--aoql-limit belongs to the least-ATI design (--process-average P)", "design");
    DesignRequest request;
    int digits = DIGITS_READABLE;
    if (const int code = read_points(scanned, "design", &request, &digits); code != EXIT_OK) return code;
    if (const int code = read_search_options(scanned, &request); code != EXIT_OK) return code;

    answers::ModuleSource session;
    Designed d;
    if (const int code = timed_search(request, globals, session, &d.found, &d.seconds); code != EXIT_OK) return code;
    const DesignResult* found = &d.found;
    Outcome failure;
    d.single = design_single(request);
    const bool json = scanned.has("--json");
    const std::string searched = design_space(request);
    // A search that ran out of calls after it found plans prints the best of
    // them, marked, and exits with EXIT_NOT_PROVEN.
    if (!found->found) return write_no_plan(request, *found, searched, json);

    Model const& model = request.model;
    DoublePlan const& plan = found->plan;
    const auto a = assess_plan(session, plan, request, &failure);
    bool failed = !a;
    d.aoql = a ? aoql_of(session, plan, model, &failure, &failed) : std::nullopt;
    if (failed) return report_refusal(failure);
    d.assessment = *a;
    d.asn_max = max_asn(plan, model);
    if (d.single.found) {
        d.saving_aql = d.single.plan.n - a->at_aql.asn;
        d.saving_ltpd = d.single.plan.n - a->at_ltpd.asn;
    }
    standard_output().write(json ? design_json(request, d, searched, digits) : design_text(request, d, searched, digits));
    return found->complete ? EXIT_OK : EXIT_NOT_PROVEN;
}

}  // namespace cli
