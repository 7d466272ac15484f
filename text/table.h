// Text tables for people: columns of cells, right-aligned.
#pragma once

#include <string>
#include <vector>

namespace text {

// Rows of cells as a table: every column right-aligned to its widest cell,
// columns two blanks apart, one row a line.
std::string aligned_table(std::vector<std::vector<std::string>> const& rows);

}  // namespace text
