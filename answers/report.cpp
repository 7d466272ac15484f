#include "answers/report.h"

#include <utility>

#include "answers/pictures.h"
#include "answers/plan_values.h"
#include "answers/readers.h"
#include "answers/record_fields.h"
#include "plans/measures.h"
#include "plans/switching_scheme.h"
#include "plans/table_plan_acceptance.h"
#include "render/plan_words.h"
#include "text/numbers.h"
#include "text/quote.h"

namespace answers {

using namespace plans;
using render::CurveKind;
using render::CurveMark;
using render::ReportData;
using text::JsonValue;

Result<ReportRequest> read_report(RawRequest const& raw) {
    ReportRequest r;
    if (!raw.has("plan") && !raw.has("c1")) return plan_count_refusal(0);
    if (auto refused = read_plan_numbers(raw, &r.plan)) return *refused;
    if (!raw.has("html")) return usage_refusal("--html FILE is required: the page to write", "html");
    if (auto refused = read_word(raw, "html", &r.page_name)) return *refused;
    if (auto refused = read_word(raw, "title", &r.title)) return *refused;
    if (!text::plain_text(r.title))
        return usage_refusal("--title takes UTF-8 text without control characters (here " +
                                 text::quoted_input(r.title) + ")",
                             "title");
    if (auto refused = read_digits(raw, true, &r.digits)) return *refused;
    if (raw.has("digits")) r.json_digits = r.digits;
    if (auto refused = read_lot(raw, &r.model)) return *refused;
    if (auto refused = read_grid(raw, r.model, &r.rows, &r.x_max)) return *refused;
    r.points.model = r.model;
    if (auto refused = read_risk_points(raw, false, &r.points, &r.assess)) return *refused;
    if (auto refused = read_flag(raw, "json", &r.json)) return *refused;
    if (auto refused = read_flag(raw, "scheme", &r.scheme)) return *refused;
    return r;
}

Result<ReportData> answer_report(AcceptanceSource& source, ReportRequest const& asked) {
    if (asked.scheme && !asked.standard)
        return usage_refusal("--scheme needs the plan as --standard LOT:LEVEL:AQL, whose cell the scheme belongs to",
                             "scheme");
    ReportRequest request = asked;
    if (auto refused = standard_model(request.standard, &request.model)) return *refused;
    if (auto refused = check_grid_end(request.model, request.x_max)) return *refused;
    DoublePlan plan = request.plan;
    if (auto refused = judge_plan(source, &plan)) return *refused;
    if (auto refused = check_lot_holds(plan, request.model)) return *refused;
    Outcome failure;
    auto data = gather_report(source, plan, request.model, request.rows, request.x_max,
                              request.assess ? std::optional<DesignRequest>(request.points) : std::nullopt,
                              request.digits, &failure);
    if (!data) return refusal_of(failure);
    data->title = request.title;
    if (request.standard && !add_standard_plan(source, *request.standard, request.scheme, request.rows, &*data, &failure))
        return Refusal{describe(failure), {}, exit_code_of(failure), false};
    return *data;
}

namespace {

JsonValue record_header_value(ReportData const& d) {
    std::vector<std::string> command = {"probacc2"};
    JsonValue arguments = JsonValue::array();
    for (std::string const& w : d.command_line) {
        arguments.push(JsonValue::text(w));
        command.push_back(w);
    }
    render::RecordHeader const& h = d.header;
    return JsonValue::object()
        .add("date_time", JsonValue::text(h.date_time))
        .add("date_from_environment", JsonValue::boolean(h.date_from_environment))
        .add("tool_version", JsonValue::text(h.tool_version))
        .add("module", JsonValue::object()
                           .add("release", JsonValue::text(h.module_release))
                           .add("version", JsonValue::text(h.module_version))
                           .add("build", JsonValue::text(h.module_build)))
        .add("arguments", std::move(arguments))
        .add("command", JsonValue::text(text::shell_command(command)));
}

}  // namespace

namespace {

using text::FieldKind;

// The report's facts and the request that named the page and the digits.
struct ReportRecord {
    ReportData const& data;
    ReportRequest const& request;
    int digits() const { return request.json_digits; }
};

// A point of the curve with the measures there and P(reject), or why the
// plan has none.
JsonValue report_point(ReportRecord const& r, RiskPoint const& point, Measures const& m) {
    Model const& model = r.data.model;
    JsonValue p = JsonValue::object().add("target", JsonValue::number(point.target, text::DIGITS_SHORTEST));
    if (point.exists()) {
        const JsonValue measures = measures_value(m, model, r.digits());
        for (std::size_t i = 0; i < measures.items().size(); ++i) p.add(measures.names()[i], measures.items()[i]);
        p.add("p_reject", JsonValue::number(rejection_probability(m.pa), r.digits()));
    } else {
        p.add(model.quality_name(), JsonValue()).add("absent", JsonValue::text(point.absent));
    }
    return p;
}

Value report_scheme(ReportRecord const& r) {
    ReportData const& d = r.data;
    if (!d.scheme) return JsonValue();
    JsonValue scheme = JsonValue::object()
                           .add("normal", JsonValue::text(d.scheme->table.normal->reference()))
                           .add("tightened", JsonValue::text(d.scheme->table.tightened->reference()));
    if (!d.scheme->at_aql) return scheme.add("at_aql", JsonValue());
    SchemeOc const& o = d.scheme->at_aql->oc;
    const int digits = r.digits();
    return scheme.add("at_aql", JsonValue::object()
                                    .add("p", JsonValue::number(d.scheme->at_aql->p, digits))
                                    .add("pa_normal", JsonValue::number(o.pa_normal, digits))
                                    .add("pa_tightened", JsonValue::number(o.pa_tightened, digits))
                                    .add("pa_scheme", JsonValue::number(o.pa, digits))
                                    .add("fraction_normal", JsonValue::number(o.fraction_normal, digits)));
}

constexpr Member<ReportRecord> REPORT_MEMBERS[] = {
    {{"plan", FieldKind::Record, "", ""}, [](ReportRecord const& r) -> Value { return plan_value(r.data.plan); }},
    {{"standard", FieldKind::Record, "", ""}, [](ReportRecord const& r) -> Value { return standard_value(r.data.standard); }},
    {{"model", FieldKind::Text, "", ""}, [](ReportRecord const& r) -> Value { return model_name_value(r.data.model); }},
    {{"N", FieldKind::Count, "items", ""}, [](ReportRecord const& r) -> Value { return lot_value(r.data.model); }},
    {{"second_sample", FieldKind::Text, "", ""},
     [](ReportRecord const& r) -> Value { return second_sample_value(r.data.model); }},
    {{"rectify", FieldKind::Count, "items", ""}, [](ReportRecord const& r) -> Value { return rectify_value(r.data.model); }},
    {{"risk_points", FieldKind::List, "", ""},
     [](ReportRecord const& r) -> Value {
         return JsonValue::array()
             .push(report_point(r, r.data.curve.producer, r.data.at_producer))
             .push(report_point(r, r.data.curve.consumer, r.data.at_consumer));
     }},
    {{"indifference", FieldKind::Record, "", ""},
     [](ReportRecord const& r) -> Value { return report_point(r, r.data.indifference, r.data.at_indifference); }},
    {{"aoql", FieldKind::Record, "", ""},
     [](ReportRecord const& r) -> Value { return aoql_value(r.data.model, r.data.aoql, r.digits()); }},
    // The assessment's, null without one.
    {{"aql", FieldKind::Record, "", ""},
     [](ReportRecord const& r) -> Value {
         if (!r.data.assessment) return JsonValue();
         Assessment const& a = *r.data.assessment;
         return point_value(a.at_aql, r.data.model, a.producer_risk, r.data.points.alpha, a.producer_met, r.digits());
     }},
    {{"ltpd", FieldKind::Record, "", ""},
     [](ReportRecord const& r) -> Value {
         if (!r.data.assessment) return JsonValue();
         Assessment const& a = *r.data.assessment;
         return point_value(a.at_ltpd, r.data.model, a.consumer_risk, r.data.points.beta, a.consumer_met, r.digits());
     }},
    {{"met", FieldKind::Flag, "", ""},
     [](ReportRecord const& r) -> Value {
         return r.data.assessment ? JsonValue::boolean(r.data.assessment->met()) : JsonValue();
     }},
    {{"scheme", FieldKind::Record, "", ""}, report_scheme},
    {{"title", FieldKind::Text, "", ""},
     [](ReportRecord const& r) -> Value { return r.data.title.empty() ? JsonValue() : JsonValue::text(r.data.title); }},
    {{"record", FieldKind::Record, "", ""}, [](ReportRecord const& r) -> Value { return record_header_value(r.data); }},
    {{"html", FieldKind::Text, "", ""}, [](ReportRecord const& r) -> Value { return JsonValue::text(r.request.page_name); }},
};

}  // namespace

std::vector<text::Field> report_fields() { return record_fields<ReportRecord>(REPORT_MEMBERS); }

JsonValue report_value(ReportData const& d, ReportRequest const& request) {
    return record_value<ReportRecord>(REPORT_MEMBERS, ReportRecord{d, request});
}

std::string report_html(ReportData const& data) { return render::render_report_html(data); }

std::string report_text(ReportData const& d, std::string const& shown_name) {
    std::string s = "Report on the plan " + plan_text(d.plan) + (d.standard ? " (" + d.standard->reference() + ")" : "") +
                    " written to " + shown_name + "\n";
    if (d.assessment)
        s += std::string("Producer's risk at the AQL ") + (d.assessment->producer_met ? "met" : "not met") +
             ", consumer's risk at the LTPD " + (d.assessment->consumer_met ? "met" : "not met") + "\n";
    return s;
}

std::optional<ReportData> gather_report(AcceptanceSource& source, DoublePlan const& plan, Model const& model, int rows,
                                        double x_max, std::optional<DesignRequest> const& points, int digits,
                                        Outcome* failure) {
    ReportData d;
    d.plan = plan;
    d.model = model;
    d.digits = digits;
    d.rows = rows;
    d.x_max = x_max;
    const auto curve = compute_oc(source, plan, model, rows, x_max, failure);
    if (!curve) return std::nullopt;
    d.curve = *curve;
    std::vector<double> xs;
    for (OcPoint const& p : curve->table) xs.push_back(p.x);
    const auto table = measures_over(source, plan, model, xs, failure);
    if (!table) return std::nullopt;
    d.table = *table;
    const auto indifference = compute_indifference(source, plan, model, failure);
    if (!indifference) return std::nullopt;
    d.indifference = *indifference;
    for (auto [point, out] : {std::pair{&curve->producer, &d.at_producer}, std::pair{static_cast<RiskPoint const*>(&d.indifference), &d.at_indifference},
                              std::pair{&curve->consumer, &d.at_consumer}}) {
        if (!point->exists()) continue;
        const auto m = measures_over(source, plan, model, {point->x}, failure);
        if (!m) return std::nullopt;
        *out = m->front();
    }
    if (model.rectifying()) {
        d.aoql = double_plan_aoql(source, plan, model, failure);
        if (!d.aoql) return std::nullopt;
    }
    if (points) {
        d.points = *points;
        d.points.model = model;
        d.assessment = assess_plan(source, plan, d.points, failure);
        if (!d.assessment) return std::nullopt;
    }
    const std::vector<CurveMark> marks = render::report_marks(d);
    std::vector<CurveKind> kinds = {CurveKind::Oc, CurveKind::Asn};
    if (model.rectifying()) kinds.insert(kinds.end(), {CurveKind::Aoq, CurveKind::Ati});
    for (CurveKind kind : kinds) {
        const auto picture = curve_picture(source, plan, model, *curve, kind, marks, d.aoql, failure);
        if (!picture) return std::nullopt;
        d.pictures.push_back(*picture);
    }
    return d;
}

bool add_standard_plan(AcceptanceSource& source, StandardPlan const& plan, bool scheme, int rows, ReportData* data,
                       Outcome* failure) {
    data->standard = plan;
    if (plan.has_reinstatement_gap()) {
        for (Measures const& m : data->table) {
            const TableAcceptance a = table_plan_acceptance(plan, data->model, m.x, source);
            if (!a.ok) {
                *failure = a.failure;
                return false;
            }
            data->reinstate.push_back(a.reinstate);
        }
    }
    if (scheme) {
        const SchemeOcCurve curve = scheme_oc_curve(plan.request, rows, 0, source);
        if (!curve.failure.ok()) {
            *failure = curve.failure;
            return false;
        }
        data->scheme = curve;
    }
    return true;
}

}  // namespace answers
