// The switching scheme's OC as a picture: the normal plan's, the tightened
// plan's (the reduced plan's with the three-state scheme) and the scheme's
// long-run OC on one plot, the scheme at the AQL marked.
#pragma once

#include <string>

#include "plans/switching_scheme.h"

namespace render {

// The plot of scheme.fine; standalone: a file of its own (with the XML
// declaration), else a picture inside an HTML page.
std::string render_scheme_svg(plans::SchemeOcCurve const& scheme, bool standalone);

}  // namespace render
