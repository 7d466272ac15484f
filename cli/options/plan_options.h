// The one reader of each shared option and of the plan's numbers, so that
// every command that takes them accepts and refuses the same values with
// the same message and exit code.
//
// The rule: the plan's numbers are PROBACC2's arguments and are read as
// PROBACC2 reads them, on every command: text that is not a number is a
// usage error (exit 1); then the module judges them: "." (missing) or a
// value that is not finite is exit 3, a negative or inconsistent one exit 2,
// each with the module's reason; the whole parts of the values are the plan.
// An option's value is strict: a count (--lot, --rectify, --points,
// --digits, ...) is written as a whole number in its range, a fraction
// (--aql, ...) lies strictly between 0 and 1; anything else is exit 1. A lot
// (--lot, --rectify) smaller than a plan's samples is refused as PROBACC2
// refuses such an N: exit 2.
#pragma once

#include <string>
#include <vector>

#include "answers/module_source.h"
#include "answers/raw_request.h"
#include "answers/refusal.h"
#include "cli/options/arguments.h"
#include "plans/acceptance_source.h"
#include "plans/design.h"
#include "plans/outcome.h"
#include "plans/plan.h"

namespace cli {

// The command's words as the answers layer reads them: each option by its
// name without the dashes and with '_' for '-' ("--second-sample" ->
// second_sample), its value as text (a flag as a flag); the positional
// words under the names given, in order (more words than names are left
// out: the command counts its words itself).
answers::RawRequest raw_request(ScannedWords const& scanned, std::string_view command,
                                std::vector<std::string_view> const& positional_names = {});
// The names of a plan command's positional words: one word is the plan
// c1,r1,c2,n1,n2, five are its numbers, none is no plan. Any other count:
// the refusal printed and its exit code.
int plan_fields(ScannedWords const& scanned, std::string const& command, std::vector<std::string_view>* names);
// Prints a refusal ("probacc2: <message>", and for a request that could
// not be read the pointer to the command's help) and returns its exit code.
int refuse(answers::Refusal const& refusal, std::string const& command);

// Reads the five plan words C1 R1 C2 N1 N2 as numbers (not yet judged);
// EXIT_OK, or the usage error printed and its code.
int read_plan_numbers(std::vector<std::string> const& positional, std::string const& command, plans::DoublePlan* plan);
// Judges a plan as PROBACC2 judges its arguments (a double plan through the
// source, a single plan n,c by the same rules: n from 1 to 2147483647, c
// from 0 to n) and takes the whole parts of its values. EXIT_OK, or the
// refusal printed ("probacc2: <label>argument 2 (r1) refused: ...") and its
// exit code.
int judge_plan(plans::AcceptanceSource& source, plans::Plan* plan, std::string const& label = "");
int judge_plan(plans::AcceptanceSource& source, plans::DoublePlan* plan);

// --lot N (lot-size model) and --rectify N (binomial, rectifying lots of N);
// they exclude each other. Then --second-sample.
int read_lot(ScannedWords const& scanned, std::string const& command, plans::Model* model);
// --second-sample whole|remaining: where the lot-size model draws the second
// sample from (whole, PROBACC2's model, is the default); it needs --lot.
// read_lot reads it; a command that reads --lot itself calls this after.
int read_second_sample(ScannedWords const& scanned, std::string const& command, plans::Model* model);
// Whether the model's lot holds the plan's samples; EXIT_OK, or the refusal
// printed (after `label`, which names the plan where there are several)
// and EXIT_INVALID.
int check_lot_holds(plans::Plan const& plan, plans::Model const& model, std::string const& label = "");

// --points K and --max X (a p, or a whole D of the model's lot).
int read_grid(ScannedWords const& scanned, std::string const& command, plans::Model const& model, int* points,
              double* x_max);

// --digits N. Without it: 6 significant digits in text meant for people
// (for_people), else the shortest round trip (CSV, JSON).
int read_digits(ScannedWords const& scanned, std::string const& command, bool for_people, int* digits);

// Any count option of the table (--max-c, --threads, ...): a whole number in
// its range.
int read_count(ScannedWords const& scanned, std::string const& option, std::string const& command, double* value);
// Any fraction option of the table (--aql, --process-average, ...): a number
// strictly between 0 and 1; *value is left as it is when the option is absent.
int read_fraction(ScannedWords const& scanned, std::string const& option, std::string const& command, double* value);

// The risk points --aql P1 --ltpd P2 (required: both must be given; else
// both or neither) and --alpha A, --beta B (the defaults 0.05 and 0.10).
// In the lot-size model (request->model set first) the points' D must
// differ. *given tells whether the points were given.
int read_risk_points(ScannedWords const& scanned, std::string const& command, bool required,
                     plans::DesignRequest* request, bool* given = nullptr);

// A file option (--svg, --html): EXIT_OK with *path set when it is given
// (left as it is when not), or the usage error of an empty name.
int read_file_option(ScannedWords const& scanned, std::string const& option, std::string const& command,
                     std::string* path);

// Loads the module for a command; EXIT_OK, or the message printed and
// EXIT_SYSTEM.
int open_module(answers::ModuleSource& session, std::string const& path);

// A refused or failed call as the user reads it: the quality is the tool's
// own (no argument named), and the lot size is --lot N.
std::string refusal_message(plans::Outcome failure);
// Prints the refusal (after `label`) and returns its exit code.
int report_refusal(plans::Outcome const& failure, std::string const& label = "");

}  // namespace cli
