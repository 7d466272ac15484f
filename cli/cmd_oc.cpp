// probacc2 oc: the OC curve of a plan as a table, CSV or JSON with the
// plan's other measures (Pa1, Pa2, P2, ASN, and AOQ and ATI with a lot size),
// the two risk points, the AOQL, and the curve as an SVG plot.
#include <cmath>
#include <cstdio>
#include <optional>

#include "answers/module_source.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/plan_options.h"
#include "plans/measures.h"
#include "plans/oc_curve.h"
#include "plans/table_plan_acceptance.h"
#include "render/curve_pictures.h"
#include "render/plan_csv.h"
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


// The measures at each row of the table, for the plan as evaluated.
struct OcRows {
    Model model;
    std::vector<Measures> rows;
    std::optional<Aoql> aoql;  // with a lot size
    // A plan given as --standard: its cell, and for a reduced plan with a
    // gap P(accepted, normal inspection reinstated) at each row.
    std::optional<StandardPlan> standard;
    std::vector<double> reinstate;
};

void print_table(DoublePlan const& plan, OcCurve const& curve, OcRows const& m, int digits) {
    const bool lot = m.model.lot_size_model();
    const std::string quality = m.model.quality_name();
    std::string s = "OC curve of the double-sampling plan " + plan_text(plan, m.model) + "\n";
    s += plan_in_words(plan, m.model);
    if (m.standard) s += standard_plan_lines(*m.standard);
    if (!lot && m.model.rectify > 0)
        s += "  Rectifying inspection of lots of " + shortest(m.model.rectify) + " items.\n";
    s += "\n";
    const bool rectified = m.model.rectifying();
    std::vector<std::vector<std::string>> rows;
    rows.push_back({quality, "P(accept)", "Pa1", "Pa2", "P2", "ASN"});
    if (rectified) rows.back().insert(rows.back().end(), {"AOQ", "ATI"});
    if (lot) rows.back().push_back("AOQ left");
    if (!m.reinstate.empty()) rows.back().push_back("reinstate");
    for (std::size_t i = 0; i < m.rows.size(); ++i) {
        Measures const& r = m.rows[i];
        rows.push_back({shortest(r.x), probability_text(r.pa, digits), probability_text(r.pa1, digits),
                        probability_text(r.pa2, digits), probability_text(r.p2, digits),
                        probability_text(r.asn, digits)});
        if (rectified)
            rows.back().insert(rows.back().end(), {probability_text(r.aoq, digits), probability_text(r.ati, digits)});
        if (lot) rows.back().push_back(probability_text(r.aoq_left, digits));
        if (!m.reinstate.empty()) rows.back().push_back(probability_text(m.reinstate[i], digits));
    }
    s += aligned_table(rows) + "\n";
    if (lot)
        s += "AOQ: D / N times the expected uninspected share of accepted lots; AOQ left: the expected defectives\n"
             "left in the lot after inspection, over N.\n";
    if (!m.reinstate.empty())
        s += "reinstate: P(the lot is accepted, but normal inspection is reinstated), part of P(accept).\n";
    // "P(accept) >= 0.95 up to D = 12 (P(accept) = 0.96 there)", "P(accept) =
    // 0.95 at p = 0.01", or why the plan has no such point.
    auto line = [&](char const* name, RiskPoint const& r, std::string const& lot_side) {
        std::string t = r.absent;
        if (r.exists())
            t = lot ? "P(accept) " + lot_side + shortest(r.x) + " (P(accept) = " + probability_text(r.pa, digits) + " there)"
                    : "P(accept) = " + target_text(r.target) + " at p = " + probability_text(r.x, digits);
        s += std::string(name) + " risk point: " + t + "\n";
    };
    line("Producer's", curve.producer, ">= " + target_text(PRODUCER_TARGET) + " up to D = ");
    line("Consumer's", curve.consumer, "<= " + target_text(CONSUMER_TARGET) + " from D = ");
    if (m.aoql)
        s += "AOQL: " + probability_text(m.aoql->aoql, digits) + " at " + quality + " = " +
             (lot ? shortest(m.aoql->x) : probability_text(m.aoql->x, digits)) + "\n" +
             (lot ? aoql_left_text(m.model, *m.aoql, digits) + "\n" : "");
    standard_output().write(s);
}

