// The report of a double-sampling plan as one self-contained HTML page:
// inline CSS and SVG, no scripts, nothing loaded from elsewhere, laid out to
// print on A4. Plain records in, the page out; the numbers are gathered by
// the answers layer (answers/report.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plans/design.h"
#include "plans/measures.h"
#include "plans/oc_curve.h"
#include "plans/plan.h"
#include "plans/sampling_tables.h"
#include "plans/switching_scheme.h"
#include "render/curve_pictures.h"
#include "render/record_header.h"

namespace render {

struct ReportData {
    plans::DoublePlan plan;
    plans::Model model;
    plans::OcCurve curve;                  // risk points, and the range of the plots
    plans::Measures at_producer;           // the measures at the curve's risk points
    plans::Measures at_consumer;           // (meaningless where the point does not exist)
    std::vector<plans::Measures> table;    // the table of values
    std::vector<CurvePicture> pictures;  // OC, ASN, and with a lot size AOQ and ATI
    std::optional<plans::Aoql> aoql;       // with a lot size
    // With --aql and --ltpd: the two points and the plan's risks there.
    plans::DesignRequest points;
    std::optional<plans::Assessment> assessment;
    int digits = 6;                 // significant digits of the values shown
    int rows = plans::DEFAULT_POINTS;  // the table's rows and the grid's end as asked (0: automatic)
    double x_max = 0;
    // A plan given by its place in the standard's tables: the cell, and for
    // a reduced plan with a gap P(accepted, normal inspection reinstated)
    // at each row of the table.
    std::optional<plans::StandardPlan> standard;
    std::vector<double> reinstate;
    // With --scheme: the normal <-> tightened scheme of the plan's cell.
    std::optional<plans::SchemeOcCurve> scheme;
    // The indifference quality (P(accept) = 0.50) and the measures there.
    plans::RiskPoint indifference{plans::INDIFFERENCE_TARGET, 0, 0, {}};
    plans::Measures at_indifference;
    // The record: when, by which tool and module, from which inputs. The
    // words of the command line as given (after the program's name); a front
    // end without one leaves them empty and the page shows the equivalent
    // command (report_command).
    RecordHeader header;
    std::vector<std::string> command_line;
    std::string title;  // the page's own title; empty for the plan's
};

// The probacc2 command that asks for this report's plan and model, as words
// after the program's name ("report", "1,4,4,50,100", "--lot", "1000", ...),
// the page's file given as FILE.
std::vector<std::string> report_command(ReportData const& report);

// The marks on every curve of the report: the AQL and LTPD with the plan's
// risks there when it is assessed, else the curve's own risk points.
std::vector<CurveMark> report_marks(ReportData const& report);

std::string render_report_html(ReportData const& report);

// The style sheet of the tool's HTML pages (A4, printable), shared by the
// plan's report and the installation check's record.
char const* report_style();

}  // namespace render
