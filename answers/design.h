// design: the double plan with the least ASN meeting both risk points, and
// the smallest single plan meeting them, for comparison; or, with a process
// average, the double plan of least ATI meeting the consumer's point or an
// AOQ limit, and the single plan of least ATI. A search that ran out of its
// budget of calls gives the best plan it found, marked as not proven least
// (complete: false, and a note), or no plan when it had found none.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "answers/oc.h"
#include "answers/raw_request.h"
#include "answers/refusal.h"
#include "plans/acceptance_source.h"
#include "plans/design.h"
#include "plans/design_ati.h"
#include "text/fields.h"
#include "text/json_value.h"

namespace answers {

struct DesignRequest {
    // The search: the two points (or the process average and one
    // constraint), the model, the space, the objective and the budget.
    plans::DesignRequest search;
    int digits = 6;
    Form form = Form::Text;  // Text or Json
    bool least_ati() const { return search.minimise == plans::DesignObjective::Ati; }
};
// Fields: aql, ltpd (required), alpha, beta, lot, rectify, second_sample,
// n2 (equal|double|free), r1 (c2+1|free), minimise
// (asn-aql|asn-ltpd|asn-max|ati), max_c, max_calls, digits, json; for the
// least ATI (minimise ati, implied by process_average): process_average,
// one constraint (ltpd with beta, or aoql_limit) and a lot (lot or rectify)
// in place of aql and alpha.
Result<DesignRequest> read_design(RawRequest const& raw);

struct DesignAnswer {
    DesignRequest request;
    plans::DesignResult found;  // the plan when found.found; complete false when the budget ran out
    std::string searched;       // the space, in words
    double seconds = 0;         // the search's time (text only: it differs from run to run)
    // The least ASN: the plan's two points, AOQL (with a lot size), largest
    // ASN, the smallest single plan and the double plan's ASN saving on it.
    plans::Assessment assessment;
    std::optional<plans::Aoql> aoql;
    double asn_max = 0;
    plans::SingleDesign single;
    double saving_aql = 0, saving_ltpd = 0;  // NaN without a single plan
    // The least ATI: the plan's measures at the process average, its
    // constraint's value (P(accept) at the LTPD, or the AOQL), and the single
    // plan of least ATI.
    plans::Measures at_average;
    double constraint = 0;
    plans::SingleAtiDesign single_ati;
    // EXIT_OK; EXIT_NOT_MET without a plan; EXIT_NOT_PROVEN for the best plan
    // of a search that ran out of calls.
    int exit_code() const { return !found.found ? EXIT_NOT_MET : found.complete ? EXIT_OK : EXIT_NOT_PROVEN; }
};
Result<DesignAnswer> answer_design(plans::AcceptanceSource& source, DesignRequest const& request);

// found, complete, searched, note (when not complete); with a plan the
// model's members, then for the least ASN request, plan, aql, ltpd,
// asn_max, aoql, single (n, c, pa_aql, pa_ltpd), asn_saving (aql, ltpd),
// evaluations; for the least ATI objective, request, plan, at_average,
// constraint (measure, value, at_most), aoql, single (n, c, ati, pa,
// constraint), evaluations.
std::vector<text::Field> design_fields();
text::JsonValue design_value(DesignAnswer const& answer);
std::string design_text(DesignAnswer const& answer);

}  // namespace answers