void print_csv(OcRows const& m, int digits) {
    standard_output().write(measures_csv(m.model, m.rows, digits, m.reinstate));
}

void print_json(DoublePlan const& plan, OcCurve const& curve, OcRows const& m, std::string const& svg, int digits) {
    const bool lot = m.model.lot_size_model();
    const std::string q = json_string(m.model.quality_name());
    std::string s = "{\n  \"plan\": {\"c1\": " + json_number(plan.c1) + ", \"r1\": " + json_number(plan.r1) +
                    ", \"c2\": " + json_number(plan.c2) + ", \"n1\": " + json_number(plan.n1) +
                    ", \"n2\": " + json_number(plan.n2);
    if (lot) s += ", \"N\": " + json_number(m.model.N);
    s += "},\n  \"standard\": " + (m.standard ? json_standard_plan(*m.standard, "  ") : std::string("null"));
    s += ",\n  \"model\": " + json_string(m.model.name());
    if (lot) s += ",\n  \"second_sample\": " + json_string(second_draw_name(m.model.second));
    s += ",\n  \"quality\": " + q;
    if (!lot) s += ",\n  \"rectify\": " + (m.model.rectify > 0 ? json_number(m.model.rectify) : "null");
    s += ",\n  \"curve\": [\n";
    for (std::size_t i = 0; i < m.rows.size(); ++i) {
        s += "    {" + json_measures(m.rows[i], m.model, digits);
        if (!m.reinstate.empty()) s += ", \"reinstate\": " + json_measure(m.reinstate[i], digits);
        s += "}";
        s += i + 1 < m.rows.size() ? ",\n" : "\n";
    }
    s += "  ],\n  \"risk_points\": [\n";
    RiskPoint const* points[2] = {&curve.producer, &curve.consumer};
    for (int i = 0; i < 2; ++i) {
        RiskPoint const& r = *points[i];
        if (!r.exists()) {
            // The point is not on the curve: null where its values would be.
            s += "    {\"target\": " + json_number(r.target) + ", " + q + ": null, \"pa\": null, \"note\": " +
                 json_string(r.absent) + "}";
        } else {
            const std::string x = lot ? json_number(r.x) : json_measure(r.x, digits);
            s += "    {\"target\": " + json_number(r.target) + ", " + q + ": " + x +
                 ", \"pa\": " + json_measure(r.pa, digits) + "}";
        }
        s += i == 0 ? ",\n" : "\n";
    }
    s += "  ],\n  \"aoql\": " + json_aoql(m.model, m.aoql, digits);
    s += ",\n  \"svg\": " + (svg.empty() ? std::string("null") : json_string(svg)) + "\n}\n";
    standard_output().write(s);
}

// What the command line asks for.
struct OcRequest {
    DoublePlan plan{1, 4, 4, 50, 100};  // the example plan when none is given
    Model model;
    int points = DEFAULT_POINTS;
    double x_max = 0;
    int digits = DIGITS_READABLE;
    bool csv = false, json = false;
    std::string svg_path;             // empty: no plot
    CurveKind curve = CurveKind::Oc;  // the curve the plot draws
};

