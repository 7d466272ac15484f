// The records every plan command shares, as fields and value trees: a plan,
// the model, a row of measures, the AOQL, a cell of the standard's tables.
// The commands' records are built from these, so a plan or a measure is
// named and written the same way in every answer.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "plans/design.h"
#include "plans/measures.h"
#include "plans/oc_curve.h"
#include "plans/plan.h"
#include "plans/sampling_tables.h"
#include "text/fields.h"
#include "text/json_value.h"

namespace answers {

// c1, r1, c2, n1, n2: the plan's numbers as the module used them.
extern const text::Field PLAN_FIELDS[5];
// {"c1": 2, "r1": 5, "c2": 4, "n1": 108, "n2": 108}, with "N" after them
// when given (the lot of the lot-size model).
text::JsonValue plan_value(plans::DoublePlan const& plan, double lot = 0);
// {"n": 125, "c": 3}
text::JsonValue plan_value(plans::SinglePlan const& plan);

// The quality of a row: p (a fraction defective) or D (defectives in the
// lot of N).
text::Field quality_field(plans::Model const& model);

// The measures of a plan at one quality, in the order of the CSV and the
// text table: quality, pa, pa1, pa2, p2, pr1, asn, asn_curtailed, and
// with a lot size aoq, ati, aoq_left.
std::vector<text::Field> measure_fields(plans::Model const& model);
// The values of measure_fields(model) for one row.
std::vector<double> measure_values(plans::Measures const& m, plans::Model const& model);
// One row as a JSON object (its members in measure_fields order).
text::JsonValue measures_value(plans::Measures const& m, plans::Model const& model, int digits);
// A quality as the record writes it: p with digits, D whole.
text::JsonValue quality_value(plans::Model const& model, double x, int digits);

// The model's members of a record: "model": "binomial", "N": null,
// "second_sample": null, "rectify": 500.
void add_model_members(text::JsonValue* record, plans::Model const& model);
// Each of them alone, for a record's list of members.
text::JsonValue model_name_value(plans::Model const& model);
text::JsonValue lot_value(plans::Model const& model);            // N, null in the binomial model
text::JsonValue second_sample_value(plans::Model const& model);  // null in the binomial model
text::JsonValue rectify_value(plans::Model const& model);        // null without rectifying inspection
// {"aql": 0.01, "alpha": 0.05, "ltpd": 0.05, "beta": 0.1}: the two points
// and their risk limits as given.
text::JsonValue risk_request_value(plans::DesignRequest const& request);
// One point of an assessment: its measures, "risk", "at_most" (the limit)
// and "met".
text::JsonValue point_value(plans::Measures const& m, plans::Model const& model, double risk, double limit, bool met,
                            int digits);

// {"aoql": ..., "p": ..., "left": ..., "left_at": ...}, null without one.
text::JsonValue aoql_value(plans::Model const& model, std::optional<plans::Aoql> const& aoql, int digits);

// A curve's two risk points, as oc writes them: [{"target": 0.95, "p": ...,
// "pa": ...}, {"target": 0.1, ...}], with null for the quality and pa and
// the reason under "note" where a point is not on the curve.
text::JsonValue risk_points_value(plans::OcCurve const& curve, plans::Model const& model, int digits);

// The cell of the standard's tables and its plan: lot_size, level,
// inspection, code_letter, table, aql, reference, cell, points_to, arrow,
// plan, five_numbers, reinstatement_gap, single_table, single_of_cell, flag,
// source. null without one.
text::JsonValue standard_value(std::optional<plans::StandardPlan> const& plan);

}  // namespace answers
