// The readers of the standard's tables' references and of every AQL, for
// every front end: --standard LOT:LEVEL:AQL[:INSPECTION], the table and
// scheme commands' --lot-size, --level, --aql, --inspection, and the AQL of
// the risk points (assess, design, report).
//
// An AQL has one unit per option. The standard's columns are in percent
// ("1.0" is the 1.0 % column, "1.0%" too); the AQL of a risk point is a
// fraction defective ("0.01", or "1%" for the same 0.01). Numbers follow
// the one rule of text::parse_number: decimal or scientific, no
// hexadecimal. A level is one of its words (S-1 or S1 ... S-4, I, II, III,
// in any case); a bare digit is refused, since "1" could mean I or S-1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "answers/raw_request.h"
#include "answers/refusal.h"
#include "plans/sampling_tables.h"

namespace answers {

// A column of the standard's tables as typed: a positive percent, with or
// without its sign ("0.65", "0.65 %"); nullopt for anything else.
std::optional<double> aql_percent(std::string_view text);
// A risk point's AQL as typed: a fraction strictly between 0 and 1
// ("0.0065"), or a percent in decimal notation with its sign ("0.65%",
// read as 0.65e-2, the double nearest 0.0065); nullopt for anything else.
std::optional<double> aql_fraction(std::string_view text);

// The four parts of a table reference, one by one (the table command's
// options; an empty inspection is normal).
plans::StandardReference read_standard_request(std::string_view lot_size, std::string_view level,
                                               std::string_view aql, std::string_view inspection);
// "LOT:LEVEL:AQL" or "LOT:LEVEL:AQL:INSPECTION" (1200:II:1.0,
// 500:S-3:2.5:tightened).
plans::StandardReference read_standard_reference(std::string_view text);

}  // namespace answers
