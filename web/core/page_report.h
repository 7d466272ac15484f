// What the page shows of an assessment and a design, in the words of
// render/design_words.h, as JSON tables and lines.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plans/design.h"
#include "plans/plan.h"

namespace page {

// The verdict and why: the tool's verdict, then each risk in words.
std::string assessment_words(plans::DesignRequest const& points, plans::Assessment const& a);
// The two points as a JSON table (columns, rows), as the assess command's table.
std::string assessment_table(plans::DesignRequest const& points, plans::Assessment const& a);

// The design's result as lines, as the design command prints them.
std::vector<std::string> design_lines(plans::DesignRequest const& request, plans::DesignResult const& found,
                                      std::optional<plans::Assessment> const& a, plans::SingleDesign const& single);
// The two plans found as a JSON table.
std::string design_table(plans::DesignResult const& found, plans::Assessment const& a, plans::SingleDesign const& single);

// A JSON table: {"columns": [...], "rows": [[...], ...]}, every cell a string.
std::string json_table(std::vector<std::string> const& columns, std::vector<std::vector<std::string>> const& rows);
std::string json_strings(std::vector<std::string> const& items);

}  // namespace page
