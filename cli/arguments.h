// Command-line words: numbers as a user types them, options, exit codes and
// the names of the PROBACC2 arguments by position.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Exit codes of every subcommand (listed in --help).
enum ExitCode : int {
    EXIT_OK = 0,
    EXIT_USAGE = 1,      // the command line or an input row could not be read; nothing was evaluated
    EXIT_INVALID = 2,    // the module refused an argument as outside its domain
    EXIT_BAD = 3,        // an argument was missing or not finite, or the evaluation failed
    EXIT_MODULE = 4,     // the module could not be loaded, or a file could not be read or written
    EXIT_NOT_MET = 5,    // assess: the plan does not meet a risk point; design: no plan in the searched space meets both
};

// The host's missing value: a quiet NaN with a payload. A user writes it as
// "." (on the command line or in a batch row; an empty batch field too).
inline constexpr std::uint64_t HOST_MISSING_VALUE_BITS = 0xFFFFD10000000000ull;
double host_missing_value();
bool is_host_missing_value(double value);

// A number read from text: decimal or scientific notation, "inf", "nan"
// (either sign), or "." for the missing value. Surrounding blanks are ignored.
struct NumberText {
    bool ok = false;
    double value = 0.0;
    std::string error;  // why the text is not a number, in a user's words
};
NumberText parse_number(std::string_view text);
// The fast path of parse_number for a plain decimal of at most 15 digits,
// with an optional sign and point and no blanks ("50", "0.0472", "-3",
// ".5"): false for any other text, which parse_number then reads (the same
// double either way).
bool plain_decimal(std::string_view text, double* value);

// A whole number for an option such as --threads, within [low, high].
std::optional<long long> parse_whole(std::string_view text, long long low, long long high);

// The name of PROBACC2's argument at a position (1-based) in a call with
// count arguments: c1 r1 c2 n1 n2, then p (six) or D N (seven).
std::string_view argument_name(int position, int count);

// Options of one subcommand, and the scan of its words. Words that look like
// numbers ("-1", "-inf") are positional, so negative arguments reach the
// module; "--" ends the options.
struct OptionRule {
    std::string_view name;  // with its dashes, e.g. "--threads"
    bool takes_value;
};
struct ScannedWords {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // name -> value ("" for flags)
    std::string error;                           // empty when the scan succeeded
    bool has(std::string_view name) const { return options.count(std::string(name)) != 0; }
};
ScannedWords scan_words(std::vector<std::string> const& words, std::span<OptionRule const> options);

// Whether a word is meant as a number (a positional argument) rather than an
// option or a subcommand name.
bool looks_like_number(std::string_view word);

}  // namespace cli
