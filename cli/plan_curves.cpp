/*
 * Turns the words of a command into a sampling plan, a quality model and a grid, and turns plans
 * into curve values and SVG pictures. The readers check each value before storing it and return an
 * exit code, or false with an error text. Curve values come from one loop over x, which computes
 * single plans directly and sends double plans through an open module session. A failed
 * double-plan evaluation travels up as an empty optional, with its Outcome left for the caller to
 * word. The lot options must be read before the grid options, whose limits depend on the model.
 */
#include "cli/plan_curves.h"

#include <cmath>
#include <cstdio>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/format.h"

namespace cli {

std::string AnyPlan::label() const {
    if (single) return "single " + shortest(s.n) + "," + shortest(s.c);
    return "double " + shortest(d.c1) + "," + shortest(d.r1) + "," + shortest(d.c2) + "," + shortest(d.n1) + "," +
           shortest(d.n2);
}

// Splits at each comma and lets the number of fields choose the kind of plan: "50,2" is a single
// plan, five numbers a double one. An empty field, as after a trailing comma, still goes to
// parse_number. Ranges are checked here for a single plan only.
bool parse_plan(std::string const& word, AnyPlan* plan, std::string* error) {
    std::vector<double> values;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = word.find(',', from);
        const std::string field = word.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        const NumberText n = parse_number(field);
        if (!n.ok || !std::isfinite(n.value)) {
            *error = "plan '" + word + "': " + (n.ok ? "'" + field + "' is not a finite number" : n.error);
            return false;
        }
        // Rounding down comes before the range check, so "50.7,2.9" is read as 50,2, while "0.9,0"
        // becomes n = 0 and is refused.
        values.push_back(std::floor(n.value));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    if (values.size() == 5) {
        plan->single = false;
        plan->d = {values[0], values[1], values[2], values[3], values[4]};
        return true;
    }
    if (values.size() == 2) {
        plan->single = true;
        plan->s = {values[0], values[1]};
        if (plan->s.n < 1 || plan->s.c < 0 || plan->s.c > plan->s.n) {
            *error = "plan '" + word + "': a single plan n,c needs n >= 1 and 0 <= c <= n";
            return false;
        }
        return true;
    }
    *error = "plan '" + word + "': a plan is c1,r1,c2,n1,n2 (double) or n,c (single), got " +
             std::to_string(values.size()) + (values.size() == 1 ? " number" : " numbers");
    return false;
}

// Without either option the model stays as the caller set it. A size is tested before it is
// rounded down, so 0.5 is refused and 100.8 becomes 100.
int read_lot_options(ScannedWords const& scanned, char const* command, Model* model) {
    if (scanned.has("--lot") && scanned.has("--rectify"))
        return usage_error("--lot and --rectify exclude each other", command);
    for (std::string option : {"--lot", "--rectify"}) {
        if (!scanned.has(option)) continue;
        const NumberText n = parse_number(scanned.options.at(option));
        if (!n.ok || !std::isfinite(n.value) || n.value < 1)
            return usage_error(option + " takes a lot size of at least 1", command);
        if (option == "--lot") {
            model->lot = true;
            model->N = std::floor(n.value);
        } else {
            model->rectify = std::floor(n.value);
        }
    }
    return EXIT_OK;
}

// An absent option leaves *points or *x_max untouched, so the caller's defaults must be set
// beforehand.
int read_grid_options(ScannedWords const& scanned, char const* command, Model const& model, int* points,
                      double* x_max) {
    if (scanned.has("--points")) {
        const auto k = parse_whole(scanned.options.at("--points"), 2, 100000);
        if (!k) return usage_error("--points takes a whole number from 2 to 100000", command);
        *points = static_cast<int>(*k);
    }
    if (scanned.has("--max")) {
        const NumberText n = parse_number(scanned.options.at("--max"));
        // In the lot model 0.5 is above 0 but would round down to D = 0, hence the extra test for
        // at least 1; 12.7 passes and becomes 12.
        if (!n.ok || !std::isfinite(n.value) || n.value <= 0 || n.value > model.quality_max() ||
            (model.lot && n.value < 1))
            return usage_error(model.lot ? "--max takes a D from 1 to the lot size" : "--max takes a p above 0 and at most 1",
                               command);
        *x_max = model.lot ? std::floor(n.value) : n.value;
    }
    return EXIT_OK;
}

int open_module(ModuleSession& session, std::string const& path) {
    std::string error;
    if (session.open(path, &error)) return EXIT_OK;
    std::fprintf(stderr, "probacc2: %s\n", error.c_str());
    return EXIT_MODULE;
}

// Works on its own copy of the outcome, so the caller's position is unchanged. For position 7 the
// text before "refused" is replaced by "--lot N"; the message must contain that word, since substr
// throws when find returns npos.
std::string refusal_message(Outcome failure) {
    if (failure.position == 6) failure.position = 0;
    const std::string message = describe(failure);
    if (failure.position == 7) return "--lot N " + message.substr(message.find("refused"));
    return message;
}

// Gives one result per x, in the order of xs. The first failed evaluation of a double plan
// discards those already computed; a single plan uses neither session nor failure.
std::optional<std::vector<Measures>> measures_over(ModuleSession& session, AnyPlan const& plan, Model const& model,
                                                   std::vector<double> const& xs, Outcome* failure) {
    std::vector<Measures> out;
    out.reserve(xs.size());
    for (double x : xs) {
        if (plan.single) {
            out.push_back(single_plan_measures(plan.s, model, x));
            continue;
        }
        const auto m = double_plan_measures(session, plan.d, model, x, failure);
        if (!m) return std::nullopt;
        out.push_back(*m);
    }
    return out;
}

double measure_of(Measures const& m, CurveKind kind) {
    switch (kind) {
        case CurveKind::Oc: return m.pa;
        case CurveKind::Asn: return m.asn;
        case CurveKind::Aoq: return m.aoq;
        case CurveKind::Ati: return m.ati;
    }
    return m.pa;
}

// Carries over the lot model but not the rectifying lot size, for which nothing is set here.
OcPlan oc_plan(DoublePlan const& plan, Model const& model) {
    OcPlan p;
    p.c1 = plan.c1;
    p.r1 = plan.r1;
    p.c2 = plan.c2;
    p.n1 = plan.n1;
    p.n2 = plan.n2;
    p.lot = model.lot;
    p.N = model.N;
    return p;
}

CurveMark aoql_mark(Model const& model, Aoql const& aoql) {
    const std::string where = std::string(model.quality_name()) + " = " + short_value(aoql.x);
    return {"aoql", aoql.x, aoql.aoql, "AOQL = " + short_value(aoql.aoql),
            "AOQL, the largest AOQ: " + short_value(aoql.aoql) + " at " + where, AOQL_COLOUR, LabelPlace::Above};
}

std::optional<CurvePicture> curve_picture(ModuleSession& session, DoublePlan const& plan, Model const& model,
                                          OcCurve const& curve, CurveKind kind, std::vector<CurveMark> const& marks,
                                          std::optional<Aoql> const& aoql, Outcome* failure) {
    CurvePicture picture;
    picture.kind = kind;
    // An upper end of zero or below falls back to 1, and points of the curve beyond the end are
    // dropped.
    picture.x_max = curve.x_max > 0 ? curve.x_max : 1;
    picture.lot_size = model.lot_size();
    const AnyPlan any{false, plan, {}};

    std::vector<double> xs;
    for (OcPoint const& p : curve.fine)
        if (p.x <= picture.x_max) xs.push_back(p.x);
    const auto values = measures_over(session, any, model, xs, failure);
    if (!values) return std::nullopt;
    for (Measures const& m : *values) {
        picture.points.push_back({m.x, measure_of(m, kind)});
        if (kind == CurveKind::Asn) picture.curtailed.push_back({m.x, m.asn_curtailed});
    }

    // The last branch also catches Oc, but the name is used only for the other kinds.
    const char* name = kind == CurveKind::Asn ? "ASN" : kind == CurveKind::Aoq ? "AOQ" : "ATI";
    for (CurveMark m : marks) {
        // Marks arrive with the height they have on the OC curve. For another kind the plan is
        // evaluated again at the mark's own x, which need not be a grid point; a mark without a
        // finite x is kept as it came.
        if (kind != CurveKind::Oc && std::isfinite(m.x)) {
            const auto at = measures_over(session, any, model, {m.x}, failure);
            if (!at) return std::nullopt;
            m.y = measure_of(at->front(), kind);
            m.id = std::string(curve_name(kind)) + "-" + m.id;
            m.legend += "; " + std::string(name) + " = " + short_value(m.y);
        }
        picture.marks.push_back(m);
    }
    if (kind == CurveKind::Aoq && aoql) picture.marks.push_back(aoql_mark(model, *aoql));
    return picture;
}

// The OC curve is drawn from the points already in curve, so the session is used only for the
// other kinds.
std::optional<std::string> render_curve_svg(ModuleSession& session, DoublePlan const& plan, Model const& model,
                                            OcCurve const& curve, CurveKind kind, Outcome* failure) {
    const OcPlan shown = oc_plan(plan, model);
    if (kind == CurveKind::Oc) return render_oc_svg(shown, curve);
    std::optional<Aoql> aoql;
    if (kind == CurveKind::Aoq) {
        aoql = double_plan_aoql(session, plan, model, failure);
        if (!aoql) return std::nullopt;
    }
    const auto picture = curve_picture(session, plan, model, curve, kind,
                                       risk_marks(shown, curve, curve.producer.pa, curve.consumer.pa, ""), aoql, failure);
    if (!picture) return std::nullopt;
    return render_plot_svg(curve_plot(shown, *picture));
}

}  // namespace cli
