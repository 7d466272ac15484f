// Plans and measures as the plan commands (oc, assess, design) print them:
// JSON members named as the measures are defined (c1, r1, c2, n1, n2; pa,
// pa1, pa2, p2, pr1, asn, asn_curtailed, aoq, ati), numbers as --digits
// asks.
#pragma once

#include <optional>
#include <string>

#include "cli/design.h"
#include "cli/measures.h"

namespace cli {

// A measure as printed: a probability_text, "null" in JSON for a value that
// is not finite (no lot size, or not computable).
std::string measure_text(double value, int digits);
std::string json_measure(double value, int digits);

// {"c1": 2, "r1": 5, "c2": 4, "n1": 108, "n2": 108}
std::string json_plan(DoublePlan const& plan);
// {"n": 125, "c": 3}
std::string json_plan(SinglePlan const& plan);

// "\"p\": 0.01, \"pa\": ..., \"pa1\": ..., ..., \"ati\": ..." without braces;
// aoq and ati only with a lot size.
std::string json_measures(Measures const& m, Model const& model, int digits);

// A quality as printed: p as a probability (--digits), D as the whole number.
std::string quality_text(Model const& model, double x, int digits);

// One of the two points of an assessment:
// {"p": ..., "pa": ..., ..., "risk": ..., "at_most": ..., "met": true}
std::string json_point(Measures const& m, Model const& model, double risk, double limit, bool met, int digits);
// "  \"aql\": {...},\n  \"ltpd\": {...}" for an assessment.
std::string json_points(Assessment const& a, DesignRequest const& r, int digits);
// "\"request\": {\"aql\": 0.01, \"alpha\": 0.05, \"ltpd\": 0.05, \"beta\": 0.1}":
// the two points and their risk limits as given.
std::string json_request(DesignRequest const& r);
// {"aoql": ..., "p": ...}, or null without an AOQL.
std::string json_aoql(Model const& m, std::optional<Aoql> const& aoql, int digits);
// "\"model\": \"binomial\", \"N\": null, \"rectify\": 500" (no braces).
std::string json_model(Model const& m);

// The plan in words, two lines and a line on the model, each indented by two
// blanks: "  First sample of 50: accept with at most 1 defective, ...".
std::string plan_in_words(DoublePlan const& plan, Model const& model);

// The model in words for a report: "binomial" or "lot-size (N = 1000)", and
// ", rectifying inspection of lots of 500" where that applies.
std::string model_text(Model const& model);

}  // namespace cli
