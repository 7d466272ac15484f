// probacc2 oc: the OC curve of a plan as a table, CSV or JSON with the
// plan's other measures (Pa1, Pa2, P2, ASN, and AOQ and ATI with a lot size),
// the two risk points, the AOQL, and the curve as an SVG plot.
#include <cmath>
#include <cstdio>
#include <optional>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/module_session.h"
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

constexpr char const DEFAULT_SVG[] = "oc.svg";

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
    if (!m.reinstate.empty()) rows.back().push_back("reinstate");
    for (std::size_t i = 0; i < m.rows.size(); ++i) {
        Measures const& r = m.rows[i];
        rows.push_back({shortest(r.x), probability_text(r.pa, digits), probability_text(r.pa1, digits),
                        probability_text(r.pa2, digits), probability_text(r.p2, digits),
                        probability_text(r.asn, digits)});
        if (rectified)
            rows.back().insert(rows.back().end(), {probability_text(r.aoq, digits), probability_text(r.ati, digits)});
        if (!m.reinstate.empty()) rows.back().push_back(probability_text(m.reinstate[i], digits));
    }
    s += aligned_table(rows) + "\n";
    if (!m.reinstate.empty())
        s += "reinstate: P(the lot is accepted, but normal inspection is reinstated), part of P(accept).\n";
    if (lot) {
        s += "Producer's risk point: P(accept) >= " + target_text(PRODUCER_TARGET) + " up to D = " + shortest(curve.producer.x) +
             " (P(accept) = " + probability_text(curve.producer.pa, digits) + " there)\n";
        s += "Consumer's risk point: P(accept) <= " + target_text(CONSUMER_TARGET) + " from D = " + shortest(curve.consumer.x) +
             " (P(accept) = " + probability_text(curve.consumer.pa, digits) + " there)\n";
    } else {
        auto line = [&](char const* name, RiskPoint const& r) {
            s += std::string(name) + " risk point: ";
            s += r.exists() ? "P(accept) = " + target_text(r.target) + " at p = " + probability_text(r.x, digits) : r.absent;
            s += "\n";
        };
        line("Producer's", curve.producer);
        line("Consumer's", curve.consumer);
    }
    if (m.aoql)
        s += "AOQL: " + probability_text(m.aoql->aoql, digits) + " at " + quality + " = " +
             (lot ? shortest(m.aoql->x) : probability_text(m.aoql->x, digits)) + "\n";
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
    s += ",\n  \"model\": " + json_string(m.model.name()) + ",\n  \"quality\": " + q;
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
    s += "  ],\n  \"aoql\": ";
    if (m.aoql)
        s += "{\"aoql\": " + json_measure(m.aoql->aoql, digits) + ", " + q + ": " +
             (lot ? json_number(m.aoql->x) : json_measure(m.aoql->x, digits)) + "}";
    else
        s += "null";
    s += ",\n  \"svg\": " + (svg.empty() ? std::string("null") : json_string(svg)) + "\n}\n";
    standard_output().write(s);
}

// What the command line asks for.
struct OcRequest {
    DoublePlan plan{1, 4, 4, 50, 100};  // the example plan when none is given
    bool lot = false;                   // --lot N: the lot-size model
    double N = 0;                       // N as given (PROBACC2 takes its whole part)
    double rectify = 0;
    int points = DEFAULT_POINTS;
    double x_max = 0;
    int digits = DIGITS_SHORTEST;
    bool csv = false, json = false;
    std::string svg_path;
    CurveKind curve = CurveKind::Oc;  // the curve the plot draws
    // The model as given, for the curve's PROBACC2 calls.
    Model given_model() const { return lot ? Model::lot_of(N) : Model::binomial(); }
    // The model of the measures: whole N, with the lot size of rectifying
    // inspection.
    Model model() const { return lot ? Model::lot_of(std::floor(N)) : Model::binomial(rectify); }
};

// The five plan numbers, as typed (the module judges them).
int read_plan(std::vector<std::string> const& positional, DoublePlan* plan) {
    if (positional.empty()) return EXIT_OK;
    if (positional.size() != 5)
        return usage_error("a plan is 5 numbers (c1 r1 c2 n1 n2), got " + std::to_string(positional.size()), "oc");
    double* fields[5] = {&plan->c1, &plan->r1, &plan->c2, &plan->n1, &plan->n2};
    for (int i = 0; i < 5; ++i) {
        const NumberText n = parse_number(positional[i]);
        if (!n.ok)
            return usage_error(
                "argument " + std::to_string(i + 1) + " (" + std::string(argument_name(i + 1, 6)) + "): " + n.error,
                "oc");
        *fields[i] = n.value;
    }
    return EXIT_OK;
}

