// CSV as people write it: fields split at a delimiter outside double
// quotes, a header read by name, and fields echoed so that a spreadsheet
// never runs them as formulas.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The longest row read (without its line break); a longer one is refused as
// a whole, its bytes skipped rather than kept, so memory stays flat however
// long a line is.
inline constexpr std::size_t MAX_ROW_BYTES = 64 * 1024;

// The fields of one line split at delimiter, outside double quotes; a
// doubled quote inside quotes stands for one. Blanks around a field are
// dropped (spaces, and tabs unless the delimiter is a tab). The views point
// into line or into scratch, which must not change while they are in use.
struct SplitLine {
    std::vector<std::string_view> fields;
    bool unclosed_quote = false;     // a quoted field runs to the end of the line
    bool trailing_delimiter = false;  // the line ends with the delimiter: an empty last field
};
void split_fields(std::string_view line, char delimiter, std::string& scratch, SplitLine* out);

// The common row read without splitting: 6 or 7 plain decimals (see
// plain_decimal) between single delimiters and nothing else, their values
// stored in args (room for 7) and their number in *count. False for any
// other line, which split_fields and parse_number then read (to the same
// values where both read it).
bool plain_row(std::string_view line, char delimiter, double* args, int* count);

// Whether a line is skipped: blank, or a comment ('#' first after blanks).
bool skipped_line(std::string_view line);

// What a header row says: the column of each argument of PROBACC2 (c1, r1,
// c2, n1, n2, then p, or D and N), the other columns passed through.
struct Header {
    bool present = false;   // the first row is a header
    bool by_name = false;   // ... and names the argument columns
    int count = 0;          // 6 (p) or 7 (D, N) arguments when by_name
    std::vector<std::string> names;  // the header's fields, blanks dropped
    std::vector<int> column_of;      // argument k (0-based) -> column
    std::vector<bool> is_argument;   // column -> whether it holds an argument
    std::string error;               // why a header naming columns cannot be used
};
// Reads the first row: a header when no field is a number and some field
// starts with a letter; by name when it names any argument (names compared
// without regard to case).
Header read_header(std::vector<std::string_view> const& fields);

// A field as written into CSV output: with the delimiter, a quote, a line
// break or blanks at either end, quoted with doubled quotes. A field that
// a spreadsheet would run as a formula (starting with '=', '+', '-', '@',
// a tab or a carriage return, and not a number) is prefixed with a single
// quote first. Appended to out.
void append_csv_field(std::string& out, std::string_view field, char delimiter);

// The delimiter named by --delimiter: "," ";" "\t" (or "tab"), "|".
bool parse_delimiter(std::string_view text, char* delimiter);

}  // namespace cli
