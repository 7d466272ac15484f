#include "answers/compare.h"

#include "answers/plan_values.h"
#include "answers/record_fields.h"
#include "answers/readers.h"
#include "plans/table_plan_acceptance.h"
#include "render/curve_pictures.h"
#include "render/plan_words.h"
#include "render/standard_plan_text.h"
#include "render/svg_plot.h"
#include "text/numbers.h"
#include "text/quote.h"
#include "text/table.h"

namespace answers {

using namespace plans;
using text::JsonValue;
using text::probability_text;
using text::shortest;

Result<CompareRequest> read_compare(RawRequest const& raw) {
    CompareRequest r;
    bool no_svg = false;
    if (auto refused = read_flag(raw, "no_svg", &no_svg)) return *refused;
    if (raw.has("svg") && no_svg) return usage_refusal("--svg and --no-svg exclude each other", "no_svg");
    if (auto refused = read_flag(raw, "json", &r.json)) return *refused;
    if (auto refused = read_digits(raw, !r.json, &r.digits)) return *refused;
    if (auto refused = read_lot(raw, &r.model)) return *refused;
    for (std::size_t i = 1;; ++i) {
        const std::string field = "plan" + std::to_string(i);
        RawValue const* v = raw.find(field);
        if (!v) break;
        std::string word;
        if (auto refused = read_word(raw, field, &word)) return *refused;
        Plan plan;
        std::string error;
        if (!parse_plan(word, &plan, &error)) return usage_refusal(error, field);
        r.plans.push_back(plan);
        r.words.push_back(word);
    }
    if (r.plans.empty()) return usage_refusal("give one plan or more: c1,r1,c2,n1,n2 or n,c", "plan1");
    if (auto refused = read_grid(raw, r.model, &r.points, &r.x_max)) return *refused;
    if (const std::string problem = comparison_size_problem(r); !problem.empty()) return usage_refusal(problem, "points");
    if (auto refused = read_flag(raw, "asn", &r.asn)) return *refused;
    if (auto refused = read_word(raw, "svg", &r.picture_name)) return *refused;
    r.picture = raw.has("svg");
    r.standards.resize(r.plans.size());
    return r;
}

namespace {

// "plan 2 ('1,2,3,5,5'): " before a refusal of a plan.
std::string failure_label(CompareRequest const& request, std::size_t index) {
    return "plan " + std::to_string(index + 1) + " (" + text::quoted_input(request.words[index]) + "): ";
}

bool is_single(Plan const& plan) { return std::holds_alternative<SinglePlan>(plan); }

}  // namespace

Result<CompareAnswer> answer_compare(AcceptanceSource& source, CompareRequest const& request) {
    CompareAnswer a;
    a.request = request;
    a.request.standards.resize(request.plans.size());
    for (auto const& standard : a.request.standards)
        if (auto refused = standard_model(standard, &a.request.model)) return *refused;
    if (auto refused = check_grid_end(a.request.model, request.x_max)) return *refused;
    // Every plan judged as PROBACC2 judges its arguments, then whether the
    // lot holds its samples.
    for (std::size_t i = 0; i < a.request.plans.size(); ++i) {
        const std::string label = failure_label(a.request, i);
        if (auto refused = judge_plan(source, &a.request.plans[i], label)) return *refused;
        if (auto refused = check_lot_holds(a.request.plans[i], a.request.model, label)) return *refused;
    }
    ComparisonFailure failure;
    auto compared = compare_plans(source, a.request, &failure);
    if (!compared) return refusal_of(failure.outcome, failure_label(a.request, failure.plan));
    a.plans = std::move(*compared);
    a.reinstate.resize(a.plans.size());
    for (std::size_t i = 0; i < a.plans.size(); ++i) {
        auto const& standard = a.request.standards[i];
        if (!standard || !standard->has_reinstatement_gap()) continue;
        for (Measures const& row : a.plans[i].table) {
            const TableAcceptance t = table_plan_acceptance(*standard, a.request.model, row.x, source);
            if (!t.ok) return refusal_of(t.failure, failure_label(a.request, i));
            a.reinstate[i].push_back(t.reinstate);
        }
    }
    if (request.picture) {
        const std::vector<render::Plot> pictures = render::compare_plots(a.plans, a.request.model, request.asn);
        a.svg = pictures.size() == 1
                    ? render::render_plot_svg(pictures.front())
                    : render::render_stacked_svg(pictures,
                                                 "OC and ASN curves of " + std::to_string(a.plans.size()) +
                                                     (a.plans.size() == 1 ? " plan" : " plans"),
                                                 true);
    }
    return a;
}

namespace {

using text::FieldKind;

// One plan of the comparison, as its entry in the record's list.
struct ComparedEntry {
    CompareAnswer const& answer;
    std::size_t index;
    ComparedPlan const& plan() const { return answer.plans[index]; }
    Model const& model() const { return answer.request.model; }
    int digits() const { return answer.request.digits; }
};

Value compared_risk_points(ComparedEntry const& e) {
    ComparedPlan const& c = e.plan();
    JsonValue points = JsonValue::array();
    for (auto [r, m] : {std::pair{&c.curve.producer, &c.producer}, std::pair{&c.curve.consumer, &c.consumer}}) {
        JsonValue point = JsonValue::object().add("target", JsonValue::number(r->target, text::DIGITS_SHORTEST));
        if (r->exists()) {
            const JsonValue measures = measures_value(*m, e.model(), e.digits());
            for (std::size_t k = 0; k < measures.items().size(); ++k) point.add(measures.names()[k], measures.items()[k]);
        } else {
            point.add(e.model().quality_name(), JsonValue()).add("absent", JsonValue::text(r->absent));
        }
        points.push(std::move(point));
    }
    return points;
}

constexpr Member<ComparedEntry> COMPARED_PLAN_MEMBERS[] = {
    {{"kind", FieldKind::Text, "", ""},
     [](ComparedEntry const& e) -> Value { return JsonValue::text(is_single(e.plan().plan) ? "single" : "double"); }},
    {{"plan", FieldKind::Record, "", ""},
     [](ComparedEntry const& e) -> Value {
         return std::visit([](auto const& plan) { return plan_value(plan); }, e.plan().plan);
     }},
    {{"standard", FieldKind::Record, "", ""},
     [](ComparedEntry const& e) -> Value { return standard_value(e.answer.request.standards[e.index]); }},
    {{"risk_points", FieldKind::List, "", ""}, compared_risk_points},
    // A gap plan's P(accepted, normal reinstated) on the table's rows; null for the others.
    {{"reinstate", FieldKind::List, "", ""},
     [](ComparedEntry const& e) -> Value {
         std::vector<double> const& r = e.answer.reinstate[e.index];
         if (r.empty()) return JsonValue();
         JsonValue v = JsonValue::array();
         for (double p : r) v.push(JsonValue::number(p, e.digits()));
         return v;
     }},
    {{"aoql", FieldKind::Record, "", ""},
     [](ComparedEntry const& e) -> Value { return aoql_value(e.model(), e.plan().aoql, e.digits()); }},
    // A row at a time as it is written: a comparison may hold 200000.
    {{"curve", FieldKind::List, "", ""},
     [](ComparedEntry const& e) -> Value {
         ComparedPlan const& c = e.plan();
         return JsonValue::generated(c.table.size(), [&c, &model = e.model(), digits = e.digits()](std::size_t k) {
             return measures_value(c.table[k], model, digits);
         });
     }},
};

constexpr Member<CompareAnswer> COMPARE_MEMBERS[] = {
    {{"model", FieldKind::Text, "", ""}, [](CompareAnswer const& a) -> Value { return model_name_value(a.request.model); }},
    {{"N", FieldKind::Count, "items", ""}, [](CompareAnswer const& a) -> Value { return lot_value(a.request.model); }},
    {{"second_sample", FieldKind::Text, "", ""},
     [](CompareAnswer const& a) -> Value { return second_sample_value(a.request.model); }},
    {{"rectify", FieldKind::Count, "items", ""}, [](CompareAnswer const& a) -> Value { return rectify_value(a.request.model); }},
    {{"quality", FieldKind::Text, "", ""},
     [](CompareAnswer const& a) -> Value { return JsonValue::text(a.request.model.quality_name()); }},
    {{"plans", FieldKind::List, "", ""},
     [](CompareAnswer const& a) -> Value {
         JsonValue plans = JsonValue::array();
         for (std::size_t i = 0; i < a.plans.size(); ++i)
             plans.push(record_value<ComparedEntry>(COMPARED_PLAN_MEMBERS, ComparedEntry{a, i}));
         return plans;
     }},
    {{"svg", FieldKind::Text, "", ""},
     [](CompareAnswer const& a) -> Value {
         return a.request.picture_name.empty() ? JsonValue() : JsonValue::text(a.request.picture_name);
     }},
};

}  // namespace

std::vector<text::Field> compare_fields() { return record_fields<CompareAnswer>(COMPARE_MEMBERS); }
std::vector<text::Field> compared_plan_fields() { return record_fields<ComparedEntry>(COMPARED_PLAN_MEMBERS); }

JsonValue compare_value(CompareAnswer const& a) { return record_value<CompareAnswer>(COMPARE_MEMBERS, a); }

namespace {

std::string risk_text(Model const& model, RiskPoint const& r, int digits) {
    return r.exists() ? render::quality_text(model, r.x, digits) : "none";
}
std::string asn_text(RiskPoint const& r, Measures const& m, int digits) {
    return r.exists() ? probability_text(m.asn, digits) : "-";
}

std::string sample_sizes(Plan const& plan) {
    if (auto const* single = std::get_if<SinglePlan>(&plan)) return shortest(single->n);
    DoublePlan const& d = std::get<DoublePlan>(plan);
    return shortest(d.n1) + " + " + shortest(d.n2);
}

}  // namespace

std::string compare_text(CompareAnswer const& a) {
    CompareRequest const& request = a.request;
    std::vector<ComparedPlan> const& plans = a.plans;
    Model const& model = a.request.model;
    const std::string q = model.quality_name();
    const int digits = request.digits;
    std::string s = "Comparison of " + std::to_string(plans.size()) + (plans.size() == 1 ? " plan\n  " : " plans\n  ") +
                    render::compared_model_words(model) + "\n\n";

    std::vector<std::vector<std::string>> rows;
    const std::string producer = target_text(PRODUCER_TARGET), consumer = target_text(CONSUMER_TARGET);
    std::vector<std::string> head = {"#",          "plan", "samples", q + " at Pa " + producer, q + " at Pa " + consumer,
                                     "ASN at " + producer, "ASN at " + consumer};
    if (model.rectifying()) head.insert(head.end(), {"AOQL", "at " + q});
    rows.push_back(head);
    for (std::size_t i = 0; i < plans.size(); ++i) {
        ComparedPlan const& c = plans[i];
        std::vector<std::string> row = {std::to_string(i + 1), plan_label(c.plan), sample_sizes(c.plan),
                                        risk_text(model, c.curve.producer, digits), risk_text(model, c.curve.consumer, digits),
                                        asn_text(c.curve.producer, c.producer, digits),
                                        asn_text(c.curve.consumer, c.consumer, digits)};
        if (c.aoql)
            row.insert(row.end(), {probability_text(c.aoql->aoql, digits), render::quality_text(model, c.aoql->x, digits)});
        rows.push_back(row);
    }
    s += text::aligned_table(rows);
    for (std::size_t i = 0; i < plans.size(); ++i)
        if (request.standards[i])
            s += "Plan " + std::to_string(i + 1) + ":" + render::standard_plan_lines(*request.standards[i], a.request.model).substr(1);
    for (std::size_t i = 0; i < plans.size(); ++i)
        for (RiskPoint const* r : {&plans[i].curve.producer, &plans[i].curve.consumer})
            if (!r->exists()) s += "Plan " + std::to_string(i + 1) + ": " + r->absent + "\n";

    s += "\nP(accept)" + std::string(request.asn ? " and ASN" : "") + " of each plan (columns by number):\n";
    rows.clear();
    head = {q};
    for (std::size_t i = 0; i < plans.size(); ++i) head.push_back("pa " + std::to_string(i + 1));
    if (request.asn)
        for (std::size_t i = 0; i < plans.size(); ++i) head.push_back("asn " + std::to_string(i + 1));
    rows.push_back(head);
    // The grid with the answer's digits, as every other number of the table.
    const text::Field quality = quality_field(model);
    for (std::size_t k = 0; k < plans.front().table.size(); ++k) {
        std::vector<std::string> row = {text::field_text(quality, plans.front().table[k].x, digits)};
        for (ComparedPlan const& c : plans) row.push_back(probability_text(c.table[k].pa, digits));
        if (request.asn)
            for (ComparedPlan const& c : plans) row.push_back(probability_text(c.table[k].asn, digits));
        rows.push_back(row);
    }
    s += text::aligned_table(rows);
    for (std::size_t i = 0; i < plans.size(); ++i) {
        if (a.reinstate[i].empty()) continue;
        s += "\nPlan " + std::to_string(i + 1) +
             ": P(accepted, normal inspection reinstated), part of its P(accept), on the same rows:\n";
        std::vector<std::vector<std::string>> gap = {{q, "reinstate " + std::to_string(i + 1)}};
        for (std::size_t k = 0; k < a.reinstate[i].size(); ++k)
            gap.push_back({text::field_text(quality, plans[i].table[k].x, digits), probability_text(a.reinstate[i][k], digits)});
        s += text::aligned_table(gap);
    }
    return s;
}

}  // namespace answers
