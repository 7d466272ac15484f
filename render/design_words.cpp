/*
 * Turns design requests, assessments and search results into the plain text shown to the user. The
 * functions share no state and search for nothing: they format finished results and return a new
 * string. The heading functions state what was asked for, design_space states what was searched,
 * and the line functions state what came out. Two small constraint helpers let the ATI functions
 * word an AOQL limit and a P(accept) limit through the same code, chosen by the request.
 */
#include "render/design_words.h"

#include <cmath>

#include "render/plan_words.h"
#include "text/numbers.h"

namespace render {

using namespace plans;
using text::probability_text;
using text::shortest;

// Once the "both" and "neither" cases have returned, one flag is enough to name the failing point:
// if the producer's point is met, the consumer's is the one missed.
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
    // Only the ATI objective bounds the sample sizes by a lot, because ATI counts the items of a
    // completely inspected lot: with N = 1000 the two samples together may take at most 1000
    // items.
    const std::string sizes =
        r.minimise == DesignObjective::Ati ? "every n1 with n1 + n2 <= " + shortest(r.model.rectifying_lot()) : "every n1";
    return "c1 < c2 <= " + shortest(r.max_c) + ", " + (r.r1_free ? "c1 + 2 <= r1 <= c2 + 1" : "r1 = c2 + 1") + ", " +
           (r.n2 == SecondSample::Equal    ? "n2 = n1"
            : r.n2 == SecondSample::Double ? "n2 = 2 n1"
                                           : "any n2") +
           ", " + sizes + "; least " + objective_name(r.minimise);
}

namespace {

// "P(accept) at the LTPD" or "AOQL", and the limit.
std::string constraint_name(DesignRequest const& r) { return r.aoql_constraint() ? "AOQL" : "P(accept) at the LTPD"; }
// Picks the limit by the same test as constraint_name, so the name and the number that ati_lines
// prints side by side belong together.
double constraint_limit(DesignRequest const& r) { return r.aoql_constraint() ? r.aoql_limit : r.beta; }

}  // namespace

std::string ati_design_heading(DesignRequest const& r) {
    Model const& model = r.model;
    std::string head = "Double-sampling plan of least ATI at the process average " + shortest(r.process_average);
    head += r.aoql_constraint() ? ", with the AOQL at most " + shortest(r.aoql_limit)
                                : ", with P(accept) at most " + shortest(r.beta) + " at the LTPD " + shortest(r.ltpd);
    head += ", " + model_text(model);
    // The lot-size model also gives the points as counts of defectives. The LTPD's count is left
    // out under an AOQL limit, where the heading names no LTPD.
    if (model.lot_size_model()) {
        head += " (D = " + shortest(r.average_x());
        if (!r.aoql_constraint()) head += " and " + shortest(r.ltpd_x());
        head += ")";
    }
    return head;
}

std::string ati_lines(Measures const& m, double constraint, DesignRequest const& r, int digits) {
    return "ATI at the process average: " + probability_text(m.ati, digits) + " (P(accept) " +
           probability_text(m.pa, digits) + ", ASN " + probability_text(m.asn, digits) + ")\n" + constraint_name(r) +
           ": " + probability_text(constraint, digits) + " (at most " + shortest(constraint_limit(r)) + ")\n";
}

std::string single_ati_line(SingleAtiDesign const& single, DesignRequest const& r, int digits) {
    if (!single.found) return "No single-sampling plan with c up to 1000 meets the constraint.";
    return "Single-sampling plan of least ATI meeting the same constraint: " + plan_text(single.plan) + ", ATI " +
           probability_text(single.at_average.ati, digits) + " (P(accept) " +
           probability_text(single.at_average.pa, digits) + " at the process average), " + constraint_name(r) + " " +
           probability_text(single.constraint, digits);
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
    // Gives the percentage of the single plan's n to one decimal: a saving of 43.1 items from n =
    // 132 becomes 326.5, then 327, then 32.7. A double plan with the larger ASN gives a negative
    // saving and a negative percentage.
    auto percent = [&](double saving) { return shortest(std::round(1000 * saving / single.plan.n) / 10); };
    return "ASN saving of the double plan: " + probability_text(saving_aql, digits) + " items (" + percent(saving_aql) +
           " %) at the AQL, " + probability_text(saving_ltpd, digits) + " items (" + percent(saving_ltpd) +
           " %) at the LTPD";
}

}  // namespace render
