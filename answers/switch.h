// switch: which inspection, normal, tightened or reduced, applies to the
// next lot, from the results of the lots so far, by the standard's
// switching rules and the discontinuation rule of the edition asked for;
// every switch on the way with the lots that caused it, and what the
// normal -> reduced conditions give.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "answers/oc.h"
#include "answers/raw_request.h"
#include "answers/refusal.h"
#include "plans/sampling_tables.h"
#include "plans/switching_scheme.h"
#include "text/fields.h"
#include "text/json_value.h"

namespace answers {

// One lot as read: its id, and either its result or the defectives found.
struct LotRow {
    int line = 0;
    std::string id;
    std::optional<bool> accepted;   // given as a result
    std::vector<long long> counts;  // given as counts: x1, or x1 and x2
};

struct SwitchRequest {
    plans::SwitchingState state;  // the edition, the first lot's inspection, whether reduced follows when eligible
    std::optional<long long> limit_number;  // Table VIII's, from the user's copy of the standard
    // The plans of the cell given as --standard, which judge lots given by
    // their counts.
    std::optional<plans::StandardPlan> normal, tightened, reduced;
    std::vector<LotRow> rows;
    Form form = Form::Text;  // Text or Json
};
// Fields: edition (105e, z1.4 or iso1999), authority_approves (flag),
// limit_number, start (normal, tightened or reduced), standard
// (LOT:LEVEL:AQL), json. The lots come from read_lot_rows.
Result<SwitchRequest> read_switch(RawRequest const& raw);
// The lots, a row each: an id and its result (accepted or rejected), or an
// id and the defectives found (x1, or x1,x2); a first row of column names
// is a header; blank lines and '#' comments are skipped.
std::optional<Refusal> read_lot_rows(std::istream& in, std::vector<LotRow>* rows);

struct SwitchAnswer {
    SwitchRequest request;  // its state after the last lot
    struct Switch {
        plans::SwitchEvent event;
        std::string reason;
    };
    std::vector<Switch> switches;
    bool stopped = false;    // the last lot discontinued inspection
    std::string next;        // the next lot's name ("lot 18", "the first lot")
    std::string next_id;     // its id ("" before the first lot)
    std::string inspection;  // the next lot's inspection, or "discontinued"
    std::string why;
    bool eligible = false;   // the conditions of reduced inspection hold, as far as they can be checked
    std::string reduced_why;
    plans::ReducedConditions conditions;
    plans::Inspection start = plans::Inspection::normal;
};
// The lots in order, each judged by the plan in force where counts are
// given; a count the plan cannot hold is refused with its line.
Result<SwitchAnswer> answer_switch(SwitchRequest const& request);

// lots, edition, start, next (lot, inspection, why), reduced (eligible,
// accepted_lots, defectives, score, why), switches (after, to,
// discontinued, why).
std::vector<text::Field> switch_fields();
text::JsonValue switch_value(SwitchAnswer const& answer);
std::string switch_text(SwitchAnswer const& answer);

}  // namespace answers
