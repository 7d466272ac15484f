// The risk points, the model and their outputs, as assess and design share
// them.
#pragma once

#include <optional>
#include <string>

#include "answers/module_source.h"
#include "cli/options/arguments.h"
#include "plans/design.h"

namespace cli {

// --aql and --ltpd (required), --alpha, --beta, --lot or --rectify, and
// --digits (6 significant digits in text, the shortest round trip with
// --json), through the shared readers (cli/options/plan_options.h); EXIT_OK, or the
// usage error printed (naming the command) and its code.
int read_points(ScannedWords const& scanned, char const* command, plans::DesignRequest* request, int* digits);

// The two points as a table: quality, P(accept), risk, its limit, met, ASN.
std::string points_table(plans::DesignRequest const& request, plans::Assessment const& a, int digits);

// The AOQL where there is a lot size; nullopt without one. *failed (and
// *failure) on a failed call.
std::optional<plans::Aoql> aoql_of(plans::AcceptanceSource& source, plans::DoublePlan const& plan,
                                   plans::Model const& model, plans::Outcome* failure, bool* failed);

// Prints the refused or failed call and returns its exit code.
int report_failure(std::string const& message, plans::Outcome const& failure);

}  // namespace cli
