#include "answers/plan_values.h"

#include <cmath>

#include "text/numbers.h"

namespace answers {

using namespace plans;
using text::Field;
using text::FieldKind;
using text::JsonValue;
using text::IN_CSV;
using text::IN_JSON;
using text::IN_TEXT;

const Field PLAN_FIELDS[5] = {
    {"c1", FieldKind::Count, "defectives", "c1"}, {"r1", FieldKind::Count, "defectives", "r1"},
    {"c2", FieldKind::Count, "defectives", "c2"}, {"n1", FieldKind::Count, "items", "n1"},
    {"n2", FieldKind::Count, "items", "n2"},
};

namespace {

constexpr Field P_FIELD{"p", FieldKind::Quality, "", "p"};
constexpr Field D_FIELD{"D", FieldKind::Count, "defectives", "D"};
constexpr Field U_FIELD{"u", FieldKind::Quality, "nonconformities per unit", "u"};

// The measures, and the member of Measures each reads.
struct MeasureField {
    Field field;
    double Measures::*member;
    bool rectifying_only;
};
constexpr MeasureField MEASURES[] = {
    {{"pa", FieldKind::Probability, "", "P(accept)"}, &Measures::pa, false},
    {{"pa1", FieldKind::Probability, "", "Pa1"}, &Measures::pa1, false},
    {{"pa2", FieldKind::Probability, "", "Pa2"}, &Measures::pa2, false},
    {{"p2", FieldKind::Probability, "", "P2"}, &Measures::p2, false},
    {{"pr1", FieldKind::Probability, "", "", IN_JSON}, &Measures::pr1, false},
    {{"asn", FieldKind::Expected, "items", "ASN"}, &Measures::asn, false},
    {{"asn_curtailed", FieldKind::Expected, "items", "", IN_JSON | IN_CSV}, &Measures::asn_curtailed, false},
    {{"aoq", FieldKind::Expected, "fraction defective", "AOQ"}, &Measures::aoq, true},
    {{"ati", FieldKind::Expected, "items", "ATI"}, &Measures::ati, true},
    // Equal to aoq in the binomial model, where only the JSON names it.
    {{"aoq_left", FieldKind::Expected, "fraction defective", "AOQ left"}, &Measures::aoq_left, true},
};

}  // namespace

JsonValue plan_value(DoublePlan const& plan, double lot) {
    JsonValue v = JsonValue::object();
    const double numbers[5] = {plan.c1, plan.r1, plan.c2, plan.n1, plan.n2};
    for (int i = 0; i < 5; ++i) v.add(std::string(PLAN_FIELDS[i].name), JsonValue::whole(numbers[i]));
    if (lot > 0) v.add("N", JsonValue::whole(lot));
    return v;
}

JsonValue plan_value(SinglePlan const& plan) {
    return JsonValue::object().add("n", JsonValue::whole(plan.n)).add("c", JsonValue::whole(plan.c));
}

Field quality_field(Model const& model) {
    return model.lot_size_model() ? D_FIELD : model.poisson_model() ? U_FIELD : P_FIELD;
}

std::vector<Field> measure_fields(Model const& model) {
    std::vector<Field> fields{quality_field(model)};
    for (MeasureField const& m : MEASURES) {
        if (m.rectifying_only && !model.rectifying()) continue;
        Field f = m.field;
        if (f.name == "aoq_left" && !model.lot_size_model()) f.shown = IN_JSON;
        if ((f.name == "aoq" || f.name == "aoq_left") && model.poisson_model()) f.unit = "nonconformities per unit";
        fields.push_back(f);
    }
    return fields;
}

std::vector<double> measure_values(Measures const& m, Model const& model) {
    std::vector<double> values{m.x};
    for (MeasureField const& f : MEASURES)
        if (!f.rectifying_only || model.rectifying()) values.push_back(m.*f.member);
    return values;
}

JsonValue measures_value(Measures const& m, Model const& model, int digits) {
    const std::vector<Field> fields = measure_fields(model);
    const std::vector<double> values = measure_values(m, model);
    JsonValue v = JsonValue::object();
    for (std::size_t i = 0; i < fields.size(); ++i)
        v.add(std::string(fields[i].name), text::field_value(fields[i], values[i], digits));
    return v;
}

JsonValue quality_value(Model const& model, double x, int digits) {
    return text::field_value(quality_field(model), x, digits);
}

JsonValue model_name_value(Model const& m) { return JsonValue::text(m.name()); }
JsonValue lot_value(Model const& m) { return m.lot_size_model() ? JsonValue::whole(m.N) : JsonValue(); }
JsonValue second_sample_value(Model const& m) {
    return m.lot_size_model() ? JsonValue::text(second_draw_name(m.second)) : JsonValue();
}
JsonValue rectify_value(Model const& m) { return m.rectify > 0 ? JsonValue::whole(m.rectify) : JsonValue(); }

void add_model_members(JsonValue* record, Model const& m) {
    record->add("model", model_name_value(m));
    record->add("N", lot_value(m));
    record->add("second_sample", second_sample_value(m));
    record->add("rectify", rectify_value(m));
}

JsonValue risk_request_value(DesignRequest const& r) {
    return JsonValue::object()
        .add("aql", JsonValue::number(r.aql, text::DIGITS_SHORTEST))
        .add("alpha", JsonValue::number(r.alpha, text::DIGITS_SHORTEST))
        .add("ltpd", JsonValue::number(r.ltpd, text::DIGITS_SHORTEST))
        .add("beta", JsonValue::number(r.beta, text::DIGITS_SHORTEST));
}

JsonValue point_value(Measures const& m, Model const& model, double risk, double limit, bool met, int digits) {
    JsonValue v = measures_value(m, model, digits);
    v.add("risk", JsonValue::number(risk, digits));
    v.add("at_most", JsonValue::number(limit, text::DIGITS_SHORTEST));
    v.add("met", JsonValue::boolean(met));
    return v;
}

JsonValue risk_points_value(OcCurve const& curve, Model const& model, int digits) {
    JsonValue points = JsonValue::array();
    for (RiskPoint const* r : {&curve.producer, &curve.consumer}) {
        JsonValue p = JsonValue::object().add("target", JsonValue::number(r->target, text::DIGITS_SHORTEST));
        if (!r->exists()) {
            // The point is not on the curve: null where its values would be.
            p.add(model.quality_name(), JsonValue()).add("pa", JsonValue()).add("note", JsonValue::text(r->absent));
        } else {
            p.add(model.quality_name(), quality_value(model, r->x, digits)).add("pa", JsonValue::number(r->pa, digits));
        }
        points.push(std::move(p));
    }
    return points;
}

JsonValue aoql_value(Model const& model, std::optional<Aoql> const& aoql, int digits) {
    if (!aoql) return {};
    return JsonValue::object()
        .add("aoql", JsonValue::number(aoql->aoql, digits))
        .add(model.quality_name(), quality_value(model, aoql->x, digits))
        .add("left", JsonValue::number(aoql->left, digits))
        .add("left_at", quality_value(model, aoql->left_x, digits));
}

JsonValue standard_value(std::optional<StandardPlan> const& plan) {
    if (!plan) return {};
    StandardPlan const& p = *plan;
    static char const* const KINDS[] = {"plan", "arrow_down", "arrow_up", "use_single"};
    auto text_or_null = [](std::string const& t) { return t.empty() ? JsonValue() : JsonValue::text(t); };
    auto whole = [](std::int64_t n) { return JsonValue::whole(static_cast<double>(n)); };
    JsonValue v = JsonValue::object();
    v.add("lot_size", whole(p.request.lot_size));
    v.add("level", JsonValue::text(level_name(p.request.level)));
    v.add("inspection", JsonValue::text(inspection_name(p.request.inspection)));
    v.add("code_letter", JsonValue::text(std::string(1, p.letter)));
    v.add("table", JsonValue::text(double_table_name(p.request.inspection)));
    v.add("aql", JsonValue::text(p.aql_label()));
    v.add("reference", JsonValue::text(p.reference()));
    v.add("cell", JsonValue::text(KINDS[static_cast<int>(p.cell->kind)]));
    v.add("points_to", p.single ? JsonValue() : JsonValue::text(std::string(1, p.cell->points_to)));
    v.add("arrow", text_or_null(p.arrow_text()));
    static char const* const WHOLE[] = {nullptr, "every_item", "second_sample"};
    const char* whole_lot = WHOLE[static_cast<int>(p.whole_lot())];
    v.add("inspect_whole_lot", whole_lot ? JsonValue::text(whole_lot) : JsonValue());
    if (p.single) {
        v.add("plan", JsonValue::object()
                          .add("kind", JsonValue::text("single"))
                          .add("n", whole(p.single_plan.n))
                          .add("ac", whole(p.single_plan.ac))
                          .add("re", whole(p.single_plan.re)));
        v.add("five_numbers", JsonValue());
    } else {
        TableDoublePlan const& d = p.double_plan;
        v.add("plan", JsonValue::object()
                          .add("kind", JsonValue::text("double"))
                          .add("n1", whole(d.n1))
                          .add("n2", whole(d.n2))
                          .add("ac1", whole(d.ac1))
                          .add("re1", whole(d.re1))
                          .add("ac2", whole(d.ac2))
                          .add("re2", whole(d.re2)));
        v.add("five_numbers", plan_value(lot_acceptance_plan(d)));
    }
    v.add("reinstatement_gap", JsonValue::boolean(p.has_reinstatement_gap()));
    v.add("single_table", JsonValue::text(single_table_name(p.request.inspection)));
    if (p.comparison)
        v.add("single_of_cell", JsonValue::object()
                                    .add("n", whole(p.comparison->n))
                                    .add("ac", whole(p.comparison->ac))
                                    .add("re", whole(p.comparison->re)));
    else
        v.add("single_of_cell", JsonValue());
    v.add("flag", text_or_null(p.flag()));
    v.add("source", JsonValue::text(p.source()));
    return v;
}

}  // namespace answers
