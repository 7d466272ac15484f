#include "render/record_header.h"

#include "render/svg_plot.h"

namespace render {

std::string record_date_text(RecordHeader const& r) {
    if (r.date_time.empty()) return "not known";
    return r.date_time + (r.date_from_environment ? " (fixed by SOURCE_DATE_EPOCH, not the time of the run)" : "");
}

std::string record_header_rows(RecordHeader const& r) {
    auto fact = [](std::string const& name, std::string const& value) {
        return "<tr><th scope=\"row\">" + xml_escape(name) + "</th><td>" + xml_escape(value) + "</td></tr>\n";
    };
    return fact("Date and time (UTC)", record_date_text(r)) + fact("Tool", "probacc2 " + r.tool_version) +
           fact("Module release", r.module_release + ", version " + r.module_version) +
           fact("Module build", r.module_build);
}

}  // namespace render
