// verify: the installation check. The request's options are read here, and
// the record (render/verify_report.h) is written for people here; checking
// the tables, each in a process of its own, and what the record says of
// the machine are the tool's.
#pragma once

#include <optional>
#include <string>

#include "answers/raw_request.h"
#include "answers/refusal.h"
#include "plans/verification.h"
#include "render/verify_report.h"

namespace answers {

struct VerifyRequest {
    bool json = false;
    bool anonymous = false;                 // the record leaves the user and host out
    std::optional<std::string> references;  // the tables' folder as given; nullopt: those installed with the tool
    double time_limit_ms = 0;               // each table's checks; 0: the front end's default
};
// Fields: json, anonymous (flags), references (a folder), time_limit.
Result<VerifyRequest> read_verify(RawRequest const& raw);

// One line per table (and one per failed row), as the tool prints them.
std::string verify_table_lines(plans::TableResult const& table);
// The record for people: the tool, the module and the tables' folder, a
// line per table, the verdict.
std::string verify_text(render::VerifyRecord const& record);

}  // namespace answers
