/*
 * Builds the text and JSON pieces for plans, measures, models and assessments; it returns strings
 * and prints nothing. Larger pieces are joined from smaller ones: json_points calls json_point,
 * which puts braces around json_measures. The Model decides the form throughout, with D written as
 * a count in the lot-size model and p as a probability otherwise.
 */
#include "cli/plan_output.h"

#include <cmath>

#include "cli/format.h"
#include "cli/output.h"

namespace cli {

std::string measure_text(double value, int digits) { return probability_text(value, digits); }

std::string json_measure(double value, int digits) {
    // JSON has no literal for NaN or infinity, so null keeps the output parseable.
    return std::isfinite(value) ? probability_text(value, digits) : "null";
}

// Plan values take no digits argument, so --digits cannot shorten a sample size.
std::string json_plan(DoublePlan const& p) {
    return "{\"c1\": " + json_number(p.c1) + ", \"r1\": " + json_number(p.r1) + ", \"c2\": " + json_number(p.c2) +
           ", \"n1\": " + json_number(p.n1) + ", \"n2\": " + json_number(p.n2) + "}";
}

std::string json_plan(SinglePlan const& p) {
    return "{\"n\": " + json_number(p.n) + ", \"c\": " + json_number(p.c) + "}";
}

std::string json_measures(Measures const& m, Model const& model, int digits) {
    std::string s = json_string(model.quality_name()) + ": " +
                    (model.lot ? json_number(m.x) : json_measure(m.x, digits));
    // The array order is the order of the members in the output. The quality is written first, so
    // each of these can start with a comma.
    const std::pair<char const*, double> fields[] = {{"pa", m.pa},   {"pa1", m.pa1}, {"pa2", m.pa2},
                                                     {"p2", m.p2},   {"pr1", m.pr1}, {"asn", m.asn},
                                                     {"asn_curtailed", m.asn_curtailed}};
    for (auto const& [name, value] : fields) s += ", " + json_string(name) + ": " + json_measure(value, digits);
    // Without a lot size the two keys are left out altogether, not written as null.
    if (model.has_lot_size())
        s += ", \"aoq\": " + json_measure(m.aoq, digits) + ", \"ati\": " + json_measure(m.ati, digits);
    return s;
}

std::string quality_text(Model const& model, double x, int digits) {
    // D ignores digits: a D of 125 stays 125 even when two digits are asked for.
    return model.lot ? shortest(x) : probability_text(x, digits);
}

// {"p": ..., "pa": ..., ..., "risk": ..., "at_most": ..., "met": true}
std::string json_point(Measures const& m, Model const& model, double risk, double limit, bool met, int digits) {
    // The verdict comes from the caller and is not worked out from the printed risk, which is
    // shortened to digits while the limit is not.
    return "{" + json_measures(m, model, digits) + ", \"risk\": " + json_measure(risk, digits) +
           ", \"at_most\": " + json_number(limit) + ", \"met\": " + (met ? "true" : "false") + "}";
}

std::string json_aoql(Model const& m, std::optional<Aoql> const& aoql, int digits) {
    if (!aoql) return "null";
    return "{\"aoql\": " + json_measure(aoql->aoql, digits) + ", " + json_string(m.quality_name()) + ": " +
           (m.lot ? json_number(aoql->x) : json_measure(aoql->x, digits)) + "}";
}

std::string json_model(Model const& m) {
    // N and rectify are written in both models, as null where they do not apply, so readers find
    // the same keys each time.
    return "\"model\": " + json_string(m.lot ? "lot-size" : "binomial") +
           ", \"N\": " + (m.lot ? json_number(m.N) : "null") +
           ", \"rectify\": " + (m.rectify > 0 ? json_number(m.rectify) : "null");
}

std::string json_request(DesignRequest const& r) {
    return "\"request\": {\"aql\": " + json_number(r.aql) + ", \"alpha\": " + json_number(r.alpha) +
           ", \"ltpd\": " + json_number(r.ltpd) + ", \"beta\": " + json_number(r.beta) + "}";
}

std::string json_points(Assessment const& a, DesignRequest const& r, int digits) {
    // The producer's risk is held against alpha at the AQL, the consumer's against beta at the
    // LTPD. No comma follows the last member; the caller adds one if more comes.
    return "  \"aql\": " + json_point(a.at_aql, r.model, a.producer_risk, r.alpha, a.producer_met, digits) +
           ",\n  \"ltpd\": " + json_point(a.at_ltpd, r.model, a.consumer_risk, r.beta, a.consumer_met, digits);
}

namespace {
// Only exactly 1 takes the singular, so zero reads "0 defectives".
std::string defectives(double n) { return shortest(n) + (n == 1 ? " defective" : " defectives"); }
}  // namespace

// The second limit applies to the total of both samples. For the plan 1,4,4,50,100, up to 1
// defective in the first 50 accepts and 4 or more reject; 2 or 3 lead to another 100 items, and
// the lot passes with at most 4 in all 150.
std::string plan_in_words(DoublePlan const& p, Model const& model) {
    std::string t = "  First sample of " + shortest(p.n1) + ": accept with at most " + defectives(p.c1) +
                    ", reject with " + shortest(p.r1) + " or more;\n";
    t += "  otherwise a second sample of " + shortest(p.n2) + ": accept with at most " + defectives(p.c2) +
         " in both samples.\n";
    if (model.lot)
        t += "  Lot-size model: a lot of N = " + shortest(model.N) + " items holding D defectives.\n";
    else
        t += "  Binomial model: every item defective with probability p.\n";
    return t;
}

std::string model_text(Model const& model) {
    // Returns early, so a rectifying lot is mentioned only for the binomial model.
    if (model.lot) return "lot-size model, lot of N = " + shortest(model.N);
    std::string t = "binomial model";
    if (model.rectify > 0) t += ", rectifying inspection of lots of " + shortest(model.rectify);
    return t;
}

}  // namespace cli
