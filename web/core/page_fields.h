// The page's fields as the core has them: each the text the user typed, by
// name, turned into the answers layer's raw request, whose readers judge
// them with the tool's limits and words. A field that fails names itself.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "answers/raw_request.h"

namespace page {

// "command\nname=value\n...": the command, then the fields; a line
// "name~=text" is a text of several lines with its backslashes and line
// breaks escaped (\\, \n, \r); a line "name" alone is a flag (json, csv).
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

// The field of PROBACC2's argument at a 1-based position: c1 ... n2, then
// quality (p or D) and lot (N).
std::string argument_field(int position);

}  // namespace page
