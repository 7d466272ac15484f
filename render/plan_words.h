// Plans, models and qualities in words, as the plan commands print them for
// people.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plans/design.h"
#include "plans/plan.h"

namespace render {

// A quality as printed: p as a probability (--digits), D as the whole number.
std::string quality_text(plans::Model const& model, double x, int digits);

// An assessment's two points as rows of cells: the point's name, its
// quality, P(accept), the risk, its limit, whether it is met, the ASN; and
// the cells' heading.
std::vector<std::string> points_heading(plans::Model const& model);
std::vector<std::vector<std::string>> points_rows(plans::DesignRequest const& request,
                                                  plans::Assessment const& a, int digits);

// "AOQL: 0.0123 at p = 0.0271 (rectifying inspection of lots of 500)\n",
// and in the lot-size model the line of aoql_left_text; "" without an AOQL.
std::string aoql_line(plans::Model const& model, std::optional<plans::Aoql> const& aoql, int digits);

// The plan in words, two lines and a line on the model, each indented by two
// blanks: "  First sample of 50: accept with at most 1 defective, ...".
std::string plan_in_words(plans::DoublePlan const& plan, plans::Model const& model);
// "1 defective", "3 defectives"; in the Poisson model "1 nonconformity",
// "3 nonconformities".
std::string counted_words(double n, plans::Model const& model);

// The AOQL of the defectives left (the expected defectives left in the lot
// after inspection, over N), which differs from the AOQL in the lot-size
// model only: "AOQL of the defectives left after inspection: 0.108 at D =
// 3"; empty in the binomial model.
std::string aoql_left_text(plans::Model const& model, plans::Aoql const& aoql, int digits);

// The model in words for a report: "binomial model" or "lot-size model, lot
// of N = 1000, second sample from the whole lot" (or "the remaining lot"),
// and ", rectifying inspection of lots of 500" where that applies.
std::string model_text(plans::Model const& model);

}  // namespace render
