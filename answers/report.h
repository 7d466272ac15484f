// report: one HTML page about a double-sampling plan, a record to read on
// screen or print, and its facts as JSON.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "answers/raw_request.h"
#include "answers/refusal.h"
#include "plans/acceptance_source.h"
#include "plans/design.h"
#include "plans/sampling_tables.h"
#include "render/html_report.h"
#include "text/fields.h"
#include "text/json_value.h"

namespace answers {

struct ReportRequest {
    plans::DoublePlan plan;
    plans::Model model;
    int rows = plans::DEFAULT_POINTS;
    double x_max = 0;
    int digits = 6;       // the page's
    int json_digits = 0;  // the JSON facts' (the shortest round trip unless digits is given)
    bool json = false;
    std::string page_name;  // what the record names as the page (the tool: the file)
    std::string title;      // the page's own title; empty for the plan's
    bool assess = false;
    plans::DesignRequest points;  // the AQL and LTPD with their risks, when assessed
    bool scheme = false;          // the switching scheme of the plan's cell (needs standard)
    std::optional<plans::StandardPlan> standard;
};
// Fields: c1 r1 c2 n1 n2, or plan (one word c1,r1,c2,n1,n2); html (the
// page's name, required), title, digits, lot, rectify, second_sample,
// points, max, aql, ltpd, alpha, beta, json, scheme.
Result<ReportRequest> read_report(RawRequest const& raw);

// Everything the page shows. The front end adds the record's header (date,
// tool, module) and its command line before the page is drawn.
Result<render::ReportData> answer_report(plans::AcceptanceSource& source, ReportRequest const& request);

// The page's facts, the record's members: plan, standard, model, N,
// second_sample, rectify, risk_points, indifference, aoql, aql, ltpd, met,
// scheme, title, record, html.
std::vector<text::Field> report_fields();
text::JsonValue report_value(render::ReportData const& data, ReportRequest const& request);
// The page itself (render::render_report_html).
std::string report_html(render::ReportData const& data);
// Two lines for people: where the page went (named as `shown_name`), and
// the assessment's verdict when there is one.
std::string report_text(render::ReportData const& data, std::string const& shown_name);

// Everything the report shows of a plan, through the source: the OC curve
// (rows of table, up to x_max; 0 picks the range), the table's measures,
// the measures at the risk points, the AOQL with a lot size, with points
// the assessment, and the curves' pictures with render::report_marks.
// nullopt and *failure on a refused or failed call.
std::optional<render::ReportData> gather_report(plans::AcceptanceSource& source, plans::DoublePlan const& plan,
                                                plans::Model const& model, int rows, double x_max,
                                                std::optional<plans::DesignRequest> const& points, int digits,
                                                plans::Outcome* failure);
// A plan given by its place in the standard's tables: its cell, for a
// reduced plan with a gap P(accepted, normal inspection reinstated) at each
// row of the table, and with scheme the switching scheme of its cell. false
// and *failure on a refused or failed call.
bool add_standard_plan(plans::AcceptanceSource& source, plans::StandardPlan const& plan, bool scheme, int rows,
                       render::ReportData* data, plans::Outcome* failure);

}  // namespace answers
