// evaluate: one PROBACC2 value, c1 r1 c2 n1 n2 p (binomial) or c1 r1 c2 n1
// n2 D N (a lot of N holding D defectives).
#pragma once

#include <span>
#include <vector>

#include "answers/raw_request.h"
#include "answers/refusal.h"
#include "plans/acceptance_source.h"
#include "text/fields.h"
#include "text/json_value.h"

namespace answers {

struct EvaluateRequest {
    std::vector<double> args;  // 6 or 7, in PROBACC2's order, as read (not judged)
    int digits = 0;            // the value's digits; the shortest round trip by default
};
// Fields c1 r1 c2 n1 n2 and p, or D and N; digits.
Result<EvaluateRequest> read_evaluate(RawRequest const& raw);

struct EvaluateAnswer {
    // The arguments as the module used them: the whole parts of the counts.
    std::vector<double> args;
    double pa = 0;
    int digits = 0;
};
// The module's value, or its refusal.
Result<EvaluateAnswer> answer_evaluate(plans::AcceptanceSource& source, EvaluateRequest const& request);

// c1, r1, c2, n1, n2, p, pa (binomial); c1, r1, c2, n1, n2, D, N, pa (lot).
std::span<text::Field const> evaluate_fields(std::size_t argument_count);
// {"c1": 1, ..., "p": 0.02, "pa": 0.98...}
text::JsonValue evaluate_value(EvaluateAnswer const& answer);
// The value alone, as the tool prints it.
std::string evaluate_text(EvaluateAnswer const& answer);

}  // namespace answers
