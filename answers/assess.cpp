#include "answers/assess.h"

#include "answers/plan_values.h"
#include "answers/record_fields.h"
#include "answers/readers.h"
#include "plans/table_plan_acceptance.h"
#include "render/design_words.h"
#include "render/plan_words.h"
#include "render/standard_plan_text.h"
#include "text/numbers.h"
#include "text/table.h"

namespace answers {

using namespace plans;
using text::JsonValue;

Result<AssessRequest> read_assess(RawRequest const& raw) {
    AssessRequest r;
    if (!raw.has("c1") && !raw.has("plan")) return plan_count_refusal(0);
    if (auto refused = read_plan_numbers(raw, &r.plan)) return *refused;
    bool json = false;
    if (auto refused = read_flag(raw, "json", &json)) return *refused;
    r.form = json ? Form::Json : Form::Text;
    if (auto refused = read_digits(raw, !json, &r.digits)) return *refused;
    if (auto refused = read_lot(raw, &r.points.model)) return *refused;
    if (auto refused = read_risk_points(raw, true, &r.points)) return *refused;
    return r;
}

Result<AssessAnswer> answer_assess(AcceptanceSource& source, AssessRequest const& request) {
    AssessAnswer a;
    a.request = request;
    DoublePlan& plan = a.request.plan;
    if (auto refused = standard_model(request.standard, &a.request.points.model)) return *refused;
    Model const& model = a.request.points.model;
    if (auto refused = judge_plan(source, &plan)) return *refused;
    if (auto refused = check_lot_holds(plan, model)) return *refused;
    Outcome failure;
    const auto assessed = assess_plan(source, plan, a.request.points, &failure);
    if (!assessed) return refusal_of(failure);
    a.assessment = *assessed;
    if (model.rectifying()) {
        a.aoql = double_plan_aoql(source, plan, model, &failure);
        if (!a.aoql) return refusal_of(failure);
    }
    if (request.standard && request.standard->has_reinstatement_gap()) {
        double at[2] = {0, 0};
        Measures const* points[2] = {&a.assessment.at_aql, &a.assessment.at_ltpd};
        for (int i = 0; i < 2; ++i) {
            const TableAcceptance t = table_plan_acceptance(*request.standard, model, points[i]->x, source);
            if (!t.ok) return refusal_of(t.failure);
            at[i] = t.reinstate;
        }
        a.reinstate = std::pair{at[0], at[1]};
    }
    return a;
}

namespace {

using text::FieldKind;

constexpr Member<AssessAnswer> ASSESS_MEMBERS[] = {
    {{"plan", FieldKind::Record, "", ""}, [](AssessAnswer const& a) -> Value { return plan_value(a.request.plan); }},
    {{"standard", FieldKind::Record, "", ""},
     [](AssessAnswer const& a) -> Value { return standard_value(a.request.standard); }},
    {{"model", FieldKind::Text, "", ""},
     [](AssessAnswer const& a) -> Value { return model_name_value(a.request.points.model); }},
    {{"N", FieldKind::Count, "items", ""}, [](AssessAnswer const& a) -> Value { return lot_value(a.request.points.model); }},
    {{"second_sample", FieldKind::Text, "", ""},
     [](AssessAnswer const& a) -> Value { return second_sample_value(a.request.points.model); }},
    {{"rectify", FieldKind::Count, "items", ""},
     [](AssessAnswer const& a) -> Value { return rectify_value(a.request.points.model); }},
    {{"request", FieldKind::Record, "", ""},
     [](AssessAnswer const& a) -> Value { return risk_request_value(a.request.points); }},
    {{"aql", FieldKind::Record, "", ""},
     [](AssessAnswer const& a) -> Value {
         Assessment const& s = a.assessment;
         DesignRequest const& r = a.request.points;
         return point_value(s.at_aql, r.model, s.producer_risk, r.alpha, s.producer_met, a.request.digits);
     }},
    {{"ltpd", FieldKind::Record, "", ""},
     [](AssessAnswer const& a) -> Value {
         Assessment const& s = a.assessment;
         DesignRequest const& r = a.request.points;
         return point_value(s.at_ltpd, r.model, s.consumer_risk, r.beta, s.consumer_met, a.request.digits);
     }},
    {{"met", FieldKind::Flag, "", ""}, [](AssessAnswer const& a) -> Value { return JsonValue::boolean(a.assessment.met()); }},
    {{"aoql", FieldKind::Record, "", ""},
     [](AssessAnswer const& a) -> Value { return aoql_value(a.request.points.model, a.aoql, a.request.digits); }},
    // Only for a plan of the tables with a reinstatement gap.
    {{"reinstate", FieldKind::Record, "", ""},
     [](AssessAnswer const& a) -> Value {
         if (!a.reinstate) return std::nullopt;
         return JsonValue::object()
             .add("aql", JsonValue::number(a.reinstate->first, a.request.digits))
             .add("ltpd", JsonValue::number(a.reinstate->second, a.request.digits));
     }},
};

}  // namespace

std::vector<text::Field> assess_fields() { return record_fields<AssessAnswer>(ASSESS_MEMBERS); }

JsonValue assess_value(AssessAnswer const& a) { return record_value<AssessAnswer>(ASSESS_MEMBERS, a); }

std::string assess_text(AssessAnswer const& a) {
    DoublePlan const& plan = a.request.plan;
    DesignRequest const& r = a.request.points;
    const int digits = a.request.digits;
    std::string s = "Assessment of the double-sampling plan " + plan_text(plan) + "\n";
    s += render::plan_in_words(plan, r.model);
    if (a.request.standard) s += render::standard_plan_lines(*a.request.standard, a.request.points.model);
    std::vector<std::vector<std::string>> rows = {render::points_heading(r.model)};
    for (auto& row : render::points_rows(r, a.assessment, digits)) rows.push_back(std::move(row));
    s += "\n" + text::aligned_table(rows) + "\n";
    if (a.reinstate)
        s += "Accepted with normal inspection reinstated: P = " + text::probability_text(a.reinstate->first, digits) +
             " at the AQL, " + text::probability_text(a.reinstate->second, digits) + " at the LTPD (part of P(accept)).\n";
    s += render::aoql_line(r.model, a.aoql, digits);
    s += render::assessment_verdict(a.assessment) + "\n";
    return s;
}

}  // namespace answers
