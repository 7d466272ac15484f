#include "web/core/page_report.h"

#include <algorithm>
#include <cmath>

#include "plans/measures.h"
#include "plans/oc_curve.h"
#include "plans/outcome.h"
#include "render/plan_words.h"
#include "text/numbers.h"
#include "text/quote.h"
#include "text/read_number.h"

namespace page {

using namespace plans;
using namespace render;
using text::json_string;
using text::probability_text;
using text::shortest;

namespace {

constexpr int DEFAULT_POINTS = 21;

std::string json_strings(std::vector<std::string> const& items) {
    std::string s = "[";
    for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + json_string(items[i]);
    return s + "]";
}

std::string json_table(std::vector<std::string> const& columns, std::vector<std::vector<std::string>> const& rows) {
    std::string s = "{\"columns\": " + json_strings(columns) + ", \"rows\": [";
    for (std::size_t i = 0; i < rows.size(); ++i) s += (i ? ", " : "") + json_strings(rows[i]);
    return s + "]}";
}

// The marks on every curve: the AQL and LTPD when given, else the curve's
// own risk points.
std::vector<CurveMark> marks_of(ReportData const& d) {
    if (!d.assessment) return risk_marks(d.model, d.curve, d.curve.producer.pa, d.curve.consumer.pa, "");
    auto mark = [&](double x, Measures const& at, double risk, double allowed, bool met, char const* id,
                    char const* name, char const* risk_name, char const* colour) {
        const std::string where = std::string(d.model.quality_name()) + " = " + short_value(x);
        return CurveMark{id,
                         x,
                         at.pa,
                         std::string(name) + " " + where,
                         std::string(name) + " " + where + ": P(accept) = " + short_value(at.pa) + ", " + risk_name +
                             " " + short_value(risk) + (met ? " (met, allowed " : " (not met, allowed ") +
                             short_value(allowed) + ")",
                         colour,
                         LabelPlace::Beside};
    };
    Assessment const& a = *d.assessment;
    DesignRequest const& p = d.points;
    return {mark(p.aql_x(), a.at_aql, a.producer_risk, p.alpha, a.producer_met, "aql", "AQL", "producer's risk",
                 PRODUCER_COLOUR),
            mark(p.ltpd_x(), a.at_ltpd, a.consumer_risk, p.beta, a.consumer_met, "ltpd", "LTPD", "consumer's risk",
                 CONSUMER_COLOUR)};
}

PaFunction pa_function(AcceptanceSource& source, Plan const& plan, Model const& model, Outcome* failure, bool* failed) {
    if (auto const* single = std::get_if<SinglePlan>(&plan))
        return [single, &model](double x) { return single_plan_pa(*single, model, x); };
    return [&source, &plan, &model, failure, failed](double x) -> double {
        if (*failed) return NAN;
        const Outcome o = source.evaluate(probacc2_arguments(std::get<DoublePlan>(plan), model, x));
        if (o.ok()) return o.value;
        *failure = o;
        *failed = true;
        return NAN;
    };
}

}  // namespace

std::optional<ReportData> report_data(AcceptanceSource& source, DoublePlan const& plan, Model const& model,
                                      std::optional<DesignRequest> const& points, int digits, Outcome* failure) {
    ReportData d;
    d.plan = plan;
    d.model = model;
    d.digits = digits;
    const auto curve = compute_oc(source, plan, model, DEFAULT_POINTS, 0, failure);
    if (!curve) return std::nullopt;
    d.curve = *curve;
    std::vector<double> xs;
    for (OcPoint const& p : curve->table) xs.push_back(p.x);
    const auto table = measures_over(source, plan, model, xs, failure);
    if (!table) return std::nullopt;
    d.table = *table;
    for (auto [point, out] : {std::pair{&curve->producer, &d.at_producer}, std::pair{&curve->consumer, &d.at_consumer}}) {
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
    const std::vector<CurveMark> marks = marks_of(d);
    std::vector<CurveKind> kinds = {CurveKind::Oc, CurveKind::Asn};
    if (model.rectifying()) kinds.insert(kinds.end(), {CurveKind::Aoq, CurveKind::Ati});
    for (CurveKind kind : kinds) {
        const auto picture = curve_picture(source, plan, model, *curve, kind, marks, d.aoql, failure);
        if (!picture) return std::nullopt;
        d.pictures.push_back(*picture);
    }
    return d;
}

std::string curve_table_csv(Model const& model, std::vector<Measures> const& rows) {
    const bool rectified = model.rectifying();
    std::string out = std::string(model.quality_name()) + ",pa,pa1,pa2,p2,asn,asn_curtailed" + (rectified ? ",aoq,ati" : "") + "\n";
    for (Measures const& r : rows) {
        std::string line = shortest(r.x);
        for (double v : {r.pa, r.pa1, r.pa2, r.p2, r.asn, r.asn_curtailed}) line += "," + probability_text(v, text::DIGITS_SHORTEST);
        if (rectified)
            line += "," + probability_text(r.aoq, text::DIGITS_SHORTEST) + "," + probability_text(r.ati, text::DIGITS_SHORTEST);
        out += line + "\n";
    }
    return out;
}

std::string assessment_words(DoublePlan const& plan, DesignRequest const& p, Assessment const& a) {
    Model const& m = p.model;
    const int digits = 6;
    auto point = [&](char const* name, double x, double risk, double limit, bool met, char const* whose) {
        return std::string(whose) + " risk at the " + name + " (" + m.quality_name() + " = " + quality_text(m, x, digits) +
               ") is " + probability_text(risk, digits) + (met ? ", within " : ", above ") + shortest(limit);
    };
    std::string s;
    if (a.met()) s = "The plan " + plan_text(plan) + " meets both risk points: ";
    else if (!a.producer_met && !a.consumer_met) s = "The plan " + plan_text(plan) + " meets neither risk point: ";
    else
        s = "The plan " + plan_text(plan) + " does not meet the " + (a.producer_met ? "consumer's" : "producer's") +
            " risk point: ";
    s += point("AQL", a.at_aql.x, a.producer_risk, p.alpha, a.producer_met, "the producer's") + "; " +
         point("LTPD", a.at_ltpd.x, a.consumer_risk, p.beta, a.consumer_met, "the consumer's") + ".";
    return s;
}

std::string assessment_table(DesignRequest const& r, Assessment const& a) {
    Model const& m = r.model;
    const int digits = 6;
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"AQL", quality_text(m, a.at_aql.x, digits), probability_text(a.at_aql.pa, digits),
                    probability_text(a.producer_risk, digits), shortest(r.alpha), a.producer_met ? "yes" : "no",
                    probability_text(a.at_aql.asn, digits)});
    rows.push_back({"LTPD", quality_text(m, a.at_ltpd.x, digits), probability_text(a.at_ltpd.pa, digits),
                    probability_text(a.consumer_risk, digits), shortest(r.beta), a.consumer_met ? "yes" : "no",
                    probability_text(a.at_ltpd.asn, digits)});
    return json_table({"", m.quality_name(), "P(accept)", "risk", "at most", "met", "ASN"}, rows);
}

