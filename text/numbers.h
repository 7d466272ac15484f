// Numbers as the tool writes them: the one formatter of every double it
// prints, in text, CSV, JSON, SVG and HTML.
#pragma once

#include <string>

namespace text {

// The shortest decimal text that reads back as the same double ("0.1",
// "1e-05", "17"), whole numbers below 2^53 written out in full ("100000",
// not "1e+05"); "nan", "inf" and "-inf" for the non-finite values.
std::string shortest(double value);

// A measure as printed: digits == DIGITS_SHORTEST gives the shortest decimal
// that reads back as the same double ("0.1", "1e-05"); 1 to DIGITS_MAX that
// many significant digits ("%.*g" style, no trailing zeros). Whole numbers
// below 2^53 are written in full either way ("100000", not "1e+05"), and so
// is a number with more integer digits than asked for, rounded to a whole
// one ("1541344", not "1.54134e+06"). "nan", "inf", "-inf" for the
// non-finite values.
inline constexpr int DIGITS_SHORTEST = 0;
inline constexpr int DIGITS_MAX = 17;
// The digits of text meant for people (tables, the report page) unless the
// user asks for others; CSV and JSON give the shortest round trip.
inline constexpr int DIGITS_READABLE = 6;
std::string probability_text(double value, int digits);
// The same, appended to out without a temporary (the batch's hot path).
void append_probability(std::string& out, double value, int digits);

}  // namespace text
