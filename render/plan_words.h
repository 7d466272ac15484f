// Plans, models and qualities in words, as the plan commands print them for
// people.
#pragma once

#include <string>

#include "plans/plan.h"

namespace render {

// A quality as printed: p as a probability (--digits), D as the whole number.
std::string quality_text(plans::Model const& model, double x, int digits);

// The plan in words, two lines and a line on the model, each indented by two
// blanks: "  First sample of 50: accept with at most 1 defective, ...".
std::string plan_in_words(plans::DoublePlan const& plan, plans::Model const& model);

// The model in words for a report: "binomial" or "lot-size (N = 1000)", and
// ", rectifying inspection of lots of 500" where that applies.
std::string model_text(plans::Model const& model);

}  // namespace render
