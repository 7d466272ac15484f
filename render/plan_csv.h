// The table of a plan's measures as CSV, as the oc command writes it and
// the page downloads it.
#pragma once

#include <string>
#include <vector>

#include "plans/measures.h"
#include "plans/plan.h"

namespace render {

// A header line (the quality's name, pa, pa1, pa2, p2, asn, asn_curtailed,
// aoq and ati with a lot size, reinstate when given), then one line a row:
// the quality as its shortest text, the measures as text::probability_text
// with digits. reinstate is empty or holds a value for every row (a table
// plan's P(accept, normal inspection reinstated)).
std::string measures_csv(plans::Model const& model, std::vector<plans::Measures> const& rows, int digits,
                         std::vector<double> const& reinstate = {});

}  // namespace render