std::vector<std::string> design_lines(DesignRequest const& request, DesignResult const& found,
                                      std::optional<Assessment> const& a, SingleDesign const& single) {
    const int digits = 6;
    Model const& model = request.model;
    std::vector<std::string> lines;
    const std::string searched = "c1 < c2 <= " + shortest(request.max_c) + ", " +
                                 (request.r1_free ? "c1 + 2 <= r1 <= c2 + 1" : "r1 = c2 + 1") + ", " +
                                 (request.n2 == SecondSample::Equal    ? "n2 = n1"
                                  : request.n2 == SecondSample::Double ? "n2 = 2 n1"
                                                                       : "any n2") +
                                 ", every n1; least " + objective_name(request.minimise);
    std::string head = "Double-sampling plan for AQL " + shortest(request.aql) + " (producer's risk at most " +
                       shortest(request.alpha) + ") and LTPD " + shortest(request.ltpd) +
                       " (consumer's risk at most " + shortest(request.beta) + "), " + model_text(model);
    if (model.lot_size_model()) head += " (D = " + shortest(request.aql_x()) + " and " + shortest(request.ltpd_x()) + ")";
    lines.push_back(head);
    lines.push_back("Searched: " + searched);
    if (!found.complete) {
        lines.push_back("No plan: the search stopped after " + std::to_string(found.evaluations) +
                        " PROBACC2 calls, before it covered the space; narrow it (n2 tied to n1, or r1 = c2 + 1).");
        return lines;
    }
    if (!found.found || !a) {
        lines.push_back("No plan in the searched space meets both risk points.");
        return lines;
    }
    lines.push_back("Plan: " + plan_text(found.plan));
    lines.push_back(plan_in_words(found.plan, model));
    lines.push_back("Largest ASN over " + std::string(model.quality_name()) + ": " +
                    probability_text(max_asn(found.plan, model), digits));
    if (single.found) {
        lines.push_back("Smallest single-sampling plan meeting both points: " + plan_text(single.plan) + " (P(accept) " +
                        probability_text(single.pa_aql, digits) + " at the AQL, " +
                        probability_text(single.pa_ltpd, digits) + " at the LTPD)");
        const double saving_aql = single.plan.n - a->at_aql.asn;
        const double saving_ltpd = single.plan.n - a->at_ltpd.asn;
        auto percent = [&](double saving) { return shortest(std::round(1000 * saving / single.plan.n) / 10); };
        lines.push_back("ASN saving of the double plan: " + probability_text(saving_aql, digits) + " items (" +
                        percent(saving_aql) + " %) at the AQL, " + probability_text(saving_ltpd, digits) + " items (" +
                        percent(saving_ltpd) + " %) at the LTPD");
    } else {
        lines.push_back("No single-sampling plan with c up to 1000 meets both points.");
    }
    lines.push_back("Search: " + std::to_string(found.evaluations) + " PROBACC2 calls");
    return lines;
}

