// probacc2 oc: the OC curve of a plan as a table, CSV or JSON, the two risk
// points, and the curve as an SVG plot.
#include <cmath>
#include <cstdio>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/evaluation.h"
#include "cli/format.h"
#include "cli/oc_curve.h"
#include "cli/output.h"
#include "cli/plan_curves.h"

namespace cli {

namespace {

constexpr char const DEFAULT_SVG[] = "oc.svg";
constexpr int DEFAULT_POINTS = 21;

std::string defectives(double n) { return shortest(n) + (n == 1 ? " defective" : " defectives"); }

std::string describe_plan(OcPlan const& p) {
    std::string t = "  First sample of " + shortest(p.n1) + ": accept with at most " + defectives(p.c1) +
                    ", reject with " + shortest(p.r1) + " or more;\n";
    t += "  otherwise a second sample of " + shortest(p.n2) + ": accept with at most " + defectives(p.c2) +
         " in both samples.\n";
    if (p.lot)
        t += "  Lot-size model: a lot of N = " + shortest(p.N) + " items holding D defectives.\n";
    else
        t += "  Binomial model: every item defective with probability p.\n";
    return t;
}

void print_table(OcPlan const& plan, OcCurve const& curve, int digits) {
    std::string s = "OC curve of the double-sampling plan " + plan.text() + "\n";
    s += describe_plan(plan) + "\n";
    std::vector<std::vector<std::string>> rows;
    rows.push_back({plan.quality(), "P(accept)"});
    for (OcPoint const& p : curve.table) rows.push_back({shortest(p.x), probability_text(p.pa, digits)});
    s += aligned_table(rows) + "\n";
    if (plan.lot) {
        s += "Producer's risk point: P(accept) >= 0.95 up to D = " + shortest(curve.producer.x) +
             " (P(accept) = " + probability_text(curve.producer.pa, digits) + " there)\n";
        s += "Consumer's risk point: P(accept) <= 0.10 from D = " + shortest(curve.consumer.x) +
             " (P(accept) = " + probability_text(curve.consumer.pa, digits) + " there)\n";
    } else {
        auto line = [&](char const* name, RiskPoint const& r, char const* target) {
            s += std::string(name) + " risk point: ";
            s += r.exists() ? "P(accept) = " + std::string(target) + " at p = " + probability_text(r.x, digits) : r.absent;
            s += "\n";
        };
        line("Producer's", curve.producer, "0.95");
        line("Consumer's", curve.consumer, "0.10");
    }
    standard_output().write(s);
}

void print_csv(OcPlan const& plan, OcCurve const& curve, int digits) {
    Output& out = standard_output();
    out.write(std::string(plan.quality()) + ",pa\n");
    for (OcPoint const& p : curve.table) out.write(shortest(p.x) + "," + probability_text(p.pa, digits) + "\n");
}

// A JSON number for a probability: null for a non-finite value.
std::string json_probability(double value, int digits) {
    return std::isfinite(value) ? probability_text(value, digits) : "null";
}

void print_json(OcPlan const& plan, OcCurve const& curve, std::string const& svg, int digits) {
    const std::string q = json_string(plan.quality());
    std::string s = "{\n  \"plan\": {\"c1\": " + json_number(plan.c1) + ", \"r1\": " + json_number(plan.r1) +
                    ", \"c2\": " + json_number(plan.c2) + ", \"n1\": " + json_number(plan.n1) +
                    ", \"n2\": " + json_number(plan.n2);
    if (plan.lot) s += ", \"N\": " + json_number(plan.N);
    s += "},\n  \"model\": " + json_string(plan.model()) + ",\n  \"quality\": " + q + ",\n  \"curve\": [\n";
    for (std::size_t i = 0; i < curve.table.size(); ++i) {
        s += "    {" + q + ": " + json_number(curve.table[i].x) + ", \"pa\": " +
             json_probability(curve.table[i].pa, digits) + "}";
        s += i + 1 < curve.table.size() ? ",\n" : "\n";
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
            const std::string x = plan.lot ? json_number(r.x) : json_probability(r.x, digits);
            s += "    {\"target\": " + json_number(r.target) + ", " + q + ": " + x +
                 ", \"pa\": " + json_probability(r.pa, digits) + "}";
        }
        s += i == 0 ? ",\n" : "\n";
    }
    s += "  ],\n  \"svg\": " + (svg.empty() ? std::string("null") : json_string(svg)) + "\n}\n";
    standard_output().write(s);
}

}  // namespace

