#include "render/plan_json.h"

#include <cmath>

#include "text/numbers.h"
#include "text/quote.h"

namespace render {

using namespace plans;
using text::json_number;
using text::json_string;
using text::probability_text;
using text::shortest;

std::string json_measure(double value, int digits) {
    return std::isfinite(value) ? probability_text(value, digits) : "null";
}

std::string json_plan(DoublePlan const& p) {
    return "{\"c1\": " + json_number(p.c1) + ", \"r1\": " + json_number(p.r1) + ", \"c2\": " + json_number(p.c2) +
           ", \"n1\": " + json_number(p.n1) + ", \"n2\": " + json_number(p.n2) + "}";
}

std::string json_plan(SinglePlan const& p) {
    return "{\"n\": " + json_number(p.n) + ", \"c\": " + json_number(p.c) + "}";
}

std::string json_measures(Measures const& m, Model const& model, int digits) {
    std::string s = json_string(model.quality_name()) + ": " +
                    (model.lot_size_model() ? json_number(m.x) : json_measure(m.x, digits));
    const std::pair<char const*, double> fields[] = {{"pa", m.pa},   {"pa1", m.pa1}, {"pa2", m.pa2},
                                                     {"p2", m.p2},   {"pr1", m.pr1}, {"asn", m.asn},
                                                     {"asn_curtailed", m.asn_curtailed}};
    for (auto const& [name, value] : fields) s += ", " + json_string(name) + ": " + json_measure(value, digits);
    if (model.rectifying())
        s += ", \"aoq\": " + json_measure(m.aoq, digits) + ", \"aoq_left\": " + json_measure(m.aoq_left, digits) +
             ", \"ati\": " + json_measure(m.ati, digits);
    return s;
}

// {"p": ..., "pa": ..., ..., "risk": ..., "at_most": ..., "met": true}
std::string json_point(Measures const& m, Model const& model, double risk, double limit, bool met, int digits) {
    return "{" + json_measures(m, model, digits) + ", \"risk\": " + json_measure(risk, digits) +
           ", \"at_most\": " + json_number(limit) + ", \"met\": " + (met ? "true" : "false") + "}";
}

std::string json_aoql(Model const& m, std::optional<Aoql> const& aoql, int digits) {
    if (!aoql) return "null";
    auto at = [&](double x) { return m.lot_size_model() ? json_number(x) : json_measure(x, digits); };
    return "{\"aoql\": " + json_measure(aoql->aoql, digits) + ", " + json_string(m.quality_name()) + ": " +
           at(aoql->x) + ", \"left\": " + json_measure(aoql->left, digits) + ", \"left_at\": " + at(aoql->left_x) + "}";
}

std::string json_model(Model const& m) {
    return "\"model\": " + json_string(m.name()) +
           ", \"N\": " + (m.lot_size_model() ? json_number(m.N) : "null") +
           ", \"second_sample\": " + (m.lot_size_model() ? json_string(second_draw_name(m.second)) : "null") +
           ", \"rectify\": " + (m.rectify > 0 ? json_number(m.rectify) : "null");
}

std::string json_request(DesignRequest const& r) {
    return "\"request\": {\"aql\": " + json_number(r.aql) + ", \"alpha\": " + json_number(r.alpha) +
           ", \"ltpd\": " + json_number(r.ltpd) + ", \"beta\": " + json_number(r.beta) + "}";
}

std::string json_ati_request(DesignRequest const& r) {
    std::string s = "\"request\": {\"process_average\": " + json_number(r.process_average);
    if (r.aoql_constraint())
        s += ", \"aoql_limit\": " + json_number(r.aoql_limit);
    else
        s += ", \"ltpd\": " + json_number(r.ltpd) + ", \"beta\": " + json_number(r.beta);
    return s + "}";
}

std::string json_points(Assessment const& a, DesignRequest const& r, int digits) {
    return "  \"aql\": " + json_point(a.at_aql, r.model, a.producer_risk, r.alpha, a.producer_met, digits) +
           ",\n  \"ltpd\": " + json_point(a.at_ltpd, r.model, a.consumer_risk, r.beta, a.consumer_met, digits);
}

}  // namespace render
