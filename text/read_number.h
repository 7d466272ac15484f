// Numbers read from text as a user types them: on the command line, in an
// option's value, in a batch row.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace text {

// A number read from text: decimal or scientific notation, "inf", "nan"
// (either sign), or "." for a missing value, read as `missing` (the callers
// pass the host's missing value). Surrounding blanks are ignored.
struct NumberText {
    bool ok = false;
    double value = 0.0;
    std::string error;  // why the text is not a number, in a user's words
};
NumberText parse_number(std::string_view text, double missing);

// The fast path of parse_number for a plain decimal of at most 15 digits,
// with an optional sign and point and no blanks ("50", "0.0472", "-3",
// ".5"): false for any other text, which parse_number then reads (the same
// double either way).
bool plain_decimal(std::string_view text, double* value);

// A whole number for an option such as --threads, within [low, high].
std::optional<long long> parse_whole(std::string_view text, long long low, long long high);

}  // namespace text
