// table: the plan of the standard's tables for a lot size, an inspection
// level, an AQL column (in percent) and an inspection, with the code letter,
// the cell and the arrow followed.
#pragma once

#include <optional>
#include <string>

#include "answers/oc.h"
#include "answers/raw_request.h"
#include "answers/refusal.h"
#include "plans/sampling_tables.h"
#include "text/json_value.h"

namespace answers {

struct TableRequest {
    plans::StandardPlanRequest cell;
    Form form = Form::Text;  // Text or Json
};
// The cell's fields, as table and scheme read them: lot_size and aql
// (required; the AQL a column in percent, with or without its sign), level
// (default II), and inspection where it applies (with_inspection; scheme
// has the normal, tightened and reduced plans of the cell).
std::optional<Refusal> read_table_cell(RawRequest const& raw, bool with_inspection, plans::StandardPlanRequest* cell);
// Fields: lot_size, level, aql, inspection, json.
Result<TableRequest> read_table(RawRequest const& raw);

struct TableAnswer {
    TableRequest request;
    plans::StandardPlan plan;
};
// The cell looked up; a lot size, level and AQL the tables do not hold is
// refused with the nearest columns named.
Result<TableAnswer> answer_table(TableRequest const& request);

// A cell's AQL column with its unit: "1.0 %", or above 10 (nonconformities
// per hundred units) "25 per 100 units".
std::string aql_with_unit(plans::StandardPlan const& plan);

// The cell and its plan: standard_value's members.
text::JsonValue table_value(TableAnswer const& answer);
std::string table_text(TableAnswer const& answer);

}  // namespace answers
