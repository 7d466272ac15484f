#include "render/curve_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/numbers.h"

namespace render {

using namespace plans;
using text::shortest;

namespace {

struct CurveText {
    CurveKind kind;
    char const* name;
    char const* heading;  // "OC curve"
    char const* y_title;
    char const* colour;
};
constexpr CurveText CURVES[] = {
    {CurveKind::Oc, "oc", "OC curve", "probability of acceptance, P(accept)", "#1f5fbf"},
    {CurveKind::Asn, "asn", "ASN curve", "average sample number, ASN (items)", "#7d3c98"},
    {CurveKind::Aoq, "aoq", "AOQ curve", "average outgoing quality, AOQ", "#b9770e"},
    {CurveKind::Ati, "ati", "ATI curve", "average total inspection, ATI (items)", "#117a65"},
};

CurveText const& text_of(CurveKind kind) {
    for (CurveText const& c : CURVES)
        if (c.kind == kind) return c;
    return CURVES[0];
}

// Distinct colours for overlaid plans; every second one dashed, so that the
// curves stay apart on a grey print.
constexpr char const* PALETTE[] = {"#1f5fbf", "#c0392b", "#1e8449", "#8e44ad",
                                   "#d68910", "#148f9f", "#5d6d7e", "#c2185b"};

std::string poisson_model_words() {
    return "Poisson model: nonconformities, u per unit; a sample of n units holds a Poisson count of mean n u";
}

std::string model_words(Model const& model) {
    if (model.poisson_model()) return poisson_model_words();
    return model.lot_size_model() ? "lot-size model: a lot of N = " + shortest(model.N) + " items holding D defectives; " +
                                        second_draw_words(model)
                                  : "binomial model: every item defective with probability p";
}

double largest_y(std::vector<PlotPoint> const& points) {
    double top = 0;
    for (PlotPoint const& p : points)
        if (p.y > top) top = p.y;
    return top;
}

}  // namespace

std::string short_value(double v) {
    char buffer[32];
    // Large values (an ATI of 93120 items) whole, not as 9.312e+04.
    std::snprintf(buffer, sizeof buffer, std::fabs(v) >= 1e4 && std::fabs(v) < 1e15 ? "%.0f" : "%.4g", v);
    return buffer;
}

char const* curve_name(CurveKind kind) { return text_of(kind).name; }

bool curve_kind(std::string const& name, CurveKind* kind) {
    for (CurveText const& c : CURVES)
        if (name == c.name) {
            *kind = c.kind;
            return true;
        }
    return false;
}

std::string y_title(CurveKind kind) { return text_of(kind).y_title; }
std::string x_title(bool lot) { return lot ? "number of defectives in the lot, D" : "proportion defective, p"; }

Plot curve_plot(DoublePlan const& plan, Model const& model, CurvePicture const& picture) {
    const bool lot = model.lot_size_model();
    CurveText const& t = text_of(picture.kind);
    Plot plot;
    plot.id = std::string(t.name) + "-plot";
    plot.description = std::string(t.heading) + " of the double-sampling plan " + plan_text(plan, model);
    plot.title = std::string(t.heading) + " of the plan " + plan_text(plan);
    plot.subtitle = model_words(model);
    if (picture.lot_size > 0 && !lot)
        plot.subtitle += "; rectifying inspection of lots of N = " + shortest(picture.lot_size);
    plot.x = {x_title(lot), picture.x_max, lot, false};
    switch (picture.kind) {
        case CurveKind::Oc: plot.y = {t.y_title, 1, false, false}; break;
        case CurveKind::Aoq:
            // Room above the peak for the AOQL's label.
            plot.y = {t.y_title, 1.15 * largest_y(picture.points), false, true};
            break;
        case CurveKind::Asn:
        case CurveKind::Ati: plot.y = {t.y_title, largest_y(picture.points), true, true}; break;
    }
    if (!(plot.y.max > 0)) plot.y.max = 1;
    plot.series.push_back({std::string(t.name) + "-curve", "", t.colour, picture.points, false});
    if (!picture.curtailed.empty()) {
        plot.series.push_back({"asn-curtailed-curve", "", t.colour, picture.curtailed, true});
        plot.legend.push_back({"ASN, both samples inspected completely", t.colour, true, false});
        plot.legend.push_back({"ASN, the second sample inspected until rejection is certain", t.colour, true, true});
    }
    for (CurveMark const& m : picture.marks) {
        plot.markers.push_back({m.id, m.x, m.y, m.label, m.colour, m.place});
        if (!m.legend.empty()) {
            const bool beyond = m.x > picture.x_max;
            plot.legend.push_back({m.legend + (beyond ? " (beyond the plotted range)" : ""), m.colour, false, false});
        }
    }
    return plot;
}

std::vector<CurveMark> risk_marks(Model const& model, OcCurve const& curve, double y_producer, double y_consumer,
                                  std::string const& id_prefix) {
    const bool lot = model.lot_size_model();
    const std::string q = model.quality_name();
    auto where = [&](double x) { return q + " = " + (lot ? shortest(x) : short_value(x)); };
    std::string producer, consumer;
    if (lot) {
        producer = "producer's risk point: P(accept) \u2265 " + target_text(PRODUCER_TARGET) + " up to D = " + shortest(curve.producer.x);
        consumer = "consumer's risk point: P(accept) \u2264 " + target_text(CONSUMER_TARGET) + " from D = " + shortest(curve.consumer.x);
    } else {
        producer = "producer's risk point: P(accept) = " + target_text(PRODUCER_TARGET) + " at p = " + short_value(curve.producer.x);
        consumer = "consumer's risk point: P(accept) = " + target_text(CONSUMER_TARGET) + " at p = " + short_value(curve.consumer.x);
    }
    // A point the curve never reaches: no marker (x = NaN is outside every
    // plot), only the legend's line saying why.
    const double x_producer = curve.producer.exists() ? curve.producer.x : NAN;
    const double x_consumer = curve.consumer.exists() ? curve.consumer.x : NAN;
    if (!curve.producer.exists()) producer = "producer's risk point: " + curve.producer.absent;
    if (!curve.consumer.exists()) consumer = "consumer's risk point: " + curve.consumer.absent;
    return {
        {id_prefix + "risk-point-95", x_producer, y_producer, where(curve.producer.x), producer, PRODUCER_COLOUR,
         LabelPlace::Beside},
        {id_prefix + "risk-point-10", x_consumer, y_consumer, where(curve.consumer.x), consumer, CONSUMER_COLOUR,
         LabelPlace::Beside},
    };
}

std::string render_oc_svg(DoublePlan const& plan, Model const& model, OcCurve const& curve) {
    CurvePicture picture;
    picture.x_max = curve.x_max > 0 ? curve.x_max : 1;
    for (OcPoint const& p : curve.fine)
        if (p.x <= picture.x_max) picture.points.push_back({p.x, p.pa});
    picture.marks = risk_marks(model, curve, curve.producer.pa, curve.consumer.pa, "");
    return render_plot_svg(curve_plot(plan, model, picture));
}

Plot overlay_plot(CurveKind kind, bool lot, std::string const& subtitle, double x_max,
                  std::vector<LabelledCurve> const& curves) {
    CurveText const& t = text_of(kind);
    Plot plot;
    plot.id = std::string("compare-") + t.name;
    plot.title = std::string(t.heading) + (curves.size() == 1 ? "" : "s") + " of " +
                 std::to_string(curves.size()) + (curves.size() == 1 ? " plan" : " plans");
    plot.description = plot.title;
    plot.subtitle = subtitle;
    plot.x = {x_title(lot), x_max, lot, false};
    double top = 0;
    for (LabelledCurve const& c : curves) top = std::max(top, largest_y(c.points));
    plot.y = kind == CurveKind::Oc ? PlotAxis{t.y_title, 1, false, false} : PlotAxis{t.y_title, top, true, true};
    for (std::size_t i = 0; i < curves.size(); ++i) {
        char const* colour = PALETTE[i % (sizeof PALETTE / sizeof PALETTE[0])];
        const bool dashed = i % 2 == 1;
        plot.series.push_back({std::string(t.name) + "-curve-" + std::to_string(i + 1), curves[i].label, colour,
                               curves[i].points, dashed});
        plot.legend.push_back({curves[i].label, colour, true, dashed});
    }
    return plot;
}

std::string compared_model_words(Model const& m) {
    if (m.lot_size_model())
        return "lot-size model: a lot of N = " + shortest(m.N) + " items holding D defectives; " + second_draw_words(m);
    std::string t = m.poisson_model() ? poisson_model_words() : "binomial model: every item defective with probability p";
    if (m.rectify > 0) t += "; rectifying inspection of lots of N = " + shortest(m.rectify);
    return t;
}

std::vector<Plot> compare_plots(std::vector<ComparedPlan> const& plans, Model const& model, bool asn) {
    std::vector<Plot> pictures;
    if (plans.empty()) return pictures;
    const std::string subtitle = compared_model_words(model);
    for (CurveKind kind : {CurveKind::Oc, CurveKind::Asn}) {
        if (kind == CurveKind::Asn && !asn) break;
        std::vector<LabelledCurve> curves;
        for (std::size_t i = 0; i < plans.size(); ++i) {
            Plan const& plan = plans[i].plan;
            LabelledCurve c{std::to_string(i + 1) + ": " + (std::holds_alternative<SinglePlan>(plan) ? "single" : "double") +
                                " plan " + plan_text(plan),
                            {}};
            for (Measures const& m : plans[i].fine) c.points.push_back({m.x, measure_of(m, kind)});
            curves.push_back(std::move(c));
        }
        pictures.push_back(overlay_plot(kind, model.lot_size_model(), subtitle, plans.front().curve.x_max, curves));
    }
    return pictures;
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

CurveMark aoql_mark(Model const& model, Aoql const& aoql) {
    const std::string where = std::string(model.quality_name()) + " = " + short_value(aoql.x);
    return {"aoql", aoql.x, aoql.aoql, "AOQL = " + short_value(aoql.aoql),
            "AOQL, the largest AOQ: " + short_value(aoql.aoql) + " at " + where, AOQL_COLOUR, LabelPlace::Above};
}

std::vector<double> picture_grid(OcCurve const& curve) {
    const double x_max = curve.x_max > 0 ? curve.x_max : 1;
    std::vector<double> xs;
    for (OcPoint const& p : curve.fine)
        if (p.x <= x_max) xs.push_back(p.x);
    return xs;
}

CurvePicture curve_picture(Model const& model, OcCurve const& curve, CurveKind kind, std::vector<Measures> const& fine,
                           std::vector<CurveMark> const& marks, std::vector<Measures> const& at_marks,
                           std::optional<Aoql> const& aoql) {
    CurvePicture picture;
    picture.kind = kind;
    picture.x_max = curve.x_max > 0 ? curve.x_max : 1;
    picture.lot_size = model.rectifying_lot();
    for (Measures const& m : fine) {
        picture.points.push_back({m.x, measure_of(m, kind)});
        if (kind == CurveKind::Asn) picture.curtailed.push_back({m.x, m.asn_curtailed});
    }
    const char* name = kind == CurveKind::Asn ? "ASN" : kind == CurveKind::Aoq ? "AOQ" : "ATI";
    for (std::size_t i = 0; i < marks.size(); ++i) {
        CurveMark m = marks[i];
        if (kind != CurveKind::Oc && std::isfinite(m.x) && i < at_marks.size()) {
            m.y = measure_of(at_marks[i], kind);
            m.id = std::string(curve_name(kind)) + "-" + m.id;
            m.legend += "; " + std::string(name) + " = " + short_value(m.y);
        }
        picture.marks.push_back(m);
    }
    if (kind == CurveKind::Aoq && aoql) picture.marks.push_back(aoql_mark(model, *aoql));
    return picture;
}

}  // namespace render
