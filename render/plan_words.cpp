#include "render/plan_words.h"

#include "text/numbers.h"

namespace render {

using namespace plans;
using text::probability_text;
using text::shortest;

std::string quality_text(Model const& model, double x, int digits) {
    return model.lot_size_model() ? shortest(x) : probability_text(x, digits);
}

std::vector<std::string> points_heading(Model const& m) {
    return {"", m.quality_name(), "P(accept)", "risk", "at most", "met", "ASN"};
}

std::vector<std::vector<std::string>> points_rows(DesignRequest const& r, Assessment const& a, int digits) {
    Model const& m = r.model;
    return {{"AQL", quality_text(m, a.at_aql.x, digits), probability_text(a.at_aql.pa, digits),
             probability_text(a.producer_risk, digits), shortest(r.alpha), a.producer_met ? "yes" : "no",
             probability_text(a.at_aql.asn, digits)},
            {"LTPD", quality_text(m, a.at_ltpd.x, digits), probability_text(a.at_ltpd.pa, digits),
             probability_text(a.consumer_risk, digits), shortest(r.beta), a.consumer_met ? "yes" : "no",
             probability_text(a.at_ltpd.asn, digits)}};
}

std::string aoql_line(Model const& m, std::optional<Aoql> const& aoql, int digits) {
    if (!aoql) return "";
    return "AOQL: " + probability_text(aoql->aoql, digits) + " at " + m.quality_name() + " = " +
           quality_text(m, aoql->x, digits) + " (rectifying inspection of lots of " + shortest(m.rectifying_lot()) + ")\n" +
           (m.lot_size_model() ? aoql_left_text(m, *aoql, digits) + "\n" : "");
}

std::string counted_words(double n, Model const& model) {
    if (model.poisson_model()) return shortest(n) + (n == 1 ? " nonconformity" : " nonconformities");
    return shortest(n) + (n == 1 ? " defective" : " defectives");
}

std::string plan_in_words(DoublePlan const& p, Model const& model) {
    std::string t = "  First sample of " + shortest(p.n1) + ": accept with at most " + counted_words(p.c1, model) +
                    ", reject with " + shortest(p.r1) + " or more;\n";
    t += "  otherwise a second sample of " + shortest(p.n2) + ": accept with at most " + counted_words(p.c2, model) +
         " in both samples.\n";
    if (model.poisson_model())
        t += "  Poisson model: nonconformities, u per unit on average; a sample of n units holds a Poisson\n"
             "  count of mean n u.\n";
    else if (model.lot_size_model())
        t += "  Lot-size model: a lot of N = " + shortest(model.N) + " items holding D defectives;\n  " +
             second_draw_words(model) + ".\n";
    else
        t += "  Binomial model: every item defective with probability p.\n";
    return t;
}

std::string aoql_left_text(Model const& model, Aoql const& aoql, int digits) {
    if (!model.lot_size_model()) return {};
    return "AOQL of the defectives left after inspection: " + probability_text(aoql.left, digits) + " at D = " +
           shortest(aoql.left_x);
}

std::string model_text(Model const& model) {
    if (model.lot_size_model())
        return "lot-size model, lot of N = " + shortest(model.N) + ", " +
               (model.remaining_lot() ? "second sample from the remaining lot" : "second sample from the whole lot");
    std::string t = model.poisson_model() ? "Poisson model of nonconformities, u per unit" : "binomial model";
    if (model.rectify > 0) t += ", rectifying inspection of lots of " + shortest(model.rectify);
    return t;
}

}  // namespace render
