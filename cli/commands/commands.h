// The subcommands. Each takes the words after its name (global options such
// as --module already removed) and returns the process's exit code.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plans/sampling_tables.h"
#include "plans/verification.h"

namespace cli {

struct Globals {
    std::string module_path;  // --module PATH, else default_module_path() (cli/commands/machine.h)
    // The plans given as --standard LOT:LEVEL:AQL[:INSPECTION], already put
    // in the words as their numbers (cli/options/standard_plans.h), in order.
    std::vector<plans::StandardPlan> standard_plans;
    // The words of the command line as given, after the program's name
    // (before --module and --standard are taken out): a record's inputs.
    std::vector<std::string> command_line;
    // The reference tables as the build made them
    // (cli/commands/reference_digests.h), which verify holds its default
    // tables to; empty in a program that does not record them.
    std::span<plans::ReferenceDigest const> reference_digests;
};

int run_evaluate(std::vector<std::string> const& words, Globals const& globals);
int run_oc(std::vector<std::string> const& words, Globals const& globals);
int run_batch(std::vector<std::string> const& words, Globals const& globals);
int run_info(std::vector<std::string> const& words, Globals const& globals);
// --version: the tool's version, then the module's release, build date and
// platform from its identification blocks (exit 4 when it cannot be loaded).
int run_version(Globals const& globals);
int run_assess(std::vector<std::string> const& words, Globals const& globals);
int run_design(std::vector<std::string> const& words, Globals const& globals);
int run_compare(std::vector<std::string> const& words, Globals const& globals);
int run_report(std::vector<std::string> const& words, Globals const& globals);
// The standard's tables: the plan of a cell, the switching scheme's OC, and
// the inspection the switching rules give the next lot.
int run_table(std::vector<std::string> const& words, Globals const& globals);
int run_scheme(std::vector<std::string> const& words, Globals const& globals);
int run_switch(std::vector<std::string> const& words, Globals const& globals);
// The installation check against the reference tables installed with the tool.
int run_verify(std::vector<std::string> const& words, Globals const& globals);

// The command table: each command's name, its usage lines in the overview
// (after "probacc2 ", one a line), whether it loads the module ("[--module
// PATH]" before it), its --help text ("Options:\n" and a blank line where
// the option table's lines go), whether it reads a plan's numbers (their
// rule follows the options), whether it takes --standard LOT:LEVEL:AQL in
// place of a plan (put into its words before it runs), and its entry.
struct Command {
    std::string_view name;
    std::string_view synopsis;
    bool loads_module;
    std::string_view help;
    bool plan_numbers;
    bool standard_plans;
    int (*run)(std::vector<std::string> const& words, Globals const& globals);
};
std::span<Command const> commands();
// The command of a name ("eval" is evaluate); nullptr for none.
Command const* find_command(std::string_view name);

// Help texts: the overview (""), and one per subcommand ("evaluate", "oc",
// "batch", ...), its options from the option table (cli/options/options.h); empty
// for an unknown name.
std::string help_text(std::string const& command);

// Prints "probacc2: message" and a pointer to --help on standard error;
// returns EXIT_USAGE.
int usage_error(std::string const& message, std::string const& command);

}  // namespace cli
