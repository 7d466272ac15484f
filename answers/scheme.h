// scheme: the long-run OC of the switching scheme of a cell of the
// standard's tables (normal <-> tightened, with reduced inspection the
// three-state scheme), beside the normal and the tightened plans' OCs, with
// the runs, the shares of lots on each inspection and discontinuation by the
// edition's rule.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "answers/oc.h"
#include "answers/raw_request.h"
#include "answers/refusal.h"
#include "plans/acceptance_source.h"
#include "plans/sampling_tables.h"
#include "plans/switching_scheme.h"
#include "text/fields.h"
#include "text/json_value.h"

namespace answers {

struct SchemeRequest {
    plans::StandardPlanRequest cell;  // its inspection is normal: the scheme has the cell's plans
    plans::SchemeRules rules;
    int points = 21;
    double x_max = 0;  // 0: where the normal plan's P(accept) falls to 0.05
    int digits = 6;
    Form form = Form::Text;
    bool picture = false;  // draw the three OC curves
};
// Fields: lot_size, level, aql (the cell, as table reads it, without
// inspection), edition (105e, z1.4 or iso1999), reduced (flag), points,
// max, digits, csv, json, and svg (the picture's name, whose presence asks
// for the picture).
Result<SchemeRequest> read_scheme(RawRequest const& raw);
// Whether the tables hold the cell's plans; a usage refusal else. It calls
// nothing of the source, so a front end may ask before it loads the module.
std::optional<Refusal> check_scheme_cell(plans::AcceptanceSource& source, SchemeRequest const& request);

struct SchemeAnswer {
    SchemeRequest request;
    plans::SchemeOcCurve scheme;
    std::string svg;  // the picture, when asked for
};
Result<SchemeAnswer> answer_scheme(plans::AcceptanceSource& source, SchemeRequest const& request);

// The columns of a point of the curve (the table, the CSV and each JSON
// row), those of reduced inspection with the three-state scheme only.
std::vector<text::Field> scheme_point_fields(bool reduced);
// lot_size, level, aql, code_letter, model, edition, normal, tightened,
// reduced, curve (the points), at_aql.
std::vector<text::Field> scheme_fields();
text::JsonValue scheme_value(SchemeAnswer const& answer);
std::string scheme_text(SchemeAnswer const& answer);
std::string scheme_csv(SchemeAnswer const& answer);

}  // namespace answers
