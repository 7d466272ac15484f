// probacc2 scheme: the long-run OC of the normal <-> tightened switching
// scheme of a cell of the standard's tables (with --reduced the three-state
// scheme), beside the normal and the tightened plans' OCs.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "answers/module_source.h"
#include "answers/table.h"
#include "cli/commands/commands.h"
#include "cli/exit_codes.h"
#include "cli/io/output.h"
#include "cli/options/arguments.h"
#include "cli/options/options.h"
#include "cli/options/plan_options.h"
#include "cli/options/standard_plans.h"
#include "plans/switching_scheme.h"
#include "render/scheme_picture.h"
#include "render/standard_plan_text.h"
#include "text/numbers.h"
#include "text/quote.h"
#include "text/table.h"

namespace cli {

using namespace render;
using namespace text;

namespace {

using plans::StandardPlan;

std::string number(std::int64_t v) { return std::to_string(v); }

constexpr int DEFAULT_SCHEME_POINTS = 21;

std::string run_text(double run, int digits) { return std::isinf(run) ? "inf" : probability_text(run, digits); }

constexpr int NORMAL = 0, TIGHTENED = 1, REDUCED = 2;

std::string scheme_header(plans::SchemeCurve const& c) {
    const plans::SchemeRules& rules = c.rules;
    std::string s = std::string(rules.reduced ? "Normal <-> tightened, normal <-> reduced" : "Normal <-> tightened") +
                    " switching scheme, lot of " + number(c.normal->request.lot_size) + " items, level " +
                    plans::level_name(c.normal->request.level) + ", AQL " + c.normal->aql_label() + " (code letter " +
                    c.normal->letter + ")\n";
    for (StandardPlan const* p : {&*c.normal, &*c.tightened, c.reduced ? &*c.reduced : nullptr}) {
        if (!p) continue;
        s += p == &*c.normal ? "  normal:    " : p == &*c.tightened ? "  tightened: " : "  reduced:   ";
        s += p->reference() + ": ";
        s += p->single ? "single plan " + table_plan_text(p->single_plan) : table_plan_text(p->double_plan);
        if (!p->flag().empty()) s += " (flagged cell: " + p->flag() + ")";
        s += "\n";
    }
    s += "  Rules of " + std::string(plans::edition_name(rules.edition)) + " (--edition " +
         plans::edition_word(rules.edition) +
         "): normal -> tightened when 2 of 5 or fewer\n"
         "  consecutive lots are not accepted; tightened -> normal when 5 consecutive lots are accepted;\n"
         "  discontinuation when " +
         plans::discontinuation_rule(rules.edition) + ".\n";
    if (rules.reduced)
        s += std::string("  Normal -> reduced as soon as ") +
             (rules.edition == plans::Edition::iso_2859_1_1999
                  ? "the switching score reaches 30"
                  : "10 consecutive lots are accepted (Table VIII's limit number taken as met)") +
             ",\n  production steady and the authority approving; reduced -> normal on a lot not accepted or\n"
             "  accepted inside the gap.\n";
    if (rules.edition == plans::Edition::iso_2859_1_1999)
        s += "  The plans are MIL-STD-105E's and Z1.4's tables; ISO 2859-1:1999's double and reduced plans differ.\n";
    s += "  Binomial model (process p). Pa scheme, the runs and the shares of lots on each inspection\n"
         "  assume inspection goes on: after a discontinuation it resumes on tightened inspection as if newly\n"
         "  switched to it. P discontinue (that a run on tightened ends in discontinuation rather than a return\n"
         "  to normal) and lots to stop (the average lots from the first, on normal, up to the one that\n"
         "  discontinues) are the rules as they stand.\n";
    return s;
}

// The columns of the table, the CSV and the JSON, each with its value.
struct SchemeColumn {
    char const* title;
    char const* name;
    double (*value)(plans::SchemePoint const&);
    bool reduced_only;
};
constexpr SchemeColumn SCHEME_COLUMNS[] = {
    {"p", "p", [](plans::SchemePoint const& pt) { return pt.p; }, false},
    {"Pa normal", "pa_normal", [](plans::SchemePoint const& pt) { return pt.lot.normal; }, false},
    {"Pa tightened", "pa_tightened", [](plans::SchemePoint const& pt) { return pt.lot.tightened; }, false},
    {"Pa scheme", "pa_scheme", [](plans::SchemePoint const& pt) { return pt.chain.pa; }, false},
    {"run normal", "run_normal", [](plans::SchemePoint const& pt) { return pt.chain.run[NORMAL]; }, false},
    {"run tightened", "run_tightened", [](plans::SchemePoint const& pt) { return pt.chain.run[TIGHTENED]; }, false},
    {"on normal", "fraction_normal", [](plans::SchemePoint const& pt) { return pt.chain.fraction[NORMAL]; }, false},
    {"on tightened", "fraction_tightened", [](plans::SchemePoint const& pt) { return pt.chain.fraction[TIGHTENED]; },
     false},
    {"P discontinue", "p_discontinue", [](plans::SchemePoint const& pt) { return pt.chain.discontinue_probability; },
     false},
    {"lots to stop", "lots_to_discontinuation",
     [](plans::SchemePoint const& pt) { return pt.chain.lots_to_discontinuation; }, false},
    {"stops/1000", "discontinuations_per_1000",
     [](plans::SchemePoint const& pt) { return pt.chain.discontinuations_per_1000; }, false},
    {"Pa reduced", "pa_reduced", [](plans::SchemePoint const& pt) { return pt.lot.reduced; }, true},
    {"reinstate", "reinstate_reduced", [](plans::SchemePoint const& pt) { return pt.lot.reduced_reinstate; }, true},
    {"run reduced", "run_reduced", [](plans::SchemePoint const& pt) { return pt.chain.run[REDUCED]; }, true},
    {"on reduced", "fraction_reduced", [](plans::SchemePoint const& pt) { return pt.chain.fraction[REDUCED]; }, true},
};

std::string scheme_table(plans::SchemeCurve const& c, int digits) {
    std::vector<std::vector<std::string>> rows(1);
    for (SchemeColumn const& k : SCHEME_COLUMNS)
        if (c.rules.reduced || !k.reduced_only) rows[0].push_back(k.title);
    for (plans::SchemePoint const& pt : c.points) {
        rows.emplace_back();
        for (SchemeColumn const& k : SCHEME_COLUMNS)
            if (c.rules.reduced || !k.reduced_only) rows.back().push_back(run_text(k.value(pt), digits));
    }
    return aligned_table(rows);
}

std::string scheme_csv(plans::SchemeCurve const& c, int digits) {
    std::string s;
    for (SchemeColumn const& k : SCHEME_COLUMNS)
        if (c.rules.reduced || !k.reduced_only) s += std::string(s.empty() ? "" : ",") + k.name;
    s += "\n";
    for (plans::SchemePoint const& pt : c.points) {
        bool first = true;
        for (SchemeColumn const& k : SCHEME_COLUMNS)
            if (c.rules.reduced || !k.reduced_only) {
                s += (first ? "" : ",") + probability_text(k.value(pt), digits);
                first = false;
            }
        s += "\n";
    }
    return s;
}

std::string json_plan_of(StandardPlan const& p) {
    std::string s = "{\"reference\": " + json_string(p.reference()) + ", ";
    if (p.single) {
        s += "\"kind\": \"single\", \"n\": " + number(p.single_plan.n) + ", \"ac\": " + number(p.single_plan.ac) +
             ", \"re\": " + number(p.single_plan.re);
    } else {
        plans::TableDoublePlan const& d = p.double_plan;
        s += "\"kind\": \"double\", \"n1\": " + number(d.n1) + ", \"n2\": " + number(d.n2) + ", \"ac1\": " +
             number(d.ac1) + ", \"re1\": " + number(d.re1) + ", \"ac2\": " + number(d.ac2) + ", \"re2\": " +
             number(d.re2);
    }
    s += ", \"flag\": " + (p.flag().empty() ? std::string("null") : json_string(p.flag())) + "}";
    return s;
}

std::string scheme_json(plans::SchemeCurve const& c, std::optional<plans::SchemePoint> const& at_aql, int digits) {
    auto value = [&](double v) { return std::isfinite(v) ? probability_text(v, digits) : std::string("null"); };
    std::string s = "{\n  \"lot_size\": " + number(c.normal->request.lot_size) + ",\n  \"level\": " +
                    json_string(plans::level_name(c.normal->request.level)) + ",\n  \"aql\": " +
                    json_string(c.normal->aql_label()) + ",\n  \"code_letter\": " +
                    json_string(std::string(1, c.normal->letter)) + ",\n  \"model\": \"binomial\",\n  \"edition\": " +
                    json_string(plans::edition_word(c.rules.edition)) + ",\n";
    s += "  \"normal\": " + json_plan_of(*c.normal) + ",\n  \"tightened\": " + json_plan_of(*c.tightened) +
         ",\n  \"reduced\": " + (c.reduced ? json_plan_of(*c.reduced) : std::string("null")) + ",\n";
    s += "  \"curve\": [\n";
    auto point = [&](plans::SchemePoint const& pt) {
        std::string o;
        for (SchemeColumn const& k : SCHEME_COLUMNS)
            if (c.rules.reduced || !k.reduced_only)
                o += std::string(o.empty() ? "{" : ", ") + "\"" + k.name + "\": " + value(k.value(pt));
        return o + "}";
    };
    for (std::size_t i = 0; i < c.points.size(); ++i) {
        s += "    " + point(c.points[i]);
        s += i + 1 < c.points.size() ? ",\n" : "\n";
    }
    s += "  ],\n  \"at_aql\": " + (at_aql ? point(*at_aql) : std::string("null")) + "\n}\n";
    return s;
}

// The scheme at the AQL itself (p = AQL / 100), in words.
std::string at_aql_line(plans::SchemePoint const& at, bool reduced, int digits) {
    plans::SchemeChain const& o = at.chain;
    std::string s = "At the AQL (p = " + probability_text(at.p, digits) + "): P(accept) " +
                    probability_text(at.lot.normal, digits) + " normal, " + probability_text(at.lot.tightened, digits) +
                    " tightened, ";
    if (reduced) s += probability_text(at.lot.reduced, digits) + " reduced, ";
    s += probability_text(o.pa, digits) + " for the scheme, with " + probability_text(100 * o.fraction[NORMAL], 3) +
         " % of the lots on normal inspection" +
         (reduced ? " and " + probability_text(100 * o.fraction[REDUCED], 3) + " % on reduced" : std::string()) + ".\n";
    s += "  Discontinuation: P " + probability_text(o.discontinue_probability, digits) + " per run on tightened, " +
         run_text(o.lots_to_discontinuation, digits) + " lots to the first on average.\n";
    return s;
}

}  // namespace

int run_scheme(std::vector<std::string> const& words, Globals const& globals) {
    const ScannedWords scanned = scan_command(words, "scheme");
    if (!scanned.error.empty()) return usage_error(scanned.error, "scheme");
    if (scanned.has("--help")) {
        standard_output().write(help_text("scheme"));
        return EXIT_OK;
    }
    if (!scanned.positional.empty()) return usage_error("scheme takes only options", "scheme");
    if (scanned.has("--csv") && scanned.has("--json")) return usage_error("--csv and --json exclude each other", "scheme");
    std::string error;
    plans::StandardPlanRequest cell;
    if (auto refused = answers::read_table_cell(raw_request(scanned, "scheme"), false, &cell))
        return refuse(*refused, "scheme");
    const std::optional<plans::StandardPlanRequest> request = cell;
    plans::SchemeRules rules;
    if (scanned.has("--edition")) {
        const auto e = plans::parse_edition(scanned.options.at("--edition"));
        if (!e) return usage_error("--edition takes 105e, z1.4 or iso1999", "scheme");
        rules.edition = *e;
    }
    rules.reduced = scanned.has("--reduced");
    int digits = DIGITS_READABLE;
    if (const int code = read_digits(scanned, "scheme", !scanned.has("--csv") && !scanned.has("--json"), &digits);
        code != EXIT_OK)
        return code;
    int points = DEFAULT_SCHEME_POINTS;
    double x_max = 0;
    if (const int code = read_grid(scanned, "scheme", plans::Model::binomial(), &points, &x_max); code != EXIT_OK)
        return code;
    std::string svg_path;
    if (const int code = read_file_option(scanned, "--svg", "scheme", &svg_path); code != EXIT_OK) return code;
    // The cell first: a refused one is a usage error, before the module loads.
    answers::ModuleSource session;
    if (const plans::SchemeCurve cell = plans::scheme_curve(*request, {}, session, rules); !cell.error.empty())
        return usage_error(cell.error, "scheme");
    if (!session.open(globals.module_path, &error)) {
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_SYSTEM;
    }
    const plans::SchemeOcCurve scheme = plans::scheme_oc_curve(*request, points, x_max, session, rules);
    if (!scheme.failure.ok()) {
        std::fprintf(stderr, "probacc2: %s\n", plans::describe(scheme.failure).c_str());
        return exit_code_of(scheme.failure);
    }
    plans::SchemeCurve const& curve = scheme.table;
    std::optional<plans::SchemePoint> const& aql_point = scheme.at_aql;
    if (!svg_path.empty() && !write_output_file(svg_path, render_scheme_svg(scheme, true), &error)) {
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_SYSTEM;
    }
    if (scanned.has("--json"))
        standard_output().write(scheme_json(curve, aql_point, digits));
    else if (scanned.has("--csv"))
        standard_output().write(scheme_csv(curve, digits));
    else if (!goes_to_standard_output(svg_path))
        standard_output().write(scheme_header(curve) + "\n" + scheme_table(curve, digits) +
                                (aql_point ? "\n" + at_aql_line(*aql_point, rules.reduced, digits) : std::string()));
    return EXIT_OK;
}

}  // namespace cli
