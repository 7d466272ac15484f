// Plans and measures in JSON as the plan commands (oc, assess, design,
// compare, report) write them: members named as the measures are defined
// (c1, r1, c2, n1, n2; pa, pa1, pa2, p2, pr1, asn, asn_curtailed, aoq, ati),
// numbers as --digits asks.
#pragma once

#include <optional>
#include <string>

#include "plans/design.h"
#include "plans/measures.h"
#include "plans/plan.h"

namespace render {

// A measure as printed: a probability_text, "null" for a value that is not
// finite (no lot size, or not computable).
std::string json_measure(double value, int digits);

// {"c1": 2, "r1": 5, "c2": 4, "n1": 108, "n2": 108}
std::string json_plan(plans::DoublePlan const& plan);
// {"n": 125, "c": 3}
std::string json_plan(plans::SinglePlan const& plan);

// "\"p\": 0.01, \"pa\": ..., \"pa1\": ..., ..., \"ati\": ..." without braces;
// aoq and ati only with a lot size.
std::string json_measures(plans::Measures const& m, plans::Model const& model, int digits);

// One of the two points of an assessment:
// {"p": ..., "pa": ..., ..., "risk": ..., "at_most": ..., "met": true}
std::string json_point(plans::Measures const& m, plans::Model const& model, double risk, double limit, bool met, int digits);
// "  \"aql\": {...},\n  \"ltpd\": {...}" for an assessment.
std::string json_points(plans::Assessment const& a, plans::DesignRequest const& r, int digits);
// "\"request\": {\"aql\": 0.01, \"alpha\": 0.05, \"ltpd\": 0.05, \"beta\": 0.1}":
// the two points and their risk limits as given.
std::string json_request(plans::DesignRequest const& r);
// The least-ATI design's request: "\"request\": {\"process_average\": 0.005,
// \"ltpd\": 0.05, \"beta\": 0.1}", or with "aoql_limit" in place of the LTPD.
std::string json_ati_request(plans::DesignRequest const& r);
// {"aoql": ..., "p": ...}, or null without an AOQL.
std::string json_aoql(plans::Model const& m, std::optional<plans::Aoql> const& aoql, int digits);
// "\"model\": \"binomial\", \"N\": null, \"rectify\": 500" (no braces).
std::string json_model(plans::Model const& m);

}  // namespace render
