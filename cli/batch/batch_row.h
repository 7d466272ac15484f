// One batch row read: a record's fields, and from them the arguments of
// PROBACC2 or why there are none.
#pragma once

#include <string>
#include <string_view>

#include "answers/module_source.h"
#include "cli/batch/batch_reader.h"
#include "text/csv.h"
#include "cli/io/output.h"
#include "text/numbers.h"

namespace cli {

using text::Header;
using text::SplitLine;
using text::plain_row;

// How rows are read and written, fixed once the first row has been seen.
struct Layout {
    char delimiter = ',';
    int digits = text::DIGITS_SHORTEST;
    Header header;
    long long header_line = 0;  // the header's line number, skipped as a row (0: none)
};

// The columns of the output between line and result when no header names
// them: the arguments by position.
inline constexpr char const* POSITIONAL_COLUMNS[] = {"c1", "r1", "c2", "n1", "n2", "p_or_D", "N"};

// Per worker: the buffers one row's reading needs, kept between rows.
struct RowScratch {
    std::string unquoted;
    SplitLine split;
    std::string message;
};

// A row as read, split into scratch.split; refused when scratch.message is
// not empty.
struct RowRead {
    double args[plans::MAX_ARGS];
    int count = 0;
    bool echo = false;  // the split fields fit the columns, and are echoed one by one
};

// The common row, read without splitting: by plain_row, when no header
// names the columns.
inline bool read_plain_row(Layout const& layout, std::string_view text, RowRead* row) {
    return !layout.header.by_name && plain_row(text, layout.delimiter, row->args, &row->count);
}

// Reads one record (its text) field by field, or refuses one that was too
// long to keep.
void read_row(Layout const& layout, std::string_view text, TooLong too_long, RowScratch& scratch, RowRead* row);

}  // namespace cli
