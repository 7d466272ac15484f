// The OC curve as an SVG picture: title with the plan, axes with ticks and
// labels, grid lines, the curve, and the two risk points marked and labelled.
#pragma once

#include <string>

#include "cli/oc_curve.h"

namespace cli {

std::string render_oc_svg(OcPlan const& plan, OcCurve const& curve);

}  // namespace cli
