// The tool's options, each defined once: its name, the word its value is
// written as in the help, what the value may be, and its help line. The
// commands list which options they take (a command may word an option's
// help line in its own terms, never its value or range). The scan of a
// command's words, its --help text and the readers of the shared options all
// come from this table, and the tests check the manual page against it.
//
//   const ScannedWords scanned = scan_command(words, "oc");
//   if (!scanned.error.empty()) return usage_error(scanned.error, "oc");
//   int points = DEFAULT_POINTS;
//   if (const int code = read_count(scanned, "--points", "oc", &points); code != EXIT_OK) return code;
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options/arguments.h"

namespace cli {

// What an option's value may be.
enum class ValueKind {
    Flag,      // no value
    Count,     // a whole number from low to high: no fraction, no exponent beyond it, no "."
    Fraction,  // a number strictly between 0 and 1
    Quality,   // a p in (0, 1], or in the lot-size model a whole D from 1 to N (--max)
    File,      // a file name; "-" is standard output or input
    Word,      // one of the words of the value ("oc|asn|aoq|ati") or a text of its own
};

struct OptionEntry {
    std::string_view name;   // with its dashes: "--lot"
    std::string_view value;  // the value as the help writes it ("N"); empty for a flag
    ValueKind kind;
    double low = 0, high = 0;  // a Count's range
    std::string_view help;     // the help line, one sentence or phrase, unwrapped
    // The commands for which this entry defines the name, where a name
    // means something else there ("table scheme": their --aql is a column of
    // the standard's tables); empty for every other command.
    std::string_view scope = {};
};

// An option of one command: the table's option, and the command's own words
// for it where the table's general line says too little (--json names the
// members of that command's JSON); empty for the table's line.
struct CommandOption {
    std::string_view name;
    std::string_view help = {};
};

// Every option of the tool, and the one named as a command reads it
// (nullptr for an unknown name).
std::span<OptionEntry const> all_options();
OptionEntry const* find_option(std::string_view name, std::string_view command);
// The options of a command ("oc", "batch", "evaluate", ...), in the order
// of its help; empty for a command without any.
std::span<CommandOption const> command_options(std::string_view command);
// Every command that has an entry in the table.
std::span<std::string_view const> commands_with_options();

// Scans a command's words against its options (and -h, --help).
ScannedWords scan_command(std::vector<std::string> const& words, std::string_view command);

// The "Options:" block of a command's help: "  --lot N     lot-size model ...",
// wrapped to 79 columns, each description in one column.
std::string option_lines(std::string_view command);

// What the option's value may be, as a refusal says it: "a whole number from
// 2 to 100000".
std::string accepted_values(OptionEntry const& option);

}  // namespace cli
