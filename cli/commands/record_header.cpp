#include "cli/commands/record_header.h"

#ifndef PROBACC2_VERSION
#define PROBACC2_VERSION "unknown"
#endif

namespace cli {

char const* tool_version() { return PROBACC2_VERSION; }

render::RecordHeader record_header(answers::ModuleSource& session) {
    render::RecordHeader h;
    h.date_time = render::record_time(&h.date_from_environment);
    h.tool_version = tool_version();
    // The image information block (release, build date) and the version
    // record (build tag, word 1; platform tag, word 15).
    const refhost::Identification id = session.host().identification();
    render::set_module_facts(&h, id.release, id.module_name, id.short_version, id.build_date, id.version_texts[15],
                             id.version_texts[1]);
    return h;
}

}  // namespace cli
