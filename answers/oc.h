// oc: the OC curve of a double plan as a table with the plan's other
// measures (Pa1, Pa2, P2, ASN; AOQ, ATI with a lot size), the two risk
// points, the AOQL, and one curve as a picture.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "answers/raw_request.h"
#include "answers/refusal.h"
#include "plans/acceptance_source.h"
#include "plans/measures.h"
#include "plans/oc_curve.h"
#include "plans/plan.h"
#include "plans/sampling_tables.h"
#include "render/curve_pictures.h"
#include "text/fields.h"
#include "text/json_value.h"

namespace answers {

// How the answer is shown: for people (6 digits unless asked), or as CSV
// or JSON (the shortest round trip).
enum class Form { Text, Csv, Json };

struct OcRequest {
    plans::DoublePlan plan{1, 4, 4, 50, 100};  // the example plan when none is given
    plans::Model model;
    int points = plans::DEFAULT_POINTS;
    double x_max = 0;  // 0: where P(accept) falls to 0.05
    int digits = 6;
    Form form = Form::Text;
    bool reject = false;                           // a P(reject) column (p_reject)
    bool picture = false;                          // draw the curve
    render::CurveKind curve = render::CurveKind::Oc;  // which
    std::string picture_name;  // what the record names as the picture (the tool: the file); "" for none
    // A plan given as a cell of the standard's tables (its five numbers are
    // the plan's): the record names the cell.
    std::optional<plans::StandardPlan> standard;
};
// Fields: c1 r1 c2 n1 n2 (all or none), lot, rectify, second_sample, points,
// max, digits, csv, json, reject (flags), curve, svg (the picture's name),
// no_svg.
Result<OcRequest> read_oc(RawRequest const& raw);

struct OcAnswer {
    OcRequest request;  // its plan as the module used it: whole numbers
    plans::OcCurve curve;
    std::vector<plans::Measures> rows;
    std::optional<plans::Aoql> aoql;  // with a lot size
    // For a reduced plan of the tables with a gap: P(accepted, normal
    // inspection reinstated) at each row; else empty.
    std::vector<double> reinstate;
    std::string svg;  // the picture, when asked for
};
Result<OcAnswer> answer_oc(plans::AcceptanceSource& source, OcRequest const& request);

// The table's fields: measure_fields, p_reject when asked for, reinstate
// where there is one; the text table, the CSV and the JSON rows all take
// their columns from here.
std::vector<text::Field> oc_fields(OcAnswer const& answer);
// The values of oc_fields at row i.
std::vector<double> oc_row(OcAnswer const& answer, std::size_t i);
// Every row under oc_fields.
text::FieldRows oc_table(OcAnswer const& answer);
// The record's members: plan, standard, model, second_sample (lot), quality,
// rectify (binomial), curve (the rows under oc_fields, made as they are
// written: the tree refers to the answer and must not outlive it),
// risk_points, aoql, svg.
std::vector<text::Field> oc_record_fields();
text::JsonValue oc_value(OcAnswer const& answer);
std::string oc_text(OcAnswer const& answer);
std::string oc_csv(OcAnswer const& answer);

}  // namespace answers
