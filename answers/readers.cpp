#include "answers/readers.h"

#include <cmath>
#include <limits>
#include <variant>

#include "answers/standard_reading.h"
#include "numeric/host_values.h"
#include "render/standard_plan_text.h"
#include "text/numbers.h"
#include "text/quote.h"
#include "text/read_number.h"

namespace answers {

using namespace plans;
using text::NumberText;
using text::parse_number;
using text::quoted_input;
using text::shortest;

std::string shown_value(RawValue const& value) {
    switch (value.kind) {
        case RawValue::Kind::Text: return quoted_input(value.text);
        case RawValue::Kind::Number: return shortest(value.number);
        case RawValue::Kind::Missing: return "missing";
        case RawValue::Kind::Flag: return "no value";
    }
    return {};
}

Refusal refusal_of(Outcome failure, std::string const& label) {
    if (failure.position == 6) failure.position = 0;
    std::string message = describe(failure);
    if (failure.position == 7) message = "--lot N " + message.substr(message.find("refused"));
    return Refusal{label + message, {}, exit_code_of(failure), false};
}

namespace {

// "--points takes a whole number from 2 to 100000 (here '1.5')"
Refusal refuse_value(RawRequest const& raw, std::string const& field, std::string_view accepted) {
    return usage_refusal(option_word(field) + " takes " + std::string(accepted) + " (here " +
                             shown_value(*raw.find(field)) + ")",
                         field);
}

// The number a value holds, read by the one rule; nullopt for text that is
// not a number (its reason in *error).
std::optional<double> number_of(RawValue const& v, std::string* error) {
    switch (v.kind) {
        case RawValue::Kind::Number: return v.number;
        case RawValue::Kind::Missing: return MISSING_VALUE;
        case RawValue::Kind::Text: {
            const NumberText n = parse_number(v.text, MISSING_VALUE);
            if (!n.ok) {
                *error = n.error;
                return std::nullopt;
            }
            return n.value;
        }
        case RawValue::Kind::Flag: *error = "a number is needed"; return std::nullopt;
    }
    return std::nullopt;
}

// A whole number in [low, high] as an option takes it: text through
// parse_whole (no fraction, no "."), a number when it is whole; never the
// missing value or NaN.
std::optional<double> whole_in(RawValue const& v, double low, double high) {
    if (v.kind == RawValue::Kind::Text) {
        const auto n = text::parse_whole(v.text, static_cast<long long>(low), static_cast<long long>(high));
        if (!n) return std::nullopt;
        return static_cast<double>(*n);
    }
    if (v.kind == RawValue::Kind::Number && v.number >= low && v.number <= high && std::floor(v.number) == v.number)
        return v.number;
    return std::nullopt;
}

}  // namespace

Refused read_argument(RawRequest const& raw, std::string const& field, int position, int count, double* value) {
    RawValue const* v = raw.find(field);
    if (!v) return usage_refusal("argument " + std::to_string(position) + " (" + field + ") is missing", field);
    std::string error;
    const auto n = number_of(*v, &error);
    if (!n)
        return usage_refusal("argument " + std::to_string(position) + " (" + std::string(argument_name(position, count)) +
                                 "): " + error,
                             field);
    *value = *n;
    return std::nullopt;
}

Refusal plan_count_refusal(std::size_t count) {
    return usage_refusal("a plan is C1 R1 C2 N1 N2 (5 numbers) or c1,r1,c2,n1,n2 (one word), got " +
                         std::to_string(count) + (count == 1 ? " word" : " words"));
}

Refused read_plan_numbers(RawRequest const& raw, DoublePlan* plan) {
    static char const* const NAMES[5] = {"c1", "r1", "c2", "n1", "n2"};
    int given = 0;
    for (char const* name : NAMES) given += raw.has(name) ? 1 : 0;
    if (RawValue const* word = raw.find("plan")) {
        if (given > 0) return usage_refusal("a plan is given once: C1 R1 C2 N1 N2, or c1,r1,c2,n1,n2", "plan");
        if (word->kind != RawValue::Kind::Text) return usage_refusal("a plan word is c1,r1,c2,n1,n2", "plan");
        Plan read;
        std::string error;
        if (!parse_plan(word->text, &read, &error)) return usage_refusal(error, "plan");
        if (!std::holds_alternative<DoublePlan>(read))
            return usage_refusal((raw.command.empty() ? std::string("this command") : raw.command) +
                                     " takes a double plan c1,r1,c2,n1,n2",
                                 "plan");
        *plan = std::get<DoublePlan>(read);
        return std::nullopt;
    }
    if (given == 0) return std::nullopt;
    if (given != 5) return usage_refusal("a plan is 5 numbers (c1 r1 c2 n1 n2), got " + std::to_string(given));
    DoublePlan read;
    double* fields[5] = {&read.c1, &read.r1, &read.c2, &read.n1, &read.n2};
    for (int i = 0; i < 5; ++i)
        if (auto r = read_argument(raw, NAMES[i], i + 1, MIN_ARGS, fields[i])) return r;
    *plan = read;
    return std::nullopt;
}

Refused check_standard_lot(std::optional<StandardPlan> const& standard, Model const& model) {
    if (!standard || !model.rectifying()) return std::nullopt;
    const double cell_lot = static_cast<double>(standard->request.lot_size);
    if (model.rectifying_lot() == cell_lot) return std::nullopt;
    const std::string option = model.lot_size_model() ? "--lot" : "--rectify";
    return usage_refusal(option + " " + shortest(model.rectifying_lot()) + " and --standard " +
                             render::standard_reference(*standard) + " name two lot sizes (" + shortest(model.rectifying_lot()) +
                             " and " + shortest(cell_lot) + "); give the lot once, or the same size twice",
                         model.lot_size_model() ? "lot" : "rectify");
}

Refused standard_model(std::optional<StandardPlan> const& standard, Model* model) {
    if (standard && standard->request.aql > 10) {
        if (model->lot_size_model())
            return usage_refusal("--standard " + render::standard_reference(*standard) + " is an AQL of " +
                                     standard->aql_label() +
                                     " nonconformities per 100 units, counted by the Poisson model; --lot N counts "
                                     "defectives in a lot of N: give the lot size for rectifying inspection with "
                                     "--rectify N",
                                 "lot");
        model->kind = ModelKind::Poisson;
    }
    return check_standard_lot(standard, *model);
}

Refused check_grid_end(Model const& model, double x_max) {
    if (model.lot_size_model() || model.poisson_model() || !(x_max > 1)) return std::nullopt;
    return usage_refusal("--max takes " + std::string(QUALITY_VALUES) + " (here " + shortest(x_max) + ")", "max");
}

Refused judge_plan(AcceptanceSource& source, DoublePlan* plan, std::string const& label) {
    // p = 0.5 is in the domain, so a refusal names one of the plan's own
    // numbers.
    const Outcome o = source.evaluate(probacc2_arguments(*plan, Model::binomial(), 0.5));
    if (!o.ok()) return refusal_of(o, label);
    take_whole_parts(plan);
    return std::nullopt;
}

Refused judge_plan(AcceptanceSource& source, Plan* plan, std::string const& label) {
    if (auto* d = std::get_if<DoublePlan>(plan)) return judge_plan(source, d, label);
    bool missing = false;
    if (const auto problem = single_plan_problem(&std::get<SinglePlan>(*plan), &missing))
        return Refusal{label + *problem, {}, missing ? EXIT_BAD : EXIT_INVALID, false};
    return std::nullopt;
}

Refused check_lot_holds(Plan const& plan, Model const& model, std::string const& label) {
    const double lot = model.rectifying_lot();
    if (lot <= 0) return std::nullopt;
    const bool single = std::holds_alternative<SinglePlan>(plan);
    const double samples =
        single ? std::get<SinglePlan>(plan).n : std::get<DoublePlan>(plan).n1 + std::get<DoublePlan>(plan).n2;
    if (samples <= lot) return std::nullopt;
    // As PROBACC2 refuses a lot N smaller than n1 + n2.
    const std::string sizes = single ? "n" : "n1 + n2";
    const std::string option = model.lot_size_model() ? "--lot" : "--rectify";
    return Refusal{label + option + " N refused: the lot size must be at least " + sizes + " (here " + sizes + " = " +
                       shortest(samples) + ", N = " + shortest(lot) + "); status " +
                       std::to_string(STATUS_INVALID_ARGUMENT) + " (" + status_name(STATUS_INVALID_ARGUMENT) + ")",
                   model.lot_size_model() ? "lot" : "rectify", EXIT_INVALID, false};
}

Refused read_count(RawRequest const& raw, std::string const& field, CountRange range, double* value) {
    RawValue const* v = raw.find(field);
    if (!v) return std::nullopt;
    const auto n = whole_in(*v, range.low, range.high);
    if (!n) return refuse_value(raw, field, count_values(range));
    *value = *n;
    return std::nullopt;
}

Refused read_fraction(RawRequest const& raw, std::string const& field, double* value) {
    RawValue const* v = raw.find(field);
    if (!v) return std::nullopt;
    std::string error;
    const auto n = v->kind == RawValue::Kind::Missing ? std::nullopt : number_of(*v, &error);
    if (!n || !(*n > 0 && *n < 1)) return refuse_value(raw, field, FRACTION_VALUES);
    *value = *n;
    return std::nullopt;
}

Refused read_digits(RawRequest const& raw, bool for_people, int* digits) {
    double d = for_people ? text::DIGITS_READABLE : text::DIGITS_SHORTEST;
    if (auto r = read_count(raw, "digits", DIGITS_RANGE, &d)) return r;
    *digits = static_cast<int>(d);
    return std::nullopt;
}

Refused read_lot(RawRequest const& raw, Model* model) {
    if (raw.has("lot") && raw.has("rectify"))
        return usage_refusal("--lot and --rectify exclude each other: with --lot the lot is N", "rectify");
    double lot = 0;
    if (auto r = read_count(raw, "lot", LOT_RANGE, &lot)) return r;
    if (lot > 0) *model = Model::lot_of(lot);
    double rectify = 0;
    if (auto r = read_count(raw, "rectify", LOT_RANGE, &rectify)) return r;
    if (rectify > 0) model->rectify = rectify;
    bool nonconformities = false;
    if (auto r = read_flag(raw, "nonconformities", &nonconformities)) return r;
    if (nonconformities && model->lot_size_model())
        return usage_refusal("--nonconformities and --lot exclude each other: the lot-size model counts defectives "
                             "in a lot of N; give a lot size for rectifying inspection with --rectify N",
                             "nonconformities");
    if (nonconformities) model->kind = ModelKind::Poisson;
    return read_second_sample(raw, model);
}

Refused read_second_sample(RawRequest const& raw, Model* model) {
    RawValue const* v = raw.find("second_sample");
    if (!v) return std::nullopt;
    if (v->kind != RawValue::Kind::Text || !second_draw_of(v->text, &model->second))
        return usage_refusal("--second-sample takes whole or remaining", "second_sample");
    if (!model->lot_size_model())
        return usage_refusal("--second-sample needs --lot N (the lot-size model)", "second_sample");
    return std::nullopt;
}

Refused read_grid(RawRequest const& raw, Model const& model, int* points, double* x_max) {
    double k = *points;
    if (auto r = read_count(raw, "points", POINTS_RANGE, &k)) return r;
    *points = static_cast<int>(k);
    RawValue const* v = raw.find("max");
    if (!v) return std::nullopt;
    if (model.lot_size_model()) {
        const auto d = whole_in(*v, 1, model.N);
        if (!d) return refuse_value(raw, "max", QUALITY_VALUES);
        *x_max = *d;
        return std::nullopt;
    }
    std::string error;
    const auto n = v->kind == RawValue::Kind::Missing ? std::nullopt : number_of(*v, &error);
    // The smallest normal double and up: a grid of subnormal p cannot be
    // stepped or labelled. A rate u has no upper end; a plan of the tables
    // may still turn the model into the Poisson one (standard_model), so a
    // value above 1 is judged by check_grid_end then.
    if (!n || !(*n >= std::numeric_limits<double>::min() && *n <= std::numeric_limits<double>::max()))
        return refuse_value(raw, "max", QUALITY_VALUES);
    *x_max = *n;
    return std::nullopt;
}

Refused read_quality_point(RawRequest const& raw, std::string const& field, double* value) {
    RawValue const* v = raw.find(field);
    if (!v) return std::nullopt;
    std::optional<double> x;
    if (v->kind == RawValue::Kind::Text) x = aql_fraction(v->text);
    else if (v->kind == RawValue::Kind::Number && v->number > 0 && v->number < 1) x = v->number;
    if (!x) return refuse_value(raw, field, QUALITY_POINT_VALUES);
    *value = *x;
    return std::nullopt;
}

Refused read_risk_points(RawRequest const& raw, bool required, DesignRequest* r, bool* given) {
    const bool any = raw.has("aql") || raw.has("ltpd");
    if (given) *given = any;
    if (required || any) {
        for (char const* field : {"aql", "ltpd"})
            if (!raw.has(field))
                return usage_refusal(required ? option_word(field) + " is required" : "--aql and --ltpd go together",
                                     field);
    } else {
        if (raw.has("alpha") || raw.has("beta"))
            return usage_refusal("--alpha and --beta need --aql and --ltpd", raw.has("alpha") ? "alpha" : "beta");
        return std::nullopt;
    }
    if (auto refused = read_quality_point(raw, "aql", &r->aql)) return refused;
    if (auto refused = read_fraction(raw, "alpha", &r->alpha)) return refused;
    if (auto refused = read_quality_point(raw, "ltpd", &r->ltpd)) return refused;
    if (auto refused = read_fraction(raw, "beta", &r->beta)) return refused;
    if (!(r->aql < r->ltpd)) return usage_refusal("the AQL must lie below the LTPD", "ltpd");
    if (r->model.lot_size_model() && !(r->aql_x() < r->ltpd_x()))
        return usage_refusal("in a lot of " + shortest(r->model.N) + " the AQL and the LTPD give D = " +
                                 shortest(r->aql_x()) + " and D = " + shortest(r->ltpd_x()) +
                                 " (D = round(P N)); they must differ",
                             "ltpd");
    return std::nullopt;
}

Refused read_flag(RawRequest const& raw, std::string const& field, bool* on) {
    RawValue const* v = raw.find(field);
    *on = v != nullptr;
    if (v && v->kind != RawValue::Kind::Flag)
        return usage_refusal(option_word(field) + " takes no value (here " + shown_value(*v) + ")", field);
    return std::nullopt;
}

Refused read_choice(RawRequest const& raw, std::string const& field, std::span<std::string_view const> words,
                    std::size_t* index) {
    RawValue const* v = raw.find(field);
    if (!v) return std::nullopt;
    if (v->kind == RawValue::Kind::Text)
        for (std::size_t i = 0; i < words.size(); ++i)
            if (v->text == words[i]) {
                *index = i;
                return std::nullopt;
            }
    std::string list;
    for (std::size_t i = 0; i < words.size(); ++i)
        list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + std::string(words[i]);
    return usage_refusal(option_word(field) + " takes " + list, field);
}

Refused read_word(RawRequest const& raw, std::string const& field, std::string* word) {
    RawValue const* v = raw.find(field);
    if (!v) return std::nullopt;
    if (v->kind != RawValue::Kind::Text) return usage_refusal(option_word(field) + " takes a word (here " + shown_value(*v) + ")", field);
    *word = v->text;
    return std::nullopt;
}

}  // namespace answers