// The options after the plan; EXIT_OK or a usage error's code.
int read_options(ScannedWords const& scanned, OcRequest* r) {
    if (scanned.has("--digits") && !parse_digits(scanned.options.at("--digits"), &r->digits))
        return usage_error("--digits takes a whole number from 1 to 17", "oc");
    r->csv = scanned.has("--csv");
    r->json = scanned.has("--json");
    if (r->csv && r->json) return usage_error("--csv and --json exclude each other", "oc");
    if (scanned.has("--svg") && scanned.has("--no-svg")) return usage_error("--svg and --no-svg exclude each other", "oc");
    if (scanned.has("--lot")) {
        const NumberText n = parse_number(scanned.options.at("--lot"));
        if (!n.ok) return usage_error("--lot: " + n.error, "oc");
        r->lot = true;
        r->N = n.value;
    }
    if (scanned.has("--rectify")) {
        if (r->lot) return usage_error("--rectify is for the binomial model; with --lot the lot is N", "oc");
        const auto n = parse_whole(scanned.options.at("--rectify"), 2, LARGEST_COUNT);
        if (!n) return usage_error("--rectify takes a whole lot size from 2 to " + shortest(LARGEST_PARAMETER), "oc");
        r->rectify = static_cast<double>(*n);
    }
    if (scanned.has("--points")) {
        const auto k = parse_whole(scanned.options.at("--points"), 2, 100000);
        if (!k) return usage_error("--points takes a whole number from 2 to 100000", "oc");
        r->points = static_cast<int>(*k);
    }
    if (scanned.has("--max")) {
        const NumberText n = parse_number(scanned.options.at("--max"));
        if (!n.ok || !std::isfinite(n.value) || n.value <= 0)
            return usage_error("--max takes a positive number", "oc");
        if (!r->lot && n.value > 1) return usage_error("--max: p runs up to 1 at most", "oc");
        r->x_max = n.value;
    }
    if (r->lot && r->x_max > 0 && r->x_max < 1)
        return usage_error("--max: D counts whole defectives, so the grid needs --max 1 at least", "oc");
    if (r->lot && r->x_max > 0 && std::isfinite(r->N) && r->x_max > std::floor(r->N))
        return usage_error("--max: D runs up to the lot size at most", "oc");
    if (scanned.has("--curve") && !curve_kind(scanned.options.at("--curve"), &r->curve))
        return usage_error("--curve takes oc, asn, aoq or ati", "oc");
    if ((r->curve == CurveKind::Aoq || r->curve == CurveKind::Ati) && !r->model().rectifying())
        return usage_error(std::string("--curve ") + curve_name(r->curve) +
                               " needs a lot size for rectifying inspection: --lot N, or --rectify N",
                           "oc");
    if (scanned.has("--svg")) {
        r->svg_path = scanned.options.at("--svg");
        if (const std::string problem = file_name_problem("--svg", r->svg_path); !problem.empty())
            return usage_error(problem, "oc");
    }
    else if (!r->csv && !r->json && !scanned.has("--no-svg"))
        r->svg_path = DEFAULT_SVG;
    return EXIT_OK;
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
    static constexpr OptionRule options[] = {
        {"--help", false}, {"--lot", true},  {"--rectify", true}, {"--points", true},  {"--max", true},
        {"--csv", false},  {"--json", false}, {"--svg", true},    {"--no-svg", false}, {"--digits", true},
        {"--curve", true}};
    const ScannedWords scanned = scan_words(words, options);
    if (!scanned.error.empty()) return usage_error(scanned.error, "oc");
    if (scanned.has("--help")) {
        standard_output().write(help_text("oc"));
        return EXIT_OK;
    }
    OcRequest request;
    if (const int code = read_plan(scanned.positional, &request.plan); code != EXIT_OK) return code;
    if (const int code = read_options(scanned, &request); code != EXIT_OK) return code;
    DoublePlan const& plan = request.plan;

    ModuleSession session;
    std::string error;
    if (!session.open(globals.module_path, &error)) {
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_SYSTEM;
    }
    Outcome failure;
    const auto curve = compute_oc(session, plan, request.given_model(), request.points, request.x_max, &failure);
    if (!curve) {
        std::fprintf(stderr, "probacc2: %s\n", refusal_message(failure, plan, request.given_model()).c_str());
        return exit_code_of(failure);
    }

    // The plan as evaluated: whole numbers.
    DoublePlan shown = plan;
    for (double* v : {&shown.c1, &shown.r1, &shown.c2, &shown.n1, &shown.n2}) *v = std::floor(*v);
    if (request.rectify > 0 && request.rectify < shown.n1 + shown.n2)
        return usage_error("--rectify " + shortest(request.rectify) + ": the lot must hold both samples (n1 + n2 = " +
                               shortest(shown.n1 + shown.n2) + ")",
                           "oc");
    auto rows = measure_rows(session, shown, request.model(), *curve, &failure);
    if (!rows) {
        std::fprintf(stderr, "probacc2: %s\n", refusal_message(failure, plan, request.given_model()).c_str());
        return exit_code_of(failure);
    }

    if (!globals.standard_plans.empty()) {
        rows->standard = globals.standard_plans.front();
        if (rows->standard->has_reinstatement_gap()) {
            for (Measures const& r : rows->rows) {
                const TableAcceptance a = table_plan_acceptance(*rows->standard, rows->model, r.x, session);
                if (!a.ok) {
                    std::fprintf(stderr, "probacc2: %s\n", describe(a.failure).c_str());
                    return exit_code_of(a.failure);
                }
                rows->reinstate.push_back(a.reinstate);
            }
        }
    }

    std::string const& svg_path = request.svg_path;
    if (!svg_path.empty()) {
        const auto svg = render_curve_svg(session, shown, rows->model, *curve, request.curve, &failure);
        if (!svg) {
            std::fprintf(stderr, "probacc2: %s\n", refusal_message(failure, shown, rows->model).c_str());
            return exit_code_of(failure);
        }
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
