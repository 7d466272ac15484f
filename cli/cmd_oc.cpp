// probacc2 oc: the OC curve of a plan as a table, CSV or JSON, the two risk
// points, and the curve as an SVG plot.
#include <cmath>
#include <cstdio>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/evaluation.h"
#include "cli/format.h"
#include "cli/oc_curve.h"
#include "cli/svg_plot.h"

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

bool write_file(std::string const& path, std::string const& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

void print_table(OcPlan const& plan, OcCurve const& curve) {
    std::printf("OC curve of the double-sampling plan %s\n", plan.text().c_str());
    std::fputs(describe_plan(plan).c_str(), stdout);
    std::printf("\n");
    std::vector<std::vector<std::string>> rows;
    rows.push_back({plan.quality(), "P(accept)"});
    for (OcPoint const& p : curve.table) rows.push_back({shortest(p.x), shortest(p.pa)});
    std::fputs(aligned_table(rows).c_str(), stdout);
    std::printf("\n");
    if (plan.lot) {
        std::printf("Producer's risk point: P(accept) >= 0.95 up to D = %s (P(accept) = %s there)\n",
                    shortest(curve.producer.x).c_str(), shortest(curve.producer.pa).c_str());
        std::printf("Consumer's risk point: P(accept) <= 0.10 from D = %s (P(accept) = %s there)\n",
                    shortest(curve.consumer.x).c_str(), shortest(curve.consumer.pa).c_str());
    } else {
        std::printf("Producer's risk point: P(accept) = 0.95 at p = %s\n", shortest(curve.producer.x).c_str());
        std::printf("Consumer's risk point: P(accept) = 0.10 at p = %s\n", shortest(curve.consumer.x).c_str());
    }
}

void print_csv(OcPlan const& plan, OcCurve const& curve) {
    std::printf("%s,pa\n", plan.quality());
    for (OcPoint const& p : curve.table) std::printf("%s,%s\n", shortest(p.x).c_str(), shortest(p.pa).c_str());
}

void print_json(OcPlan const& plan, OcCurve const& curve, std::string const& svg) {
    const std::string q = json_string(plan.quality());
    std::string s = "{\n  \"plan\": {\"c1\": " + json_number(plan.c1) + ", \"r1\": " + json_number(plan.r1) +
                    ", \"c2\": " + json_number(plan.c2) + ", \"n1\": " + json_number(plan.n1) +
                    ", \"n2\": " + json_number(plan.n2);
    if (plan.lot) s += ", \"N\": " + json_number(plan.N);
    s += "},\n  \"model\": " + json_string(plan.model()) + ",\n  \"quality\": " + q + ",\n  \"curve\": [\n";
    for (std::size_t i = 0; i < curve.table.size(); ++i) {
        s += "    {" + q + ": " + json_number(curve.table[i].x) + ", \"pa\": " + json_number(curve.table[i].pa) + "}";
        s += i + 1 < curve.table.size() ? ",\n" : "\n";
    }
    s += "  ],\n  \"risk_points\": [\n";
    RiskPoint const* points[2] = {&curve.producer, &curve.consumer};
    for (int i = 0; i < 2; ++i) {
        s += "    {\"target\": " + json_number(points[i]->target) + ", " + q + ": " + json_number(points[i]->x) +
             ", \"pa\": " + json_number(points[i]->pa) + "}";
        s += i == 0 ? ",\n" : "\n";
    }
    s += "  ],\n  \"svg\": " + (svg.empty() ? std::string("null") : json_string(svg)) + "\n}\n";
    std::fputs(s.c_str(), stdout);
}

}  // namespace

int run_oc(std::vector<std::string> const& words, Globals const& globals) {
    static constexpr OptionRule options[] = {{"--help", false}, {"--lot", true},  {"--points", true},
                                           {"--max", true},   {"--csv", false}, {"--json", false},
                                           {"--svg", true},   {"--no-svg", false}};
    const ScannedWords scanned = scan_words(words, options);
    if (!scanned.error.empty()) return usage_error(scanned.error, "oc");
    if (scanned.has("--help")) {
        std::fputs(help_text("oc"), stdout);
        return EXIT_OK;
    }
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
    if (plan.lot && x_max > 0 && std::isfinite(plan.N) && x_max > std::floor(plan.N))
        return usage_error("--max: D runs up to the lot size at most", "oc");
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

    if (!svg_path.empty() && !write_file(svg_path, render_oc_svg(shown, *curve))) {
        std::fprintf(stderr, "probacc2: cannot write the plot to %s\n", svg_path.c_str());
        return EXIT_MODULE;
    }
    if (scanned.has("--csv")) {
        print_csv(shown, *curve);
    } else if (scanned.has("--json")) {
        print_json(shown, *curve, svg_path);
    } else {
        print_table(shown, *curve);
        if (!svg_path.empty()) std::printf("Plot written to %s\n", svg_path.c_str());
    }
    return EXIT_OK;
}

}  // namespace cli