// The options after the plan; EXIT_OK or a usage error's code.
int read_options(ScannedWords const& scanned, OcRequest* r) {
    r->csv = scanned.has("--csv");
    r->json = scanned.has("--json");
    if (r->csv && r->json) return usage_error("--csv and --json exclude each other", "oc");
    if (scanned.has("--svg") && scanned.has("--no-svg")) return usage_error("--svg and --no-svg exclude each other", "oc");
    if (const int code = read_digits(scanned, "oc", !r->csv && !r->json, &r->digits); code != EXIT_OK) return code;
    if (const int code = read_lot(scanned, "oc", &r->model); code != EXIT_OK) return code;
    if (const int code = read_grid(scanned, "oc", r->model, &r->points, &r->x_max); code != EXIT_OK) return code;
    if (scanned.has("--curve") && !curve_kind(scanned.options.at("--curve"), &r->curve))
        return usage_error("--curve takes oc, asn, aoq or ati (here " + quoted_input(scanned.options.at("--curve")) + ")",
                           "oc");
    if ((r->curve == CurveKind::Aoq || r->curve == CurveKind::Ati) && !r->model.rectifying())
        return usage_error(std::string("--curve ") + curve_name(r->curve) +
                               " needs a lot size for rectifying inspection: --lot N, or --rectify N",
                           "oc");
    return read_file_option(scanned, "--svg", "oc", &r->svg_path);
}

// Every measure at the table's qualities, and the AOQL with a lot size.
std::optional<OcRows> measure_rows(AcceptanceSource& source, DoublePlan const& plan, Model const& model,
                                   OcCurve const& curve, Outcome* failure) {
    OcRows m;
    m.model = model;
    for (OcPoint const& p : curve.table) {
        const auto r = double_plan_measures(source, plan, m.model, p.x, failure);
        if (!r) return std::nullopt;
        m.rows.push_back(*r);
    }
    if (m.model.rectifying()) {
        m.aoql = double_plan_aoql(source, plan, m.model, failure);
        if (!m.aoql) return std::nullopt;
    }
    return m;
}

}  // namespace

int run_oc(std::vector<std::string> const& words, Globals const& globals) {
    const ScannedWords scanned = scan_command(words, "oc");
    if (!scanned.error.empty()) return usage_error(scanned.error, "oc");
    if (scanned.has("--help")) {
        standard_output().write(help_text("oc"));
        return EXIT_OK;
    }
    OcRequest request;
    if (!scanned.positional.empty())
        if (const int code = read_plan_numbers(scanned.positional, "oc", &request.plan); code != EXIT_OK) return code;
    if (const int code = read_options(scanned, &request); code != EXIT_OK) return code;

    answers::ModuleSource session;
    if (const int code = open_module(session, globals.module_path); code != EXIT_OK) return code;
    // The plan as evaluated: whole numbers.
    if (const int code = judge_plan(session, &request.plan); code != EXIT_OK) return code;
    DoublePlan const& shown = request.plan;
    if (const int code = check_lot_holds(shown, request.model); code != EXIT_OK) return code;
    Outcome failure;
    const auto curve = compute_oc(session, shown, request.model, request.points, request.x_max, &failure);
    if (!curve) return report_refusal(failure);
    auto rows = measure_rows(session, shown, request.model, *curve, &failure);
    if (!rows) return report_refusal(failure);

    if (!globals.standard_plans.empty()) {
        rows->standard = globals.standard_plans.front();
        if (rows->standard->has_reinstatement_gap()) {
            for (Measures const& r : rows->rows) {
                const TableAcceptance a = table_plan_acceptance(*rows->standard, rows->model, r.x, session);
                if (!a.ok) return report_refusal(a.failure);
                rows->reinstate.push_back(a.reinstate);
            }
        }
    }

    std::string const& svg_path = request.svg_path;
    if (!svg_path.empty()) {
        const auto svg = render_curve_svg(session, shown, rows->model, *curve, request.curve, &failure);
        if (!svg) return report_refusal(failure);
        std::string error;
        if (!write_output_file(svg_path, *svg, &error)) {
            std::fprintf(stderr, "probacc2: %s\n", error.c_str());
            return EXIT_SYSTEM;
        }
    }
    if (request.csv) {
        print_csv(*rows, request.digits);
    } else if (request.json) {
        print_json(shown, *curve, *rows, svg_path, request.digits);
    } else {
        print_table(shown, *curve, *rows, request.digits);
        if (!svg_path.empty()) standard_output().write("Plot written to " + shown_file_name(svg_path) + "\n");
    }
    return EXIT_OK;
}

}  // namespace cli
