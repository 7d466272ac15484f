// Plans given by their place in the standard's tables, on the command line:
// the --standard LOT:LEVEL:AQL[:INSPECTION] option of the plan commands, and
// the --lot-size/--level/--aql/--inspection options of table and scheme.
// Every reader of these options is here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/options/arguments.h"
#include "plans/sampling_tables.h"

namespace cli {

inline constexpr char const STANDARD_OPTION[] = "--standard";

// Replaces each --standard REF among a plan command's words by the plan it
// names: five number words C1 R1 C2 N1 N2 (oc, assess, report), or one plan
// word "c1,r1,c2,n1,n2" or "n,c" (compare, which takes several). A `*` cell
// (a single plan) is refused by the commands that take a double plan. The
// plans found are appended to *found, in order. False, with *error, when a
// reference is refused.
bool expand_standard_plans(std::string const& command, std::vector<std::string>* words,
                           std::vector<plans::StandardPlan>* found, std::string* error);

// The plan word of compare for a table plan: "c1,r1,c2,n1,n2" (c2 the lot's
// acceptance number Re2 - 1), or "n,c" for a `*` cell (c = Re - 1).
std::string standard_plan_word(plans::StandardPlan const& plan);

}  // namespace cli
