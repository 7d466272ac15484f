// The report of a double-sampling plan as one self-contained HTML page:
// inline CSS and SVG, no scripts, nothing loaded from elsewhere, laid out to
// print on A4. Plain records in, the page out; the numbers are computed by
// the report command (cli/cmd_report.cpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/design.h"
#include "cli/measures.h"
#include "cli/oc_curve.h"
#include "cli/plots.h"

namespace cli {

struct ReportData {
    DoublePlan plan;
    Model model;
    OcCurve curve;                  // risk points, and the range of the plots
    Measures at_producer;           // the measures at the curve's risk points
    Measures at_consumer;           // (meaningless where the point does not exist)
    std::vector<Measures> table;    // the table of values
    std::vector<CurvePicture> pictures;  // OC, ASN, and with a lot size AOQ and ATI
    std::optional<Aoql> aoql;       // with a lot size
    // With --aql and --ltpd: the two points and the plan's risks there.
    DesignRequest points;
    std::optional<Assessment> assessment;
    int digits = 6;                 // significant digits of the values shown
};

std::string render_report_html(ReportData const& report);

}  // namespace cli
