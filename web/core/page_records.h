// The tool's records on the page: a command of the answers layer (evaluate,
// oc, assess, compare, report) answered from the fields as the page has them, by the same
// reader and answer as `probacc2 <command> ... --json`, written by the same
// JSON writer. The page's views show these records; the test across the
// front ends compares them with the tool's and the Python package's.
#pragma once

#include <string>

#include "answers/raw_request.h"
#include "answers/refusal.h"
#include "plans/acceptance_source.h"
#include "render/html_report.h"

namespace page {

// Whether the answers layer has a record for the command.
bool has_record(std::string const& command);

// {"ok": true, "exit_code": 0, "record": {...}, "json": text, "output":
// text}: the record, its text as the tool's --json writes it, and what the
// tool writes on standard output for the request's form (text, CSV or
// JSON); exit_code as the tool would exit (5 for a plan that does not meet
// its points, 6 for a design not proven least). Or the refusal.
std::string record_answer(std::string const& command, answers::RawRequest const& raw,
                          plans::AcceptanceSource& source);

// {"ok": false, "field": ..., "message": ..., "exit_code": ..., "help":
// whether the tool points to its help}: the
// reader's or the module's refusal, at the field it names (for a refused
// argument of the module, the field of that argument).
std::string refused(answers::Refusal const& refusal);

// The record header of a page's report: the date the browser gave (UTC,
// ISO 8601), and that the numbers come from PROBACC2's own models compiled
// into the page, no module loaded.
render::RecordHeader page_record_header(std::string const& date);

}  // namespace page
