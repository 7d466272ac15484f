// An assessment's verdict and a design's result in words, as the assess and
// design commands print them and the web page shows them (the points' table
// and the AOQL line are in render/plan_words.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plans/design.h"
#include "plans/design_ati.h"
#include "plans/measures.h"

namespace render {

// "The plan meets both risk points.", "... meets neither risk point.", or
// "The plan does not meet the consumer's risk point."
std::string assessment_verdict(plans::Assessment const& a);

// The design's request: "Double-sampling plan for AQL 0.01 (producer's risk
// at most 0.05) and LTPD 0.05 (consumer's risk at most 0.1), binomial
// model", with the D of both points in the lot-size model.
std::string design_heading(plans::DesignRequest const& r);
// The space searched: "c1 < c2 <= 25, r1 = c2 + 1, n2 = n1, every n1; least asn-aql".
std::string design_space(plans::DesignRequest const& r);

// The least-ATI design's request: "Double-sampling plan of least ATI at the
// process average 0.005, with P(accept) at most 0.1 at the LTPD 0.05 (or
// with the AOQL at most 0.02), binomial model, rectifying inspection of lots
// of 1000", with the D of the points in the lot-size model.
std::string ati_design_heading(plans::DesignRequest const& r);
// The plan's measures at the process average and its constraint's value:
// "ATI at the process average: 61.2 (P(accept) 0.97, ASN 43.1)" and
// "P(accept) at the LTPD: 0.0981 (at most 0.1)" or "AOQL: 0.0187 (at most 0.02)".
std::string ati_lines(plans::Measures const& at_average, double constraint, plans::DesignRequest const& r, int digits);
// The single plan of least ATI meeting the same constraint, with its ATI,
// P(accept) at the process average and its constraint's value; or that none
// with c up to 1000 meets it.
std::string single_ati_line(plans::SingleAtiDesign const& single, plans::DesignRequest const& r, int digits);

// "Smallest single-sampling plan meeting both points: n = 132, c = 3
// (P(accept) ... at the AQL, ... at the LTPD)", or that none with c up to
// 1000 meets them.
std::string single_plan_line(plans::SingleDesign const& single, int digits);
// "ASN saving of the double plan: ... items (... %) at the AQL, ... at the
// LTPD"; empty without a single plan.
std::string asn_saving_line(plans::SingleDesign const& single, plans::Assessment const& a, int digits);

}  // namespace render
