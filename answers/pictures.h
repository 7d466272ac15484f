// The measures a plan's pictures show, computed through a source and handed
// to render/ to draw: one curve with its marks, and the curve the oc
// command draws.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plans/acceptance_source.h"
#include "plans/measures.h"
#include "plans/oc_curve.h"
#include "plans/plan.h"
#include "render/curve_pictures.h"

namespace answers {

// One curve of a double plan over the OC curve's fine grid, with marks at
// the quality points of `marks` (their y taken from this curve) and, on the
// AOQ curve, the AOQL when aoql is given. nullopt and *failure set on a
// refused or failed call.
std::optional<render::CurvePicture> curve_picture(plans::AcceptanceSource& source, plans::DoublePlan const& plan,
                                                  plans::Model const& model, plans::OcCurve const& curve,
                                                  render::CurveKind kind, std::vector<render::CurveMark> const& marks,
                                                  std::optional<plans::Aoql> const& aoql, plans::Outcome* failure);

// The picture of one curve as the oc command draws it, as SVG: the two risk
// points marked, and the AOQL on the AOQ curve (which, like the ATI curve,
// needs a lot size). nullopt and *failure set on a refused or failed call.
std::optional<std::string> curve_svg(plans::AcceptanceSource& source, plans::DoublePlan const& plan,
                                     plans::Model const& model, plans::OcCurve const& curve, render::CurveKind kind,
                                     plans::Outcome* failure);

}  // namespace answers
