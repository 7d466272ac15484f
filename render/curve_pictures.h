// The pictures of a plan: its OC, ASN, AOQ and ATI curves, and several plans'
// curves overlaid, as records for the plot renderer (render/svg_plot.h),
// from the measures computed for them (answers/pictures.h computes them).
// Titles, axis names, colours and the wording of marks and legends live
// here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plans/compare.h"
#include "plans/measures.h"
#include "plans/oc_curve.h"
#include "plans/plan.h"
#include "render/svg_plot.h"

namespace render {

enum class CurveKind { Oc, Asn, Aoq, Ati };

// "oc", "asn", "aoq", "ati"; the kind for a name (false when unknown).
char const* curve_name(CurveKind kind);
bool curve_kind(std::string const& name, CurveKind* kind);

// A point marked on a curve: the dot's label beside it, and its line in the
// legend.
struct CurveMark {
    std::string id;
    double x;
    double y;
    std::string label;
    std::string legend;
    std::string colour;
    LabelPlace place = LabelPlace::Beside;
};

// Colours of the marks, shared by the pictures and the page around them.
inline constexpr char const PRODUCER_COLOUR[] = "#1e8449";
inline constexpr char const CONSUMER_COLOUR[] = "#c0392b";
inline constexpr char const AOQL_COLOUR[] = "#a04000";

// One curve of a plan. points run over x from 0 to x_max; lot_size is the N
// of rectifying inspection (for the ATI axis), 0 when there is none.
struct CurvePicture {
    CurveKind kind = CurveKind::Oc;
    std::vector<PlotPoint> points;
    double x_max = 1;
    double lot_size = 0;
    std::vector<CurveMark> marks;
    // The ASN curve's companion: the ASN when the second sample is inspected
    // only until rejection is certain (empty for the other curves).
    std::vector<PlotPoint> curtailed;
};

Plot curve_plot(plans::DoublePlan const& plan, plans::Model const& model, CurvePicture const& picture);

// The marks of the two risk points on a curve: the dot at (risk point, y),
// with the risk point's p (or D) in the label. y_producer and y_consumer are
// the curve's values there (P(accept) itself on the OC curve).
std::vector<CurveMark> risk_marks(plans::Model const& model, plans::OcCurve const& curve, double y_producer, double y_consumer,
                                  std::string const& id_prefix);

// The OC plot of the oc command: the curve and its two risk points.
std::string render_oc_svg(plans::DoublePlan const& plan, plans::Model const& model, plans::OcCurve const& curve);

// Several plans' curves of one kind overlaid, each labelled.
struct LabelledCurve {
    std::string label;
    std::vector<PlotPoint> points;
};
Plot overlay_plot(CurveKind kind, bool lot, std::string const& subtitle, double x_max,
                  std::vector<LabelledCurve> const& curves);

// The model the plans are compared under, in words: "binomial model: every
// item defective with probability p" (the comparison's subtitle).
std::string compared_model_words(plans::Model const& model);
// The compared plans' OC curves overlaid, and with asn their ASN curves,
// each plan labelled with its number, kind and values.
std::vector<Plot> compare_plots(std::vector<plans::ComparedPlan> const& plans, plans::Model const& model, bool asn);

// A value in a label or a legend: four significant digits, no trailing
// zeros; from 10000 up, the whole number.
std::string short_value(double v);

// The curve's y-axis title ("probability of acceptance, P(accept)").
std::string y_title(CurveKind kind);
// The x-axis title for the model.
std::string x_title(bool lot);

// The measure a curve draws: pa, asn, aoq or ati.
double measure_of(plans::Measures const& m, CurveKind kind);

// The qualities a curve's picture is drawn at: the OC curve's fine grid up
// to its right end.
std::vector<double> picture_grid(plans::OcCurve const& curve);
// One curve of a double plan from its measures: `fine` at picture_grid's
// qualities, and the marks at the quality points of `marks`, their y taken
// from this curve's measure in `at_marks` (one per mark; a mark whose x is
// not finite, and every mark of the OC curve, keeps its own y), their legend
// lines extended with the curve's value there; on the AOQ curve the AOQL
// when aoql is given.
CurvePicture curve_picture(plans::Model const& model, plans::OcCurve const& curve, CurveKind kind,
                           std::vector<plans::Measures> const& fine, std::vector<CurveMark> const& marks,
                           std::vector<plans::Measures> const& at_marks, std::optional<plans::Aoql> const& aoql);

// The AOQL as a mark on the AOQ curve.
CurveMark aoql_mark(plans::Model const& model, plans::Aoql const& aoql);

}  // namespace render