int run_oc(std::vector<std::string> const& words, Globals const& globals) {
    static constexpr OptionRule options[] = {{"--help", false}, {"--lot", true},  {"--points", true},
                                           {"--max", true},   {"--csv", false}, {"--json", false},
                                           {"--svg", true},   {"--no-svg", false}, {"--digits", true},
                                           {"--curve", true}};
    const ScannedWords scanned = scan_words(words, options);
    if (!scanned.error.empty()) return usage_error(scanned.error, "oc");
    if (scanned.has("--help")) {
        standard_output().write(help_text("oc"));
        return EXIT_OK;
    }
    int digits = DIGITS_SHORTEST;
    if (scanned.has("--digits") && !parse_digits(scanned.options.at("--digits"), &digits))
        return usage_error("--digits takes a whole number from 1 to 17", "oc");
    if (scanned.has("--csv") && scanned.has("--json")) return usage_error("--csv and --json exclude each other", "oc");
    if (scanned.has("--svg") && scanned.has("--no-svg")) return usage_error("--svg and --no-svg exclude each other", "oc");

    OcPlan plan;  // the example plan when none is given
    const auto& positional = scanned.positional;
    if (!positional.empty()) {
        if (positional.size() != 5)
            return usage_error("a plan is 5 numbers (c1 r1 c2 n1 n2), got " + std::to_string(positional.size()), "oc");
        double* fields[5] = {&plan.c1, &plan.r1, &plan.c2, &plan.n1, &plan.n2};
        for (int i = 0; i < 5; ++i) {
            const NumberText n = parse_number(positional[i]);
            if (!n.ok)
                return usage_error("argument " + std::to_string(i + 1) + " (" + std::string(argument_name(i + 1, 6)) +
                                       "): " + n.error,
                                   "oc");
            *fields[i] = n.value;
        }
    }
    if (scanned.has("--lot")) {
        const NumberText n = parse_number(scanned.options.at("--lot"));
        if (!n.ok) return usage_error("--lot: " + n.error, "oc");
        plan.lot = true;
        plan.N = n.value;
    }
    int points = DEFAULT_POINTS;
    if (scanned.has("--points")) {
        const auto k = parse_whole(scanned.options.at("--points"), 2, 100000);
        if (!k) return usage_error("--points takes a whole number from 2 to 100000", "oc");
        points = static_cast<int>(*k);
    }
    double x_max = 0;
    if (scanned.has("--max")) {
        const NumberText n = parse_number(scanned.options.at("--max"));
        if (!n.ok || !std::isfinite(n.value) || n.value <= 0)
            return usage_error("--max takes a positive number", "oc");
        if (!plan.lot && n.value > 1) return usage_error("--max: p runs up to 1 at most", "oc");
        x_max = n.value;
    }
    if (plan.lot && x_max > 0 && x_max < 1)
        return usage_error("--max: D counts whole defectives, so the grid needs --max 1 at least", "oc");
    if (plan.lot && x_max > 0 && std::isfinite(plan.N) && x_max > std::floor(plan.N))
        return usage_error("--max: D runs up to the lot size at most", "oc");
    CurveKind kind = CurveKind::Oc;
    if (scanned.has("--curve") && !curve_kind(scanned.options.at("--curve"), &kind))
        return usage_error("--curve takes oc, asn, aoq or ati", "oc");
    Model model;
    model.lot = plan.lot;
    model.N = std::floor(plan.N);
    if ((kind == CurveKind::Aoq || kind == CurveKind::Ati) && !model.has_lot_size())
        return usage_error(std::string("--curve ") + curve_name(kind) +
                               " needs a lot size for rectifying inspection: --lot N",
                           "oc");
    const bool table = !scanned.has("--csv") && !scanned.has("--json");
    std::string svg_path;
    if (scanned.has("--svg"))
        svg_path = scanned.options.at("--svg");
    else if (table && !scanned.has("--no-svg"))
        svg_path = DEFAULT_SVG;

    ModuleSession session;
    std::string error;
    if (!session.open(globals.module_path, &error)) {
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_MODULE;
    }
    Outcome failure;
    const auto curve = compute_oc(session, plan, points, x_max, &failure);
    if (!curve) {
        // The plan values are arguments 1 to 5 and the lot size argument 7,
        // as in the seven-argument call; the quality is the tool's own.
        if (failure.position == 6) failure.position = 0;
        std::string message = describe(failure);
        if (failure.position == 7 && failure.exit_code == EXIT_INVALID && !(plan.N < 0)) {
            // The grid keeps D within the lot, so only n1 + n2 can exceed it.
            const double n = std::floor(plan.n1) + std::floor(plan.n2);
            message = "--lot N refused: the lot size must be at least n1 + n2 (here n1 + n2 = " + shortest(n) +
                      ", N = " + shortest(std::floor(plan.N)) + "); status " + std::to_string(failure.status) +
                      " (" + status_name(failure.status) + ")";
        } else if (failure.position == 7) {
            message = "--lot N " + message.substr(message.find("refused"));
        }
        std::fprintf(stderr, "probacc2: %s\n", message.c_str());
        return failure.exit_code;
    }

    // The plan as evaluated: whole numbers.
    OcPlan shown = plan;
    for (double* v : {&shown.c1, &shown.r1, &shown.c2, &shown.n1, &shown.n2, &shown.N}) *v = std::floor(*v);

    if (!svg_path.empty()) {
        const DoublePlan evaluated{shown.c1, shown.r1, shown.c2, shown.n1, shown.n2};
        const auto svg = render_curve_svg(session, evaluated, model, *curve, kind, &failure);
        if (!svg) {
            std::fprintf(stderr, "probacc2: %s\n", describe(failure).c_str());
            return failure.exit_code;
        }
        if (!write_file_atomically(svg_path, *svg, &error)) {
            std::fprintf(stderr, "probacc2: %s\n", error.c_str());
            return EXIT_MODULE;
        }
    }
    if (scanned.has("--csv")) {
        print_csv(shown, *curve, digits);
    } else if (scanned.has("--json")) {
        print_json(shown, *curve, svg_path, digits);
    } else {
        print_table(shown, *curve, digits);
        if (!svg_path.empty()) standard_output().write("Plot written to " + svg_path + "\n");
    }
    return EXIT_OK;
}

}  // namespace cli
