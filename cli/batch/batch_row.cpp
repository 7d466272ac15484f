#include "cli/batch/batch_row.h"

#include "cli/options/arguments.h"
#include "numeric/host_values.h"
#include "text/read_number.h"

namespace cli {

using namespace plans;
using namespace text;

namespace {

std::string too_long_message(TooLong too_long) {
    std::string message = "the row is " + std::to_string(too_long.bytes) + " bytes long, over the limit of " +
                          std::to_string(MAX_ROW_BYTES) + "; it was not read";
    if (too_long.unclosed_quote) message += " (a quoted field in it is not closed by the end of the input)";
    return message;
}

// Whether the number of fields fits the layout, or the message that says
// how it does not.
bool fields_fit(Layout const& layout, SplitLine const& split, std::string& message) {
    Header const& header = layout.header;
    const std::size_t found = split.fields.size();
    if (header.by_name ? found == header.names.size() : found == 6 || found == 7) return true;
    message = header.by_name ? "expected " + std::to_string(header.names.size()) + " fields as in the header, found " +
                                   std::to_string(found)
                             : "expected 6 numbers (c1 r1 c2 n1 n2 p) or 7 (c1 r1 c2 n1 n2 D N), found " +
                                   std::to_string(found);
    if (split.trailing_delimiter) message += " (the row ends with a delimiter, which adds an empty field)";
    return false;
}

// The arguments from the fields (which fit the layout), or the message
// that names the first one that is not a number.
void read_arguments(Layout const& layout, SplitLine const& split, RowRead* row, std::string& message) {
    Header const& header = layout.header;
    const int found = static_cast<int>(split.fields.size());
    row->count = header.by_name ? header.count : found;
    for (int k = 0; k < row->count; ++k) {
        const int column = header.by_name ? header.column_of[k] : k;
        const std::string_view f = trim_blanks(split.fields[column], layout.delimiter);
        if (f.empty() && split.trailing_delimiter && column == found - 1) {
            message = "the row ends with a delimiter, which makes its last field (argument " + std::to_string(k + 1) +
                      ", " + std::string(argument_name(k + 1, row->count)) +
                      ") empty; remove the delimiter, or write '.' for a missing value";
            return;
        }
        if (!f.empty() && plain_decimal(f, &row->args[k])) continue;
        const NumberText n = f.empty() ? NumberText{true, MISSING_VALUE, {}} : parse_number(f, MISSING_VALUE);
        if (!n.ok) {
            message = "argument " + std::to_string(k + 1) + " (" + std::string(argument_name(k + 1, row->count)) +
                      "): " + n.error;
            return;
        }
        row->args[k] = n.value;
    }
}

}  // namespace

void read_row(Layout const& layout, std::string_view text, TooLong too_long, RowScratch& scratch, RowRead* row) {
    std::string& message = scratch.message;
    message.clear();
    scratch.split.fields.clear();
    row->echo = false;
    if (too_long.bytes != 0) {
        message = too_long_message(too_long);
        return;
    }
    split_fields(text, layout.delimiter, scratch.unquoted, &scratch.split);
    if (scratch.split.unclosed_quote) {
        message = "a quoted field is not closed by the end of the input";
        return;
    }
    if (!fields_fit(layout, scratch.split, message)) return;
    row->echo = true;
    read_arguments(layout, scratch.split, row, message);
}

}  // namespace cli
