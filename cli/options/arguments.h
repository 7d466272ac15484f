// Command-line words: the scan of options and positional words. Numbers as
// a user types them are read by text/read_number.h.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/exit_codes.h"
#include "numeric/limits.h"
#include "text/read_number.h"

namespace cli {

// The largest count, sample size or lot size a command takes: the largest
// parameter of the kernels, as a whole number for parse_whole.
inline constexpr long long LARGEST_COUNT = static_cast<long long>(LARGEST_PARAMETER);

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
