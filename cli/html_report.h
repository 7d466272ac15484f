// The report of a double-sampling plan as one self-contained HTML page:
// inline CSS and SVG, no scripts, nothing loaded from elsewhere, laid out to
// print on A4. Plain records in, the page out; the numbers are computed by
// the report command (cli/cmd_report.cpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/measures.h"
#include "cli/oc_curve.h"
#include "cli/plots.h"

namespace cli {

// One of the two points of an assessment: the AQL (the producer's point) or
// the LTPD (the consumer's).
struct AssessedPoint {
    double proportion = 0;  // as given (P1 or P2)
    double x = 0;           // the quality evaluated: p, or D = round(P N)
    double risk = 0;        // producer's: 1 - P(accept); consumer's: P(accept)
    double allowed = 0;     // alpha or beta
    bool met = false;       // risk <= allowed
    Measures at;            // every measure there
};

struct ReportData {
    DoublePlan plan;
    Model model;
    OcCurve curve;                  // risk points, and the range of the plots
    Measures at_producer;           // the measures at the curve's risk points
    Measures at_consumer;           // (meaningless where the point does not exist)
    std::vector<Measures> table;    // the table of values
    std::vector<CurvePicture> pictures;  // OC, ASN, and with a lot size AOQ and ATI
    std::optional<Aoql> aoql;       // with a lot size
    std::optional<AssessedPoint> aql, ltpd;  // with --aql and --ltpd
    int digits = 6;                 // significant digits of the values shown
};

std::string render_report_html(ReportData const& report);

}  // namespace cli
