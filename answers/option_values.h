// What each option's value may be, once for every front end: the ranges of
// the counts, and the words a refusal uses to say what is accepted. The
// tool's option table (cli/options/options.cpp) takes its ranges from here.
#pragma once

#include <string>
#include <string_view>

#include "numeric/limits.h"
#include "text/numbers.h"

namespace answers {

struct CountRange {
    double low, high;
};
inline constexpr CountRange LOT_RANGE{2, LARGEST_PARAMETER};  // --lot, --rectify, --lot-size
inline constexpr CountRange POINTS_RANGE{2, 100000};          // --points
inline constexpr CountRange DIGITS_RANGE{1, text::DIGITS_MAX};  // --digits
inline constexpr CountRange MAX_C_RANGE{1, 200};              // --max-c
inline constexpr CountRange MAX_CALLS_RANGE{1, 1e12};         // --max-calls
inline constexpr CountRange THREADS_RANGE{1, 1024};           // --threads
inline constexpr CountRange LIMIT_NUMBER_RANGE{0, LARGEST_PARAMETER};  // --limit-number
inline constexpr CountRange TIME_LIMIT_RANGE{1, 3600000};    // --time-limit, in milliseconds

// "a whole number from 2 to 100000"
std::string count_values(CountRange range);
// What a fraction option (--alpha, --ltpd, ...) takes.
inline constexpr std::string_view FRACTION_VALUES = "a number between 0 and 1";
// What --max takes.
inline constexpr std::string_view QUALITY_VALUES = "a p above 0 and at most 1 (a u above 0 with --nonconformities), or with --lot a whole D from 1 to N";

// The option's name as the tool writes it, from the raw request's field:
// "second_sample" -> "--second-sample".
std::string option_word(std::string_view field);

}  // namespace answers
