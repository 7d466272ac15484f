// assess: whether a double plan meets a producer's and a consumer's risk
// point, with its measures at both and the AOQL with a lot size.
#pragma once

#include <optional>
#include <vector>

#include "answers/oc.h"
#include "answers/raw_request.h"
#include "answers/refusal.h"
#include "plans/acceptance_source.h"
#include "plans/design.h"
#include "plans/sampling_tables.h"
#include "text/fields.h"
#include "text/json_value.h"

namespace answers {

struct AssessRequest {
    plans::DoublePlan plan;
    plans::DesignRequest points;  // the two points, their risks, and the model
    int digits = 6;
    Form form = Form::Text;  // Text or Json
    std::optional<plans::StandardPlan> standard;  // a plan given as a cell of the tables
};
// Fields: c1 r1 c2 n1 n2 (required), aql and ltpd (required), alpha, beta,
// lot, rectify, second_sample, digits, json.
Result<AssessRequest> read_assess(RawRequest const& raw);

struct AssessAnswer {
    AssessRequest request;  // its plan as the module used it
    plans::Assessment assessment;
    std::optional<plans::Aoql> aoql;  // with a lot size
    // For a reduced plan of the tables with a gap: P(accepted, normal
    // inspection reinstated) at the AQL and at the LTPD.
    std::optional<std::pair<double, double>> reinstate;
    // EXIT_OK when both points are met, else EXIT_NOT_MET.
    int exit_code() const { return assessment.met() ? EXIT_OK : EXIT_NOT_MET; }
};
Result<AssessAnswer> answer_assess(plans::AcceptanceSource& source, AssessRequest const& request);

// The record's members: plan, standard, model, N, second_sample, rectify,
// request, aql, ltpd, met, aoql, and reinstate for a plan with a gap.
std::vector<text::Field> assess_fields();
text::JsonValue assess_value(AssessAnswer const& answer);
std::string assess_text(AssessAnswer const& answer);

}  // namespace answers
