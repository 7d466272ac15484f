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
    // A front end that knows no more (the Python package, the page) leaves
    // the rest out rather than show empty facts.
    std::string s = fact("Date and time (UTC)", record_date_text(r));
    if (!r.tool_version.empty()) s += fact("Tool", "probacc2 " + r.tool_version);
    if (!r.module_release.empty()) s += fact("Module release", r.module_release + ", version " + r.module_version);
    if (!r.module_build.empty()) s += fact("Module build", r.module_build);
    return s;
}

}  // namespace render
