// The page's fields as the core reads them: each the text the user typed,
// by name, read with the tool's own number reader and judged with the
// tool's limits and words. A field that fails names itself and says why.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "answers/raw_request.h"
#include "plans/design.h"
#include "plans/plan.h"

namespace page {

// "command\nname=value\n...": the command, then the fields; a line
// "name" alone is a flag (json, csv).
struct Request {
    std::string command;
    std::map<std::string, std::string> fields;
    std::set<std::string> flags;
    std::string field(std::string const& name) const;  // "" when absent
    bool has(std::string const& name) const { return !field(name).empty(); }
};
Request parse_request(std::string const& text);

// The request as the answers layer reads it: every field as the text typed
// (an empty one too, as the tool takes an empty word), every flag a flag.
answers::RawRequest raw_request(Request const& r);
// The plan view's fields as the tool's words: c1 ... n2 as typed (empty
// ones too, which the reader refuses at their field), the model's lot as
// lot (model = lot) or rectify (binomial), and the flags of the record
// (json: the shortest round trip, as the tool's --json writes).
answers::RawRequest plan_raw_request(Request const& r);

// What is wrong, and where: the field's name ("n1", "aql"), or "" when the
// fault is not one field's (a plan the module refuses as a whole).
struct FieldError {
    std::string field;
    std::string message;
};

// The plan c1, r1, c2, n1, n2 and its model (model = binomial | lot, with
// lot = N, or rectify = the lot size of rectifying inspection). The plan's
// values go to PROBACC2 as typed (it takes their whole parts and refuses
// what it cannot evaluate); N and the rectifying lot are whole sizes.
std::optional<FieldError> read_plan(Request const& r, plans::DoublePlan* plan, plans::Model* model);
// The quality to evaluate at: p, or D in the lot-size model.
std::optional<FieldError> read_quality(Request const& r, plans::Model const& model, double* x);
// The two risk points (aql, alpha, ltpd, beta) into request; alpha and beta
// have the tool's defaults when empty.
std::optional<FieldError> read_points(Request const& r, plans::DesignRequest* request);
// The design's choices: n2 (equal, double, free), r1 (c2+1, free),
// objective (asn-aql, asn-ltpd, asn-max), and lot = N (optional).
std::optional<FieldError> read_design(Request const& r, plans::DesignRequest* request);

// The field of PROBACC2's argument at a 1-based position: c1 ... n2, then
// quality (p or D) and lot (N).
std::string argument_field(int position);

}  // namespace page
