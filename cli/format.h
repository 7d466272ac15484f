// Output forms: doubles as their shortest round-trip text, CSV fields, JSON
// strings and right-aligned text tables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The shortest decimal text that reads back as the same double ("0.1",
// "1e-05", "17"), whole numbers below 2^53 written out in full ("100000",
// not "1e+05"); "nan", "inf" and "-inf" for the non-finite values.
std::string shortest(double value);

// A CSV field, quoted (with doubled quotes) when it holds a comma, a quote,
// a line break or leading/trailing blanks.
std::string csv_field(std::string_view text);

// Input text as a message quotes it: in single quotes, with every character
// a reader could not see or tell apart written as an escape: control
// characters and bytes that are not UTF-8 as \xNN, a backslash as \\, and
// the invisible or blank-looking code points (byte-order mark, zero-width
// spaces and joiners, no-break space, line and paragraph separators) as
// \u{FEFF}. Past 60 bytes the text is cut, and its length given:
// '123456...' (70000 bytes).
std::string quoted_input(std::string_view text);

// A JSON string literal, with the escapes JSON requires.
std::string json_string(std::string_view text);
// A JSON number; null for a non-finite value (JSON has no such numbers).
std::string json_number(double value);

// Rows of cells as a table: every column right-aligned to its widest cell,
// columns two blanks apart, one row a line.
std::string aligned_table(std::vector<std::vector<std::string>> const& rows);

}  // namespace cli
