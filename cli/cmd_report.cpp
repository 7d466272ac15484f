// probacc2 report: one HTML page about a double-sampling plan, to read on
// screen or print: the plan in words, its curves with the risk points and
// the AOQL, the assessment against given risk points, a table of values.
#include <cmath>
#include <cstdio>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/format.h"
#include "cli/html_report.h"
#include "cli/output.h"
#include "cli/plan_curves.h"

namespace cli {

namespace {

constexpr int DEFAULT_POINTS = 21;
constexpr int DEFAULT_DIGITS = 6;  // a printed page: six significant digits unless --digits says otherwise

struct Request {
    DoublePlan plan;
    Model model;
    int points = DEFAULT_POINTS;
    double x_max = 0;
    int digits = DEFAULT_DIGITS;
    std::string html_path;
    bool assess = false;
    double aql = 0, ltpd = 0, alpha = 0.05, beta = 0.10;
};

// A proportion strictly between 0 and 1 from option `name`.
bool read_fraction(ScannedWords const& scanned, char const* name, double* out) {
    const NumberText n = parse_number(scanned.options.at(name));
    if (!n.ok || !(n.value > 0 && n.value < 1)) return false;
    *out = n.value;
    return true;
}

int read_request(ScannedWords const& scanned, Request* r) {
    const auto& words = scanned.positional;
    std::string plan_word;
    if (words.size() == 5) {
        plan_word = words[0] + "," + words[1] + "," + words[2] + "," + words[3] + "," + words[4];
    } else if (words.size() == 1) {
        plan_word = words[0];
    } else {
        return usage_error("a plan is C1 R1 C2 N1 N2 or c1,r1,c2,n1,n2", "report");
    }
    AnyPlan plan;
    std::string error;
    if (!parse_plan(plan_word, &plan, &error)) return usage_error(error, "report");
    if (plan.single) return usage_error("report takes a double plan c1,r1,c2,n1,n2", "report");
    r->plan = plan.d;
    if (!scanned.has("--html")) return usage_error("--html FILE is required: the page to write", "report");
    r->html_path = scanned.options.at("--html");
    if (scanned.has("--digits") && !parse_digits(scanned.options.at("--digits"), &r->digits))
        return usage_error("--digits takes a whole number from 1 to 17", "report");
    if (const int code = read_lot_options(scanned, "report", &r->model); code != EXIT_OK) return code;
    if (const int code = read_grid_options(scanned, "report", r->model, &r->points, &r->x_max); code != EXIT_OK)
        return code;

    r->assess = scanned.has("--aql") || scanned.has("--ltpd");
    if (r->assess && !(scanned.has("--aql") && scanned.has("--ltpd")))
        return usage_error("--aql and --ltpd go together", "report");
    if (!r->assess && (scanned.has("--alpha") || scanned.has("--beta")))
        return usage_error("--alpha and --beta need --aql and --ltpd", "report");
    if (r->assess) {
        if (!read_fraction(scanned, "--aql", &r->aql) || !read_fraction(scanned, "--ltpd", &r->ltpd) ||
            !(r->aql < r->ltpd))
            return usage_error("--aql and --ltpd take proportions with 0 < AQL < LTPD < 1", "report");
        if ((scanned.has("--alpha") && !read_fraction(scanned, "--alpha", &r->alpha)) ||
            (scanned.has("--beta") && !read_fraction(scanned, "--beta", &r->beta)))
            return usage_error("--alpha and --beta take risks between 0 and 1", "report");
    }
    return EXIT_OK;
}

// The measures at one x, or nullopt (and *failure) when the call fails.
std::optional<Measures> at(ModuleSession& session, Request const& r, double x, Outcome* failure) {
    const AnyPlan plan{false, r.plan, {}};
    const auto m = measures_over(session, plan, r.model, {x}, failure);
    if (!m) return std::nullopt;
    return m->front();
}

std::optional<AssessedPoint> assess_point(ModuleSession& session, Request const& r, double proportion, double allowed,
                                          bool producer, Outcome* failure) {
    AssessedPoint p;
    p.proportion = proportion;
    p.x = r.model.lot ? std::round(proportion * r.model.N) : proportion;
    p.allowed = allowed;
    const auto m = at(session, r, p.x, failure);
    if (!m) return std::nullopt;
    p.at = *m;
    p.risk = producer ? 1.0 - m->pa : m->pa;
    p.met = p.risk <= allowed;
    return p;
}

// The marks on every curve: the AQL and LTPD when given, else the curve's
// own risk points.
std::vector<CurveMark> marks_of(ReportData const& d) {
    const OcPlan shown = oc_plan(d.plan, d.model);
    if (!d.aql || !d.ltpd) return risk_marks(shown, d.curve, d.curve.producer.pa, d.curve.consumer.pa, "");
    auto mark = [&](AssessedPoint const& p, char const* id, char const* name, char const* risk, char const* colour) {
        const std::string where = std::string(d.model.quality_name()) + " = " + short_value(p.x);
        return CurveMark{id,
                         p.x,
                         p.at.pa,
                         std::string(name) + " " + where,
                         std::string(name) + " " + where + ": P(accept) = " + short_value(p.at.pa) + ", " + risk +
                             " " + short_value(p.risk) + (p.met ? " (met, allowed " : " (not met, allowed ") +
                             short_value(p.allowed) + ")",
                         colour,
                         LabelPlace::Beside};
    };
    return {mark(*d.aql, "aql", "AQL", "producer's risk", PRODUCER_COLOUR),
            mark(*d.ltpd, "ltpd", "LTPD", "consumer's risk", CONSUMER_COLOUR)};
}

// Everything the page shows. Returns EXIT_OK, or prints why not and returns
// the exit code.
int compute(ModuleSession& session, Request const& r, ReportData* d) {
    d->plan = r.plan;
    d->model = r.model;
    d->digits = r.digits;
    Outcome failure;
    auto fail = [&]() {
        std::fprintf(stderr, "probacc2: %s\n", refusal_message(failure).c_str());
        return failure.exit_code;
    };
    const auto curve = compute_oc(session, oc_plan(r.plan, r.model), r.points, r.x_max, &failure);
    if (!curve) return fail();
    d->curve = *curve;
    std::vector<double> xs;
    for (OcPoint const& p : curve->table) xs.push_back(p.x);
    const auto table = measures_over(session, AnyPlan{false, r.plan, {}}, r.model, xs, &failure);
    if (!table) return fail();
    d->table = *table;
    for (auto [point, out] : {std::pair{&curve->producer, &d->at_producer}, std::pair{&curve->consumer, &d->at_consumer}}) {
        if (!point->exists()) continue;
        const auto m = at(session, r, point->x, &failure);
        if (!m) return fail();
        *out = *m;
    }
    if (r.model.has_lot_size()) {
        d->aoql = double_plan_aoql(session, r.plan, r.model, &failure);
        if (!d->aoql) return fail();
    }
    if (r.assess) {
        d->aql = assess_point(session, r, r.aql, r.alpha, true, &failure);
        d->ltpd = d->aql ? assess_point(session, r, r.ltpd, r.beta, false, &failure) : std::nullopt;
        if (!d->ltpd) return fail();
    }
    const std::vector<CurveMark> marks = marks_of(*d);
    std::vector<CurveKind> kinds = {CurveKind::Oc, CurveKind::Asn};
    if (r.model.has_lot_size()) kinds.insert(kinds.end(), {CurveKind::Aoq, CurveKind::Ati});
    for (CurveKind kind : kinds) {
        const auto picture = curve_picture(session, r.plan, r.model, *curve, kind, marks, d->aoql, &failure);
        if (!picture) return fail();
        d->pictures.push_back(*picture);
    }
    return EXIT_OK;
}

}  // namespace

int run_report(std::vector<std::string> const& words, Globals const& globals) {
    static constexpr OptionRule options[] = {
        {"--help", false}, {"--html", true}, {"--lot", true},   {"--rectify", true}, {"--aql", true},   {"--ltpd", true},
        {"--alpha", true}, {"--beta", true}, {"--points", true}, {"--max", true},     {"--digits", true}};
    const ScannedWords scanned = scan_words(words, options);
    if (!scanned.error.empty()) return usage_error(scanned.error, "report");
    if (scanned.has("--help")) {
        standard_output().write(help_text("report"));
        return EXIT_OK;
    }
    Request request;
    if (const int code = read_request(scanned, &request); code != EXIT_OK) return code;

    ModuleSession session;
    if (const int code = open_module(session, globals.module_path); code != EXIT_OK) return code;
    std::string error;
    ReportData data;
    if (const int code = compute(session, request, &data); code != EXIT_OK) return code;
    if (!write_file_atomically(request.html_path, render_report_html(data), &error)) {
        std::fprintf(stderr, "probacc2: %s\n", error.c_str());
        return EXIT_MODULE;
    }
    std::string summary = "Report on the plan " + plan_text(request.plan) + " written to " + request.html_path + "\n";
    if (data.aql && data.ltpd)
        summary += std::string("Producer's risk at the AQL ") + (data.aql->met ? "met" : "not met") +
                   ", consumer's risk at the LTPD " + (data.ltpd->met ? "met" : "not met") + "\n";
    standard_output().write(summary);
    return EXIT_OK;
}

}  // namespace cli
