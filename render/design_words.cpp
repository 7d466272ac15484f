#include "render/design_words.h"

#include <cmath>

#include "render/plan_words.h"
#include "text/numbers.h"

namespace render {

using namespace plans;
using text::probability_text;
using text::shortest;

std::string assessment_verdict(Assessment const& a) {
    if (a.met()) return "The plan meets both risk points.";
    if (!a.producer_met && !a.consumer_met) return "The plan meets neither risk point.";
    return std::string("The plan does not meet the ") + (a.producer_met ? "consumer's" : "producer's") + " risk point.";
}

std::string design_heading(DesignRequest const& r) {
    Model const& model = r.model;
    std::string head = "Double-sampling plan for AQL " + shortest(r.aql) + " (producer's risk at most " +
                       shortest(r.alpha) + ") and LTPD " + shortest(r.ltpd) + " (consumer's risk at most " +
                       shortest(r.beta) + "), " + model_text(model);
    if (model.lot_size_model()) head += " (D = " + shortest(r.aql_x()) + " and " + shortest(r.ltpd_x()) + ")";
    return head;
}

std::string design_space(DesignRequest const& r) {
    return "c1 < c2 <= " + shortest(r.max_c) + ", " + (r.r1_free ? "c1 + 2 <= r1 <= c2 + 1" : "r1 = c2 + 1") + ", " +
           (r.n2 == SecondSample::Equal    ? "n2 = n1"
            : r.n2 == SecondSample::Double ? "n2 = 2 n1"
                                           : "any n2") +
           ", every n1; least " + objective_name(r.minimise);
}

std::string single_plan_line(SingleDesign const& single, int digits) {
    if (!single.found) return "No single-sampling plan with c up to 1000 meets both points.";
    return "Smallest single-sampling plan meeting both points: " + plan_text(single.plan) + " (P(accept) " +
           probability_text(single.pa_aql, digits) + " at the AQL, " + probability_text(single.pa_ltpd, digits) +
           " at the LTPD)";
}

std::string asn_saving_line(SingleDesign const& single, Assessment const& a, int digits) {
    if (!single.found) return "";
    const double saving_aql = single.plan.n - a.at_aql.asn;
    const double saving_ltpd = single.plan.n - a.at_ltpd.asn;
    auto percent = [&](double saving) { return shortest(std::round(1000 * saving / single.plan.n) / 10); };
    return "ASN saving of the double plan: " + probability_text(saving_aql, digits) + " items (" + percent(saving_aql) +
           " %) at the AQL, " + probability_text(saving_ltpd, digits) + " items (" + percent(saving_ltpd) +
           " %) at the LTPD";
}

}  // namespace render
