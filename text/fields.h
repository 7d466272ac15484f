// The fields of an answer record, described once: each field's name (as the
// JSON member, the CSV column and the Python key have it), what kind of value
// it holds, its unit, and its heading where a text table shows it. The lists
// of fields are constant data beside each record; the writers of JSON, CSV
// and text tables take a list and the values and lay them out by kind.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/json_value.h"

namespace text {

enum class FieldKind {
    Count,        // a whole number: a plan number, a lot size, D
    Probability,  // a probability, written with the answer's digits
    Quality,      // a fraction defective p, written with the answer's digits
    Expected,     // an expected count or share (ASN, ATI, AOQ), written with the answer's digits
    Number,       // any other real value, written with the answer's digits
    Text,         // words
    Flag,         // true or false
    Record,       // an object of its own fields
    List,         // a list of records or values
};

// Where a field shows, beyond JSON (every field is a JSON member).
inline constexpr std::uint8_t IN_JSON = 1, IN_CSV = 2, IN_TEXT = 4;

struct Field {
    std::string_view name;     // "pa", "asn_curtailed", "D"
    FieldKind kind;
    std::string_view unit;     // "" for a pure number or probability; "items", "defectives", "%"
    std::string_view heading;  // the text table's column heading ("P(accept)"); "" where none shows it
    std::uint8_t shown = IN_JSON | IN_CSV | IN_TEXT;
    bool shows_in(std::uint8_t where) const { return (shown & where) != 0; }
};

// A number of the field's kind as JSON: a whole number for a Count, else
// with `digits` (DIGITS_SHORTEST: the shortest round trip); null when it is
// not finite.
JsonValue field_value(Field const& field, double value, int digits);
// The same as text for a table meant for people: a Count in full, any
// other number with `digits`; "nan", "inf" where not finite.
std::string field_text(Field const& field, double value, int digits);
// As a CSV cell: a Count or a Quality as its shortest round trip (the grid's
// own value), any other number with `digits`.
std::string field_csv(Field const& field, double value, int digits);

// Rows of numbers under a list of fields: one value per field in each row.
struct FieldRows {
    std::vector<Field> fields;
    std::vector<std::vector<double>> rows;
};
}  // namespace text
