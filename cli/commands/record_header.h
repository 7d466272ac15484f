// The header of the tool's records (the report, verify's record) and its
// version, from the loaded module's identification.
#pragma once

#include "answers/module_source.h"
#include "render/record_header.h"

namespace cli {

// The tool's version, as probacc2 --version prints it.
char const* tool_version();

// The date and time (record_time), the tool's version, and the module's
// release and build as its identification blocks give them.
render::RecordHeader record_header(answers::ModuleSource& session);

}  // namespace cli
