#include "cli/record_header.h"

#include "cli/machine.h"

#ifndef PROBACC2_VERSION
#define PROBACC2_VERSION "unknown"
#endif

namespace cli {

char const* tool_version() { return PROBACC2_VERSION; }

render::RecordHeader record_header(ModuleSession& session) {
    render::RecordHeader h;
    h.date_time = record_time(&h.date_from_environment);
    h.tool_version = tool_version();
    // The image information block (release, build date) and the version
    // record (build tag, word 1; platform tag, word 15).
    const refhost::Identification id = session.host().identification();
    h.module_release = id.release;
    h.module_version = id.module_name + " " + id.short_version;
    h.module_build = id.build_date + ", platform " + id.version_texts[15] + ", build tag " + id.version_texts[1];
    return h;
}

}  // namespace cli
