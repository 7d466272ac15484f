#include "answers/evaluate.h"

#include <cmath>

#include "answers/readers.h"
#include "text/numbers.h"

namespace answers {

using text::Field;
using text::FieldKind;

namespace {

constexpr Field BINOMIAL[] = {
    {"c1", FieldKind::Count, "defectives", "c1"}, {"r1", FieldKind::Count, "defectives", "r1"},
    {"c2", FieldKind::Count, "defectives", "c2"}, {"n1", FieldKind::Count, "items", "n1"},
    {"n2", FieldKind::Count, "items", "n2"},      {"p", FieldKind::Quality, "", "p"},
    {"pa", FieldKind::Probability, "", "P(accept)"},
};
constexpr Field LOT[] = {
    {"c1", FieldKind::Count, "defectives", "c1"}, {"r1", FieldKind::Count, "defectives", "r1"},
    {"c2", FieldKind::Count, "defectives", "c2"}, {"n1", FieldKind::Count, "items", "n1"},
    {"n2", FieldKind::Count, "items", "n2"},      {"D", FieldKind::Count, "defectives", "D"},
    {"N", FieldKind::Count, "items", "N"},        {"pa", FieldKind::Probability, "", "P(accept)"},
};

}  // namespace

std::span<Field const> evaluate_fields(std::size_t argument_count) {
    if (argument_count == 7) return LOT;
    return BINOMIAL;
}

Result<EvaluateRequest> read_evaluate(RawRequest const& raw) {
    EvaluateRequest r;
    if (auto refused = read_digits(raw, false, &r.digits)) return *refused;
    const bool lot = raw.has("D") || raw.has("N");
    const auto fields = evaluate_fields(lot ? 7 : 6);
    const int count = static_cast<int>(fields.size()) - 1;
    for (int i = 0; i < count; ++i) {
        double v = 0;
        if (auto refused = read_argument(raw, std::string(fields[i].name), i + 1, count, &v)) return *refused;
        r.args.push_back(v);
    }
    return r;
}

Result<EvaluateAnswer> answer_evaluate(plans::AcceptanceSource& source, EvaluateRequest const& request) {
    const plans::Outcome outcome = source.evaluate(request.args);
    // The module's own words: every argument is named by its position.
    if (!outcome.ok()) return Refusal{describe(outcome), {}, exit_code_of(outcome), false};
    EvaluateAnswer a{request.args, outcome.value, request.digits};
    // The counts as the module took them (all but p of the binomial call).
    const auto fields = evaluate_fields(a.args.size());
    for (std::size_t i = 0; i < a.args.size(); ++i)
        if (fields[i].kind == FieldKind::Count) a.args[i] = std::trunc(a.args[i]);
    return a;
}

text::JsonValue evaluate_value(EvaluateAnswer const& a) {
    const auto fields = evaluate_fields(a.args.size());
    text::JsonValue v = text::JsonValue::object();
    for (std::size_t i = 0; i < a.args.size(); ++i)
        v.add(std::string(fields[i].name), text::field_value(fields[i], a.args[i], a.digits));
    return v.add("pa", text::JsonValue::number(a.pa, a.digits));
}

std::string evaluate_text(EvaluateAnswer const& a) { return text::probability_text(a.pa, a.digits); }

}  // namespace answers
