// The record of probacc2 verify: what was checked, on which machine, with
// which files, and the verdict of every reference table. As one
// self-contained printable HTML page (the report's style, no scripts) and as
// JSON. Every text from the machine or the user is escaped.
#pragma once

#include <string>
#include <vector>

#include "plans/verification.h"
#include "render/record_header.h"

namespace render {

struct VerifyRecord {
    RecordHeader header;      // date and time, tool version, module release and build
    std::string tool_path, tool_sha256;
    std::string module_path, module_sha256;
    std::string operating_system, processor, c_runtime;
    std::string user, host;   // empty when not known or left out
    bool anonymous = false;   // user and host left out on request
    std::string references;   // the folder of the tables
    // The folder was given by the user (--references): its tables are not
    // held to the hashes and rows of those the build installed.
    bool references_supplied = false;
    std::vector<plans::TableResult> tables;
    double seconds = 0;       // how long the checks took
    bool passed() const { return plans::all_passed(tables); }
};

std::string render_verify_html(VerifyRecord const& record);
std::string render_verify_json(VerifyRecord const& record);

// "passed", "FAILED", "not read", "not compared": a table's verdict in a word.
std::string table_verdict(plans::TableResult const& table);

}  // namespace render
