// The facts that head every record the tool writes as a page (the plan's
// report, the installation check's record): when it was written, by which
// tool, with which module.
#pragma once

#include <string>

namespace render {

struct RecordHeader {
    std::string date_time;            // UTC, ISO 8601: "2026-12-25T01:02:03Z"
    bool date_from_environment = false;  // SOURCE_DATE_EPOCH fixed it, not the clock
    std::string tool = "probacc2";    // the program that wrote the record
    std::string tool_version;         // as probacc2 --version gives it (the Python package's own version there)
    std::string module_release;       // from the module's identification
    std::string module_version;       // "TIRSOLEK 1.0"
    std::string module_build;         // build date, platform and build tag
};

// The time a record states in UTC, ISO 8601 ("2026-12-25T01:02:03Z"):
// SOURCE_DATE_EPOCH's when that is set to a whole number of seconds since
// 1970-01-01 UTC (so that tests and reproducible runs fix it;
// *from_environment is then true), else the time now.
std::string record_time(bool* from_environment);

// The module's facts as its identification blocks give them: the release,
// the module's name and short version, and the build (date, platform tag,
// build tag).
void set_module_facts(RecordHeader* header, std::string const& release, std::string const& module_name,
                      std::string const& short_version, std::string const& build_date,
                      std::string const& platform_tag, std::string const& build_tag);

// The header's rows of a facts table (<tr><th>name</th><td>value</td></tr>):
// date and time, tool, module release, module build, those not known left
// out but the date ("not known"); every text escaped.
std::string record_header_rows(RecordHeader const& header);

// The date and time as a record states it: the date, and where it was fixed
// by SOURCE_DATE_EPOCH rather than read from the clock, that said.
std::string record_date_text(RecordHeader const& header);

}  // namespace render
