// What the report shows of a plan, gathered through an acceptance source:
// the report command's and the page's one way to fill a ReportData.
#include <utility>

#include "plans/measures.h"
#include "plans/table_plan_acceptance.h"
#include "render/curve_pictures.h"
#include "render/html_report.h"

namespace render {

using namespace plans;

std::optional<ReportData> gather_report(AcceptanceSource& source, DoublePlan const& plan, Model const& model, int rows,
                                        double x_max, std::optional<DesignRequest> const& points, int digits,
                                        Outcome* failure) {
    ReportData d;
    d.plan = plan;
    d.model = model;
    d.digits = digits;
    d.rows = rows;
    d.x_max = x_max;
    const auto curve = compute_oc(source, plan, model, rows, x_max, failure);
    if (!curve) return std::nullopt;
    d.curve = *curve;
    std::vector<double> xs;
    for (OcPoint const& p : curve->table) xs.push_back(p.x);
    const auto table = measures_over(source, plan, model, xs, failure);
    if (!table) return std::nullopt;
    d.table = *table;
    const auto indifference = compute_indifference(source, plan, model, failure);
    if (!indifference) return std::nullopt;
    d.indifference = *indifference;
    for (auto [point, out] : {std::pair{&curve->producer, &d.at_producer}, std::pair{static_cast<RiskPoint const*>(&d.indifference), &d.at_indifference},
                              std::pair{&curve->consumer, &d.at_consumer}}) {
        if (!point->exists()) continue;
        const auto m = measures_over(source, plan, model, {point->x}, failure);
        if (!m) return std::nullopt;
        *out = m->front();
    }
    if (model.rectifying()) {
        d.aoql = double_plan_aoql(source, plan, model, failure);
        if (!d.aoql) return std::nullopt;
    }
    if (points) {
        d.points = *points;
        d.points.model = model;
        d.assessment = assess_plan(source, plan, d.points, failure);
        if (!d.assessment) return std::nullopt;
    }
    const std::vector<CurveMark> marks = report_marks(d);
    std::vector<CurveKind> kinds = {CurveKind::Oc, CurveKind::Asn};
    if (model.rectifying()) kinds.insert(kinds.end(), {CurveKind::Aoq, CurveKind::Ati});
    for (CurveKind kind : kinds) {
        const auto picture = curve_picture(source, plan, model, *curve, kind, marks, d.aoql, failure);
        if (!picture) return std::nullopt;
        d.pictures.push_back(*picture);
    }
    return d;
}

bool add_standard_plan(AcceptanceSource& source, StandardPlan const& plan, bool scheme, int rows, ReportData* data,
                       Outcome* failure) {
    data->standard = plan;
    if (plan.has_reinstatement_gap()) {
        for (Measures const& m : data->table) {
            const TableAcceptance a = table_plan_acceptance(plan, data->model, m.x, source);
            if (!a.ok) {
                *failure = a.failure;
                return false;
            }
            data->reinstate.push_back(a.reinstate);
        }
    }
    if (scheme) {
        const SchemeOcCurve curve = scheme_oc_curve(plan.request, rows, 0, source);
        if (!curve.failure.ok()) {
            *failure = curve.failure;
            return false;
        }
        data->scheme = curve;
    }
    return true;
}

}  // namespace render
