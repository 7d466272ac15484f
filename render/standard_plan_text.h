// A plan of the standard's tables as the commands print it: its numbers in
// the standard's terms, the lines that say where it comes from, and the JSON
// object of its cell.
#pragma once

#include <string>

#include "plans/plan.h"
#include "plans/sampling_tables.h"

namespace render {

// "n1 = n2 = 50; Ac1 = 1, Re1 = 4; Ac2 = 4, Re2 = 5", "n = 80, Ac = 2, Re = 3".
std::string table_plan_text(plans::TableDoublePlan const& plan);
std::string table_plan_text(plans::TableSinglePlan const& plan);

// "1200:II:1.0" or "1200:II:1.0:tightened": the reference that gives the plan.
std::string standard_reference(plans::StandardPlan const& plan);

// Lines for a plan command's text, each indented by two blanks: where the
// plan comes from, its numbers in the standard's terms, what a count in a
// reduced plan's gap means, and the cell's flag.
std::string standard_plan_lines(plans::StandardPlan const& plan);
// The same with the AQL and its unit under the model the plan is evaluated
// in: "AQL 1.0 % defective", "AQL 25 nonconformities per 100 units".
std::string standard_plan_lines(plans::StandardPlan const& plan, plans::Model const& model);
std::string aql_with_unit(plans::StandardPlan const& plan, plans::Model const& model);

// The cell and its plan as a JSON object, one member a line, the members
// indented by indent + 2 blanks and the closing brace by indent: lot_size,
// level, inspection, code_letter, table, aql, reference, cell, points_to,
// arrow, plan, five_numbers, reinstatement_gap, single_table,
// single_of_cell, flag, source.
std::string json_standard_plan(plans::StandardPlan const& plan, std::string const& indent);

}  // namespace render
