// A table of rows under a list of fields (text/fields.h), as text for
// people and as CSV: the columns, their headings and each cell's form come
// from the fields, so every command's table is laid out the same way.
#pragma once

#include <string>

#include "text/fields.h"

namespace render {

// The fields shown in text, under their headings, aligned; each cell as
// text::field_text writes it. No final line break.
std::string field_table_text(text::FieldRows const& rows, int digits);
// The fields shown in CSV: a header line of their names, then a line a row,
// each cell as text::field_csv writes it.
std::string field_table_csv(text::FieldRows const& rows, int digits);

}  // namespace render
