// The one reader of each value a request holds: the plan's numbers and the
// options that several commands share. Each judges a raw request's field
// (answers/raw_request.h has the rule) and gives the checked value, or the
// refusal; none prints.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "answers/option_values.h"
#include "answers/raw_request.h"
#include "answers/refusal.h"
#include "plans/acceptance_source.h"
#include "plans/design_request.h"
#include "plans/plan.h"
#include "plans/sampling_tables.h"

namespace answers {

using Refused = std::optional<Refusal>;

// A number field as the module takes it (a plan number, p, D, N): Text read
// by text::parse_number, Missing as the host's missing value. `position`
// and `count` name the argument in a refusal: "argument 2 (r1): ...".
Refused read_argument(RawRequest const& raw, std::string const& field, int position, int count, double* value);

// The plan, read but not yet judged: the five fields c1 r1 c2 n1 n2, or
// the one field plan, a word c1,r1,c2,n1,n2 (the numbers read by the same
// rule; a single plan n,c is refused, naming raw.command). Neither leaves
// *plan as it is.
Refused read_plan_numbers(RawRequest const& raw, plans::DoublePlan* plan);
// A plan given as `count` words that are neither form.
Refusal plan_count_refusal(std::size_t count);
// A lot size given twice, by a cell of the standard's tables and by lot or
// rectify, must be the same.
Refused check_standard_lot(std::optional<plans::StandardPlan> const& standard, plans::Model const& model);
// The model of a plan from the standard's tables: an AQL column above 10 is
// in nonconformities per 100 units, so its plan is counted by the Poisson
// model (the lot-size model, which counts defectives, is refused there);
// at 10 and below the model stays the one asked for. Then the lot size as
// check_standard_lot.
Refused standard_model(std::optional<plans::StandardPlan> const& standard, plans::Model* model);
// The grid's right end read by read_grid (0 for none) once the model is
// known: a p is at most 1.
Refused check_grid_end(plans::Model const& model, double x_max);
// Judges a double plan as PROBACC2 judges its arguments (one call at
// p = 1/2) and takes the whole parts of its numbers, as the module does.
Refused judge_plan(plans::AcceptanceSource& source, plans::DoublePlan* plan, std::string const& label = {});
// Judges a plan of either kind: a double plan through the source, a single
// plan n,c by the same rules (n from 1 to 2147483647, c from 0 to n).
Refused judge_plan(plans::AcceptanceSource& source, plans::Plan* plan, std::string const& label = {});
// Whether the model's lot holds the plan's samples, as PROBACC2 refuses an N
// smaller than n1 + n2 (exit 2).
Refused check_lot_holds(plans::Plan const& plan, plans::Model const& model, std::string const& label = {});

// A count option in its range; *value is left as it is when absent.
Refused read_count(RawRequest const& raw, std::string const& field, CountRange range, double* value);
// A fraction option strictly between 0 and 1; left as it is when absent.
Refused read_fraction(RawRequest const& raw, std::string const& field, double* value);
// digits: without it 6 significant digits in text for people (for_people),
// else the shortest round trip.
Refused read_digits(RawRequest const& raw, bool for_people, int* digits);
// lot N (lot-size model) and rectify N (binomial with rectifying
// inspection), which exclude each other; nonconformities (a flag: the
// Poisson model, u nonconformities per unit, with rectify as in the binomial
// model; lot excludes it); then second_sample.
Refused read_lot(RawRequest const& raw, plans::Model* model);
// second_sample whole|remaining; it needs the lot-size model.
Refused read_second_sample(RawRequest const& raw, plans::Model* model);
// points K and max X (a p, or a whole D of the model's lot).
Refused read_grid(RawRequest const& raw, plans::Model const& model, int* points, double* x_max);
// The risk points aql and ltpd (required: both must be given; else both or
// neither), each a fraction defective strictly between 0 and 1, also
// written as a percent with its sign ("1%" is 0.01); alpha and beta
// (fractions; the defaults 0.05 and 0.10). In the lot-size model (set in
// request->model first) the points' D must differ. *given tells whether the
// points were given.
Refused read_risk_points(RawRequest const& raw, bool required, plans::DesignRequest* request, bool* given = nullptr);
// A quality of a risk point (aql, ltpd): a fraction defective strictly
// between 0 and 1, or a percent with its sign; left as it is when absent.
Refused read_quality_point(RawRequest const& raw, std::string const& field, double* value);
// What aql and ltpd take, as a refusal says it.
inline constexpr std::string_view QUALITY_POINT_VALUES =
    "a fraction defective between 0 and 1 (0.01), or a percent with its sign (1%)";

// Whether a flag field is on; a flag given a value is refused.
Refused read_flag(RawRequest const& raw, std::string const& field, bool* on);
// A word field that takes one of `words`: *index set to the one its text
// is, exactly, when present; anything else refused with the option's one
// message ("--n2 takes equal, double or free").
Refused read_choice(RawRequest const& raw, std::string const& field, std::span<std::string_view const> words,
                    std::size_t* index);
// A word field: *word set to its text when present.
Refused read_word(RawRequest const& raw, std::string const& field, std::string* word);

}  // namespace answers
