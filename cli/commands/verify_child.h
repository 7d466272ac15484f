// verify's tables, each checked in a child process with a time limit, so
// that a module that crashes or hangs leaves a verdict: the table then fails,
// naming the row that was being evaluated and the signal (the exception on
// Windows) or the time-out, and the tool goes on to the next table and
// writes its record. On Linux the child is a fork of the tool, which keeps
// the row it is at in memory shared with the tool; on Windows it is the tool
// started again with the same words for one table (table_to_serve), which
// reports its rows and its result through a pipe.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "answers/module_source.h"
#include "plans/verification.h"

namespace cli {

// The time a table's checks may take by default, in milliseconds. Every
// table takes well under 0.1 s on a current machine (0.02 s for all of them
// together), so a second is ample and a hang costs a second a table; a slow
// emulator may need more (verify --time-limit). A build instrumented for
// coverage (at -O0) or with the sanitizers runs the module up to some ten
// times slower, and a loaded two-core machine slower again: it takes a
// minute a table by default.
#ifdef TIRSOLEK_INSTRUMENTED_BUILD
inline constexpr double DEFAULT_TABLE_TIME_LIMIT_MS = 60000;
#else
inline constexpr double DEFAULT_TABLE_TIME_LIMIT_MS = 1000;
#endif

// The checks of table index of plans::reference_tables() through source,
// in a child process that may take time_limit_ms milliseconds (on Windows
// from its first message). command_line: the tool's words, for the child on
// Windows. Where no child can be started the table is checked here.
plans::TableResult check_table_apart(answers::ModuleSource& source, plans::VerifyRequest const& request,
                                     std::size_t index, double time_limit_ms,
                                     std::vector<std::string> const& command_line);

// The table this process was started to check for the tool (Windows), else -1;
// and that check, its messages on standard output. The process's exit code.
int table_to_serve();
int serve_table(answers::ModuleSource& source, plans::VerifyRequest const& request, std::size_t index);

}  // namespace cli
