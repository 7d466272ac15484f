// What the page shows of a plan, an assessment, a design and a comparison,
// from the records of plans/ and the words and pictures of render/.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plans/acceptance_source.h"
#include "plans/design.h"
#include "plans/plan.h"
#include "render/curve_pictures.h"
#include "render/html_report.h"

namespace page {

using render::ReportData;

// Everything the report shows of a plan (its curves, risk points, AOQL, the
// table and, with points, the assessment), as the report command gathers
// it; nullopt and *failure on a refused or failed call.
std::optional<ReportData> report_data(plans::AcceptanceSource& source, plans::DoublePlan const& plan,
                                      plans::Model const& model, std::optional<plans::DesignRequest> const& points,
                                      int digits, plans::Outcome* failure);

// The table of values as CSV, as the oc command writes it: the quality, pa,
// pa1, pa2, p2, asn, asn_curtailed (and aoq, ati with a lot size), the
// shortest round-trip text of every value.
std::string curve_table_csv(plans::Model const& model, std::vector<plans::Measures> const& rows);

// The assessment in words, and as a JSON table of the two points.
std::string assessment_words(plans::DoublePlan const& plan, plans::DesignRequest const& points,
                             plans::Assessment const& a);
std::string assessment_table(plans::DesignRequest const& points, plans::Assessment const& a);

// The design's result: lines of text, and the two plans found as a JSON table.
std::vector<std::string> design_lines(plans::DesignRequest const& request, plans::DesignResult const& found,
                                      std::optional<plans::Assessment> const& a, plans::SingleDesign const& single);
std::string design_table(plans::DesignRequest const& request, plans::DesignResult const& found,
                         plans::Assessment const& a, plans::SingleDesign const& single);

// A plan word: c1,r1,c2,n1,n2 (double) or n,c (single).
bool parse_plan_word(std::string const& word, plans::Plan* plan, std::string* error);

// Several plans' OC and ASN curves, each on one plot over a common range.
std::optional<std::vector<std::pair<render::CurveKind, render::Plot>>> compare_pictures(
    plans::AcceptanceSource& source, std::vector<plans::Plan> const& plans, plans::Model const& model,
    plans::Outcome* failure);

}  // namespace page
