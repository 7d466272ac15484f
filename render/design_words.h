// An assessment's verdict and a design's result in words, as the assess and
// design commands print them and the web page shows them (the points' table
// and the AOQL line are in render/plan_words.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plans/design.h"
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

// "Smallest single-sampling plan meeting both points: n = 132, c = 3
// (P(accept) ... at the AQL, ... at the LTPD)", or that none with c up to
// 1000 meets them.
std::string single_plan_line(plans::SingleDesign const& single, int digits);
// "ASN saving of the double plan: ... items (... %) at the AQL, ... at the
// LTPD"; empty without a single plan.
std::string asn_saving_line(plans::SingleDesign const& single, plans::Assessment const& a, int digits);

}  // namespace render
