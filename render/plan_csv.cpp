#include "render/plan_csv.h"

#include "text/numbers.h"

namespace render {

using text::probability_text;

std::string measures_csv(plans::Model const& model, std::vector<plans::Measures> const& rows, int digits,
                         std::vector<double> const& reinstate) {
    const bool rectified = model.rectifying(), lot = model.lot_size_model();
    std::string out = std::string(model.quality_name()) + ",pa,pa1,pa2,p2,asn,asn_curtailed" +
                      (rectified ? ",aoq,ati" : "") + (lot ? ",aoq_left" : "") +
                      (reinstate.empty() ? "" : ",reinstate") + "\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        plans::Measures const& r = rows[i];
        out += text::shortest(r.x);
        for (double v : {r.pa, r.pa1, r.pa2, r.p2, r.asn, r.asn_curtailed}) out += "," + probability_text(v, digits);
        if (rectified) out += "," + probability_text(r.aoq, digits) + "," + probability_text(r.ati, digits);
        if (lot) out += "," + probability_text(r.aoq_left, digits);
        if (!reinstate.empty()) out += "," + probability_text(reinstate[i], digits);
        out += "\n";
    }
    return out;
}

}  // namespace render
