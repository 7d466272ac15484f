// compare: several plans, double and single, side by side: their risk
// points, the ASN there and the AOQL, their curves on one grid of lot
// qualities, and the OC curves (and on request the ASN curves) overlaid in
// one picture.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "answers/raw_request.h"
#include "answers/refusal.h"
#include "plans/acceptance_source.h"
#include "plans/compare.h"
#include "plans/sampling_tables.h"
#include "text/fields.h"
#include "text/json_value.h"

namespace answers {

struct CompareRequest : plans::ComparisonRequest {
    // The cell of each plan given as a cell of the standard's tables
    // (nullopt for the others); the front end fills it.
    std::vector<std::optional<plans::StandardPlan>> standards;
    std::vector<std::string> words;  // each plan as given, for refusals
    bool asn = false;                // the ASN beside P(accept), and its curves
    int digits = 6;
    bool json = false;
    bool picture = false;
    std::string picture_name;  // what the record names as the picture; "" for none
};
// Fields: plan1, plan2, ... (each c1,r1,c2,n1,n2 or n,c, one at least), lot,
// rectify, second_sample, points, max, asn, digits, json, svg, no_svg.
Result<CompareRequest> read_compare(RawRequest const& raw);

struct CompareAnswer {
    CompareRequest request;  // its plans as the module used them
    std::vector<plans::ComparedPlan> plans;
    // For a plan of the tables with a gap (a reduced plan, Re > Ac + 1 after
    // its last sample): P(accepted, normal inspection reinstated) at each row
    // of the table; empty for the other plans.
    std::vector<std::vector<double>> reinstate;
    std::string svg;  // the picture, when asked for
};
Result<CompareAnswer> answer_compare(plans::AcceptanceSource& source, CompareRequest const& request);

// The record's members: model, N, second_sample, rectify, quality, plans
// (each with compared_plan_fields: kind, plan, standard, risk_points, aoql,
// curve), svg. The curves are made as they are written: the tree refers to
// the answer and must not outlive it.
std::vector<text::Field> compare_fields();
std::vector<text::Field> compared_plan_fields();
text::JsonValue compare_value(CompareAnswer const& answer);
std::string compare_text(CompareAnswer const& answer);

}  // namespace answers