std::string design_table(DesignRequest const& r, DesignResult const& found, Assessment const& a, SingleDesign const& single) {
    const int digits = 6;
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"double", plan_text(found.plan), probability_text(a.at_aql.pa, digits),
                    probability_text(a.at_ltpd.pa, digits), probability_text(a.at_aql.asn, digits),
                    probability_text(a.at_ltpd.asn, digits)});
    if (single.found)
        rows.push_back({"single", plan_text(single.plan), probability_text(single.pa_aql, digits),
                        probability_text(single.pa_ltpd, digits), shortest(single.plan.n), shortest(single.plan.n)});
    (void)r;
    return json_table({"", "plan", "P(accept) at the AQL", "P(accept) at the LTPD", "ASN at the AQL", "ASN at the LTPD"}, rows);
}

bool parse_plan_word(std::string const& word, Plan* plan, std::string* error) {
    std::vector<double> values;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = word.find(',', from);
        const std::string field = word.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        const text::NumberText n = text::parse_number(field);
        if (!n.ok || !std::isfinite(n.value)) {
            *error = "plan '" + word + "': " + (n.ok ? "'" + field + "' is not a finite number" : n.error);
            return false;
        }
        values.push_back(std::floor(n.value));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    if (values.size() == 5) {
        *plan = DoublePlan{values[0], values[1], values[2], values[3], values[4]};
        return true;
    }
    if (values.size() == 2) {
        const SinglePlan single{values[0], values[1]};
        *plan = single;
        if (single.n < 1 || single.c < 0 || single.c > single.n) {
            *error = "plan '" + word + "': a single plan n,c needs n >= 1 and 0 <= c <= n";
            return false;
        }
        return true;
    }
    *error = "plan '" + word + "': a plan is c1,r1,c2,n1,n2 (double) or n,c (single), got " +
             std::to_string(values.size()) + (values.size() == 1 ? " number" : " numbers");
    return false;
}

std::optional<std::vector<std::pair<CurveKind, Plot>>> compare_pictures(AcceptanceSource& source,
                                                                       std::vector<Plan> const& plans,
                                                                       Model const& model, Outcome* failure) {
    double x_max = 0;
    for (Plan const& plan : plans) {
        bool failed = false;
        const PaFunction pa = pa_function(source, plan, model, failure, &failed);
        pa(model.lot_size_model() ? 0.0 : 0.5);
        if (failed) return std::nullopt;
        x_max = std::max(x_max, acceptance_curve(pa, model, 2, 0).x_max);
    }
    std::vector<std::vector<Measures>> fine;
    for (Plan const& plan : plans) {
        bool failed = false;
        const OcCurve grid = acceptance_curve(pa_function(source, plan, model, failure, &failed), model, DEFAULT_POINTS, x_max);
        if (failed) return std::nullopt;
        std::vector<double> fine_x;
        for (OcPoint const& p : grid.fine) fine_x.push_back(p.x);
        const auto m = measures_over(source, plan, model, fine_x, failure);
        if (!m) return std::nullopt;
        fine.push_back(*m);
    }
    const std::string subtitle = model_text(model);
    std::vector<std::pair<CurveKind, Plot>> out;
    for (CurveKind kind : {CurveKind::Oc, CurveKind::Asn}) {
        std::vector<LabelledCurve> curves;
        for (std::size_t i = 0; i < plans.size(); ++i) {
            Plan const& plan = plans[i];
            LabelledCurve c{std::to_string(i + 1) + ": " + (std::holds_alternative<SinglePlan>(plan) ? "single" : "double") +
                                " plan " + plan_text(plan),
                            {}};
            for (Measures const& m : fine[i]) c.points.push_back({m.x, measure_of(m, kind)});
            curves.push_back(std::move(c));
        }
        out.emplace_back(kind, overlay_plot(kind, model.lot_size_model(), subtitle, x_max, curves));
    }
    return out;
}

}  // namespace page
