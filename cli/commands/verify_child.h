// verify's tables, each checked in a child process with a time limit, so
// that a module that crashes or hangs leaves a verdict: the table then fails,
// naming the row that was being evaluated and the signal or the time-out,
// and the tool goes on to the next table and writes its record.
//
// On Windows the tables are checked in the tool's own process, without a
// time limit: a module that crashes there ends the tool, with no record.
#pragma once

#include <cstddef>
#include <string>

#include "answers/module_source.h"
#include "plans/verification.h"

namespace cli {

// The time a table's checks may take by default, in milliseconds. Every
// table takes well under 0.1 s on a current machine (0.02 s for all of them
// together), so a second is ample and a hang costs a second a table; a slow
// emulator or an instrumented build may need more (verify --time-limit).
inline constexpr double DEFAULT_TABLE_TIME_LIMIT_MS = 1000;

// Whether this build checks the tables in child processes.
bool tables_run_in_child_processes();

// The checks of table index of plans::reference_tables() through source,
// in a child process that may take time_limit_ms milliseconds.
plans::TableResult check_table_apart(answers::ModuleSource& source, plans::VerifyRequest const& request,
                                     std::size_t index, double time_limit_ms);

}  // namespace cli
