#include "answers/oc.h"

#include "answers/pictures.h"
#include "answers/plan_values.h"
#include "answers/record_fields.h"
#include "answers/readers.h"
#include "plans/table_plan_acceptance.h"
#include "render/field_table.h"
#include "render/plan_words.h"
#include "render/standard_plan_text.h"
#include "text/numbers.h"
#include "text/quote.h"

namespace answers {

using namespace plans;
using text::JsonValue;
using text::probability_text;
using text::shortest;

Result<OcRequest> read_oc(RawRequest const& raw) {
    OcRequest r;
    if (auto refused = read_plan_numbers(raw, &r.plan)) return *refused;
    bool csv = false, json = false, no_svg = false;
    if (auto refused = read_flag(raw, "csv", &csv)) return *refused;
    if (auto refused = read_flag(raw, "json", &json)) return *refused;
    if (auto refused = read_flag(raw, "no_svg", &no_svg)) return *refused;
    if (auto refused = read_flag(raw, "reject", &r.reject)) return *refused;
    if (csv && json) return usage_refusal("--csv and --json exclude each other", "json");
    r.form = csv ? Form::Csv : json ? Form::Json : Form::Text;
    if (raw.has("svg") && no_svg) return usage_refusal("--svg and --no-svg exclude each other", "no_svg");
    if (auto refused = read_digits(raw, r.form == Form::Text, &r.digits)) return *refused;
    if (auto refused = read_lot(raw, &r.model)) return *refused;
    if (auto refused = read_grid(raw, r.model, &r.points, &r.x_max)) return *refused;
    std::string curve;
    if (auto refused = read_word(raw, "curve", &curve)) return *refused;
    if (raw.has("curve") && !render::curve_kind(curve, &r.curve))
        return usage_refusal("--curve takes oc, asn, aoq or ati (here " + text::quoted_input(curve) + ")", "curve");
    if ((r.curve == render::CurveKind::Aoq || r.curve == render::CurveKind::Ati) && !r.model.rectifying())
        return usage_refusal(std::string("--curve ") + render::curve_name(r.curve) +
                                 " needs a lot size for rectifying inspection: --lot N, or --rectify N",
                             "curve");
    if (auto refused = read_word(raw, "svg", &r.picture_name)) return *refused;
    r.picture = raw.has("svg");
    return r;
}

Result<OcAnswer> answer_oc(AcceptanceSource& source, OcRequest const& request) {
    OcAnswer a;
    a.request = request;
    DoublePlan& plan = a.request.plan;
    if (auto refused = standard_model(request.standard, &a.request.model)) return *refused;
    if (auto refused = check_grid_end(a.request.model, request.x_max)) return *refused;
    Model const& model = a.request.model;
    if (auto refused = judge_plan(source, &plan)) return *refused;
    if (auto refused = check_lot_holds(plan, model)) return *refused;
    Outcome failure;
    const auto curve = compute_oc(source, plan, model, request.points, request.x_max, &failure);
    if (!curve) return refusal_of(failure);
    a.curve = *curve;
    for (OcPoint const& p : a.curve.table) {
        const auto r = double_plan_measures(source, plan, model, p.x, &failure);
        if (!r) return refusal_of(failure);
        a.rows.push_back(*r);
    }
    if (model.rectifying()) {
        a.aoql = double_plan_aoql(source, plan, model, &failure);
        if (!a.aoql) return refusal_of(failure);
    }
    if (request.standard && request.standard->has_reinstatement_gap()) {
        for (Measures const& r : a.rows) {
            const TableAcceptance t = table_plan_acceptance(*request.standard, model, r.x, source);
            if (!t.ok) return refusal_of(t.failure);
            a.reinstate.push_back(t.reinstate);
        }
    }
    if (request.picture) {
        const auto svg = curve_svg(source, plan, model, a.curve, request.curve, &failure);
        if (!svg) return refusal_of(failure);
        a.svg = *svg;
    }
    return a;
}

namespace {

constexpr text::Field REJECT_FIELD{"p_reject", text::FieldKind::Probability, "", "P(reject)"};
constexpr text::Field REINSTATE_FIELD{"reinstate", text::FieldKind::Probability, "", "reinstate"};

}  // namespace

std::vector<text::Field> oc_fields(OcAnswer const& a) {
    std::vector<text::Field> fields = measure_fields(a.request.model);
    if (a.request.reject) fields.push_back(REJECT_FIELD);
    if (!a.reinstate.empty()) fields.push_back(REINSTATE_FIELD);
    return fields;
}

std::vector<double> oc_row(OcAnswer const& a, std::size_t i) {
    std::vector<double> row = measure_values(a.rows[i], a.request.model);
    if (a.request.reject) row.push_back(rejection_probability(a.rows[i].pa));
    if (!a.reinstate.empty()) row.push_back(a.reinstate[i]);
    return row;
}

text::FieldRows oc_table(OcAnswer const& a) {
    text::FieldRows t{oc_fields(a), {}};
    for (std::size_t i = 0; i < a.rows.size(); ++i) t.rows.push_back(oc_row(a, i));
    return t;
}

namespace {

using text::FieldKind;

Value oc_risk_points(OcAnswer const& a) {
    return risk_points_value(a.curve, a.request.model, a.request.digits);
}

Value oc_curve(OcAnswer const& a) {
    // A row at a time as it is written: a curve may have 100000 rows.
    return JsonValue::generated(a.rows.size(), [&a, fields = oc_fields(a)](std::size_t i) {
        const std::vector<double> values = oc_row(a, i);
        JsonValue row = JsonValue::object();
        for (std::size_t k = 0; k < fields.size(); ++k)
            if (fields[k].shows_in(text::IN_JSON))
                row.add(std::string(fields[k].name), text::field_value(fields[k], values[k], a.request.digits));
        return row;
    });
}

constexpr Member<OcAnswer> OC_MEMBERS[] = {
    {{"plan", FieldKind::Record, "", ""},
     [](OcAnswer const& a) -> Value {
         Model const& m = a.request.model;
         return plan_value(a.request.plan, m.lot_size_model() ? m.N : 0);
     }},
    {{"standard", FieldKind::Record, "", ""}, [](OcAnswer const& a) -> Value { return standard_value(a.request.standard); }},
    {{"model", FieldKind::Text, "", ""}, [](OcAnswer const& a) -> Value { return JsonValue::text(a.request.model.name()); }},
    // The lot-size model's only.
    {{"second_sample", FieldKind::Text, "", ""},
     [](OcAnswer const& a) -> Value {
         if (!a.request.model.lot_size_model()) return std::nullopt;
         return JsonValue::text(second_draw_name(a.request.model.second));
     }},
    {{"quality", FieldKind::Text, "", ""},
     [](OcAnswer const& a) -> Value { return JsonValue::text(a.request.model.quality_name()); }},
    // The binomial model's only.
    {{"rectify", FieldKind::Count, "items", ""},
     [](OcAnswer const& a) -> Value {
         Model const& m = a.request.model;
         if (m.lot_size_model()) return std::nullopt;
         return m.rectify > 0 ? JsonValue::whole(m.rectify) : JsonValue();
     }},
    {{"curve", FieldKind::List, "", ""}, oc_curve},
    {{"risk_points", FieldKind::List, "", ""}, oc_risk_points},
    {{"aoql", FieldKind::Record, "", ""},
     [](OcAnswer const& a) -> Value { return aoql_value(a.request.model, a.aoql, a.request.digits); }},
    {{"svg", FieldKind::Text, "", ""},
     [](OcAnswer const& a) -> Value {
         return a.request.picture_name.empty() ? JsonValue() : JsonValue::text(a.request.picture_name);
     }},
};

}  // namespace

std::vector<text::Field> oc_record_fields() { return record_fields<OcAnswer>(OC_MEMBERS); }

JsonValue oc_value(OcAnswer const& a) { return record_value<OcAnswer>(OC_MEMBERS, a); }

std::string oc_text(OcAnswer const& a) {
    DoublePlan const& plan = a.request.plan;
    Model const& model = a.request.model;
    const int digits = a.request.digits;
    const bool lot = model.lot_size_model();
    const std::string quality = model.quality_name();
    std::string s = "OC curve of the double-sampling plan " + plan_text(plan, model) + "\n";
    s += render::plan_in_words(plan, model);
    if (a.request.standard) s += render::standard_plan_lines(*a.request.standard, model);
    if (!lot && model.rectify > 0) s += "  Rectifying inspection of lots of " + shortest(model.rectify) + " items.\n";
    s += "\n" + render::field_table_text(oc_table(a), digits) + "\n";
    if (lot)
        s += "AOQ: D / N times the expected uninspected share of accepted lots; AOQ left: the expected defectives\n"
             "left in the lot after inspection, over N.\n";
    if (!a.reinstate.empty())
        s += "reinstate: P(the lot is accepted, but normal inspection is reinstated), part of P(accept).\n";
    // "P(accept) >= 0.95 up to D = 12 (P(accept) = 0.96 there)", "P(accept) =
    // 0.95 at p = 0.01", or why the plan has no such point.
    auto line = [&](char const* name, RiskPoint const& r, std::string const& lot_side) {
        std::string t = r.absent;
        if (r.exists())
            t = lot ? "P(accept) " + lot_side + shortest(r.x) + " (P(accept) = " + probability_text(r.pa, digits) + " there)"
                    : "P(accept) = " + target_text(r.target) + " at " + quality + " = " + probability_text(r.x, digits);
        s += std::string(name) + " risk point: " + t + "\n";
    };
    line("Producer's", a.curve.producer, ">= " + target_text(PRODUCER_TARGET) + " up to D = ");
    line("Consumer's", a.curve.consumer, "<= " + target_text(CONSUMER_TARGET) + " from D = ");
    if (a.aoql)
        s += "AOQL: " + probability_text(a.aoql->aoql, digits) + " at " + quality + " = " +
             (lot ? shortest(a.aoql->x) : probability_text(a.aoql->x, digits)) + "\n" +
             (lot ? render::aoql_left_text(model, *a.aoql, digits) + "\n" : "");
    return s;
}

std::string oc_csv(OcAnswer const& a) { return render::field_table_csv(oc_table(a), a.request.digits); }

}  // namespace answers
