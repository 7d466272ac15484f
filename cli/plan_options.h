// The plan words, options and refusal messages that the plan commands share.
#pragma once

#include <string>

#include "cli/arguments.h"
#include "cli/module_session.h"
#include "plans/outcome.h"
#include "plans/plan.h"

namespace cli {

// Each returns EXIT_OK, or prints the usage error (naming the command) and
// returns its code.
// --lot N (lot-size model) or --rectify N (binomial, rectifying lots of N).
int read_lot_options(ScannedWords const& scanned, char const* command, plans::Model* model);
// --points K (rows of the table) and --max X (right end of the grid).
int read_grid_options(ScannedWords const& scanned, char const* command, plans::Model const& model, int* points,
                      double* x_max);

// Loads the module for a command; EXIT_OK, or the message printed and
// EXIT_SYSTEM.
int open_module(ModuleSession& session, std::string const& path);

// A refused or failed call of a plan command (oc, assess, compare, report)
// for plan under model, in the words of its command line: the plan values are
// arguments 1 to 5, the quality is the tool's own (no argument named), the
// lot size is --lot N, and a lot too small for both samples says so (the
// commands keep D within the lot).
std::string refusal_message(plans::Outcome failure, plans::DoublePlan const& plan, plans::Model const& model);

}  // namespace cli
