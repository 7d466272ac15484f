#include "answers/pictures.h"

#include <cmath>

#include "render/svg_plot.h"

namespace answers {

using namespace plans;
using render::CurveKind;
using render::CurveMark;

std::optional<render::CurvePicture> curve_picture(AcceptanceSource& source, DoublePlan const& plan, Model const& model,
                                                  OcCurve const& curve, CurveKind kind,
                                                  std::vector<CurveMark> const& marks, std::optional<Aoql> const& aoql,
                                                  Outcome* failure) {
    const auto fine = measures_over(source, plan, model, render::picture_grid(curve), failure);
    if (!fine) return std::nullopt;
    std::vector<Measures> at_marks(marks.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (kind == CurveKind::Oc || !std::isfinite(marks[i].x)) continue;
        const auto at = measures_over(source, plan, model, {marks[i].x}, failure);
        if (!at) return std::nullopt;
        at_marks[i] = at->front();
    }
    return render::curve_picture(model, curve, kind, *fine, marks, at_marks, aoql);
}

std::optional<std::string> curve_svg(AcceptanceSource& source, DoublePlan const& plan, Model const& model,
                                     OcCurve const& curve, CurveKind kind, Outcome* failure) {
    if (kind == CurveKind::Oc) return render::render_oc_svg(plan, model, curve);
    std::optional<Aoql> aoql;
    if (kind == CurveKind::Aoq) {
        aoql = double_plan_aoql(source, plan, model, failure);
        if (!aoql) return std::nullopt;
    }
    const auto picture = curve_picture(source, plan, model, curve, kind,
                                       render::risk_marks(model, curve, curve.producer.pa, curve.consumer.pa, ""), aoql,
                                       failure);
    if (!picture) return std::nullopt;
    return render::render_plot_svg(render::curve_plot(plan, model, *picture));
}

}  // namespace answers
