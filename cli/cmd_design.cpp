// probacc2 design: the double plan with the least ASN meeting both risk
// points, and the smallest single plan meeting them, for comparison.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/module_session.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/plan_options.h"
#include "cli/risk_point_options.h"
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

// --n2, --r1, --minimise and --max-c: the space searched and the measure
// minimised. EXIT_OK or the usage error's code.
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
        else return usage_error("--minimise takes asn-aql, asn-ltpd or asn-max", "design");
    }
    return read_count(scanned, "--max-c", "design", &request->max_c);
}

// The text output's first lines: the two points, the model, the space.
std::string heading(DesignRequest const& r, std::string const& searched) {
    return design_heading(r) + "\nSearched: " + searched + "\n";
}

// No plan: the search ran out of calls before it covered the space, or the
// space holds none. Writes why; returns EXIT_NOT_MET.
int write_no_plan(DesignRequest const& r, DesignResult const& found, std::string const& searched, bool json) {
    if (!found.complete) {
        const std::string why = "the search stopped after " + std::to_string(found.evaluations) +
                                " PROBACC2 calls, before it covered the space; narrow it (a smaller --max-c, or n2 "
                                "tied to n1)";
        if (json)
            standard_output().write("{\n  \"found\": false,\n  \"complete\": false,\n  \"searched\": " +
                                    json_string(searched) + ",\n  \"note\": " + json_string(why) + "\n}\n");
        else
            standard_output().write(heading(r, searched) + "\nNo plan: " + why + ".\n");
    } else if (json) {
        standard_output().write("{\n  \"found\": false,\n  \"complete\": true,\n  \"searched\": " +
                                json_string(searched) + "\n}\n");
    } else {
        standard_output().write(heading(r, searched) + "\nNo plan in the searched space meets both risk points" +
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
    std::string s = "{\n  \"found\": true,\n  \"complete\": true,\n  \"searched\": " + json_string(searched) +
                    ",\n  " + json_model(model) + ",\n  " + json_request(r) + ",\n  \"plan\": " +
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
    std::string s = heading(r, searched) + "\nPlan: " + plan_text(plan) + "\n" + plan_in_words(plan, model) + "\n";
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

}  // namespace

int run_design(std::vector<std::string> const& words, Globals const& globals) {
    const ScannedWords scanned = scan_command(words, "design");
    if (!scanned.error.empty()) return usage_error(scanned.error, "design");
    if (scanned.has("--help")) {
        standard_output().write(help_text("design"));
        return EXIT_OK;
    }
    if (!scanned.positional.empty()) return usage_error("design takes no plan, only options", "design");
    DesignRequest request;
    int digits = DIGITS_READABLE;
    if (const int code = read_points(scanned, "design", &request, &digits); code != EXIT_OK) return code;
    if (const int code = read_search_options(scanned, &request); code != EXIT_OK) return code;

    ModuleSession session;
    if (const int code = open_module(session, globals.module_path); code != EXIT_OK) return code;
    // The search's calls keep every plan within the model's sizes and D
    // within the lot, so a failure names no option.
    Outcome failure;
    const auto started = std::chrono::steady_clock::now();
    const auto found = design_double(session, request, &failure);
    if (!found) return report_failure(describe(failure), failure);
    Designed d;
    d.found = *found;
    d.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    d.single = design_single(request);
    const bool json = scanned.has("--json");
    const std::string searched = design_space(request);
    if (!found->complete || !found->found) return write_no_plan(request, *found, searched, json);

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
    return EXIT_OK;
}

}  // namespace cli
